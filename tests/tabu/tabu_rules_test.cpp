// Decision rules of the tabu engine, each pinned against a plain rendering of the rule: the tabu
// phase (candidates, aspiration, tenure schedule, periods), the three perturbations and the outer
// loop's choice, strength and stagnation updates. The plain renderings (tabu/plain_tabu.h)
// evaluate every candidate by recounting the bipartition from scratch and draw from the same
// generator sequence; over many random graphs and starts, the engine must leave the same
// bipartition, objective, run best, counters and tenures, having made the same draws.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/plain_tabu.h"
#include "tabu/search_fixture.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

#include "kelvane/greedy.h"
#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

// What a component must leave after offering (best, best_members) to the run's best.
struct RunBest {
    std::int64_t best;
    Members members;
    std::int32_t w;
};

RunBest offered(std::int64_t best, const Members &members, const RunBest &before) {
    if (best < before.best) {
        return {best, members, 0};
    }
    return {before.best, before.members, before.w + 1};
}

class TabuRules : public SearchTest {
  protected:
    TabuRules() : SearchTest({3, 20, 1000, 0.1, 0.8}) {}
    // Makes m the current solution with its true objective, as between two components, and
    // takes a fresh startTime (the time limit is far).
    void start_from(const Members &m) {
        std::copy(m.begin(), m.end(), setFlag);
        rebuild_state(setFlag);
        localBestSol = objective_value(cG, volumeS, volumeVS);
        initialize(setFlag, localBestSol);
        read_run_clock(&startTime);
    }
    // Sets the run's best as a component finds it: value, a membership of that value, and w.
    void set_run_best(const RunBest &b) {
        globalBestSol = b.best;
        std::copy(b.members.begin(), b.members.end(), globalsetFlag);
        w = b.w;
    }
    void expect_run_best(const RunBest &b) {
        EXPECT_EQ(globalBestSol, b.best);
        EXPECT_EQ(copy_run_best_members(), b.members);
        EXPECT_EQ(w, b.w);
    }
    // A random membership whose two sides have positive volume; alone_in_s puts one vertex of
    // positive degree alone in S.
    Members random_members(std::mt19937_64 &gen, bool alone_in_s = false) {
        LoopBound attempts{"random_members: no membership with two sides of positive volume", 1000};
        for (;;) {
            attempts.count_pass();
            Members m((size_t)nbNodes);
            for (auto &x : m) {
                x = (std::int32_t)(gen() % 2);
            }
            if (alone_in_s) {
                std::fill(m.begin(), m.end(), 1);
                m[gen() % (std::uint64_t)(nbNodes - 1)] = 0; // the last vertex may be isolated
            }
            if (recount_objective(m) >= 0) {
                return m;
            }
        }
    }
    // A run best for the start: none yet, the start itself, or a better one found earlier.
    RunBest random_run_best(std::mt19937_64 &gen, const Members &start, std::int64_t value) {
        const std::int32_t w0 = (std::int32_t)(gen() % 5);
        switch (gen() % 3) {
        case 0:
            return {MAX_INT, start, w0};
        case 1:
            return {value, start, w0};
        default: {
            Members other = start;
            return {value / 2, other, w0}; // a value no membership here need have
        }
        }
    }
    // Loads a random graph of 6 to 14 vertices (one in four with an isolated vertex).
    void load_random_graph(std::mt19937_64 &gen) {
        load_graph_text(format_metis_as_listed(build_random_small(gen)));
    }
};

// The next value of the generator: two runs that leave the same next value made the same
// number of draws from the same seed.
int next_draw() {
    return random_draw();
}

// The bipartition and objective a component leaves.
struct Outcome {
    Members bestMembers;
    std::int64_t best;
};

Outcome take_outcome() {
    return {copy_members(), localBestSol};
}

// ---------------------------------------------------------------------------------------------
// The SWAP exploration: every pass applies the best exchange over every cut edge, evaluated once
// from its lower-numbered end, even a worsening one; L passes without improvement end it.

TEST_F(TabuRules, SwapExplorationAppliesTheBestExchangeOfEveryPass) {
    std::mt19937_64 gen(701);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        load_random_graph(gen);
        const Members start = random_members(gen);
        const std::int32_t strength = (std::int32_t)(gen() % 6);
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        start_from(start);
        const RunBest before = random_run_best(gen, start, localBestSol);

        set_run_best(before);
        seed_random(draw_seed);
        run_plain_exploring_swap(strength, Evaluation::RECOUNT);
        const Outcome expected = take_outcome();
        const int expected_next = next_draw();

        start_from(start);
        set_run_best(before);
        seed_random(draw_seed);
        local_optimal_exploring_SWAP(strength);
        EXPECT_EQ(next_draw(), expected_next);
        EXPECT_EQ(copy_members(), expected.bestMembers);
        EXPECT_EQ(localBestSol, expected.best);
        expect_run_best(offered(expected.best, expected.bestMembers, before));
        free_memory();
    }
}

// L = 1 on tiny graphs: the exchange applied is the unique best over the cut edges, shown by
// the bipartition kept when it improves and by the ages (the S end moves first, then the VS
// end) when it does not and the walk ends after that one pass.
TEST_F(TabuRules, SwapExchangeOnTinyGraphs) {
    struct Case {
        const char *name;
        const char *graph;
        Members start;
        std::int64_t s, u; // the exchange: s leaves S, u leaves VS
        bool improves;
    } cases[] = {
        // path 0 - 1 - 2, S = {0, 1}: the only cut edge {1, 2}; conductance 1 before and after
        {"path of three", "3 2\n2\n1 3\n2\n", {0, 0, 1}, 1, 2, false},
        // path 0 - 1 - 2 - 3 - 4 - 5, S = {0, 1, 3}: cut edges {1, 2}, {2, 3}, {3, 4}; only
        // exchanging 3 and 2 makes S = {0, 1, 2} (cut 1)
        {"path of six", "6 5\n2\n1 3\n2 4\n3 5\n4 6\n5\n", {0, 0, 1, 0, 1, 1}, 3, 2, true},
        // two triangles {0, 1, 2}, {3, 4, 5} joined by {2, 3}, S = {0, 1, 3}: exchanging 3 with
        // 2 separates the triangles; the +2 for the shared edge makes it the best one
        {"two triangles", TWO_TRIANGLES, {0, 0, 1, 0, 1, 1}, 3, 2, true},
        // the best exchange, 4 with 1, only equals the start (2/3); counting the shared edge
        // as gained instead of kept would pick 0 with 1
        {"equal best", "6 7\n2\n1 3 4 5\n2 5\n2 5\n2 3 4 6\n5\n", {0, 1, 1, 0, 0, 0}, 4, 1, false},
        // the best exchange, 2 with 0, worsens 2/3 to 5/7; without the +2, 1 with 0 would win
        {"worsening best",
         "7 9\n2 3 4 6\n1\n1 4 5 6 7\n1 3\n3 6\n1 3 5\n3\n",
         {1, 0, 0, 1, 0, 0, 0},
         2,
         0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load_graph_text(c.graph);
        start_from(c.start);
        // the unique best over every cut edge, recounted from scratch
        std::int64_t best = -1; // none yet
        std::int64_t best_s = -1, best_u = -1;
        int at_best = 0;
        for (std::int64_t a = 0; a < nbNodes; a++) {
            for (std::int64_t j = 0; j < adjacLength[a]; j++) {
                const std::int64_t b = adjacTable[a][j];
                if (c.start[a] != 0 || c.start[b] != 1) {
                    continue;
                }
                Members trial = c.start;
                trial[a] = 1;
                trial[b] = 0;
                const std::int64_t value = recount_objective(trial);
                if (best < 0 || value < best) {
                    best = value;
                    best_s = a;
                    best_u = b;
                    at_best = 1;
                } else if (value == best) {
                    at_best++;
                }
            }
        }
        ASSERT_EQ(at_best, 1) << "the case must have a unique best exchange";
        ASSERT_EQ(best_s, c.s);
        ASSERT_EQ(best_u, c.u);
        const std::int64_t start_value = localBestSol;
        globalBestSol = MAX_INT;
        clear_node_weights();
        seed_random(1);
        local_optimal_exploring_SWAP(1);
        if (!c.improves) {
            // one pass: s moved first, u right after it; their ages are 1 and 0, all others 2
            for (std::int64_t v = 0; v < nbNodes; v++) {
                EXPECT_EQ(node_age(v), v == c.s ? 1 : v == c.u ? 0 : 2) << "vertex " << v;
            }
        }
        if (c.improves) {
            // the best is kept right after the exchange (the next pass finds nothing better)
            Members after = c.start;
            after[c.s] = 1;
            after[c.u] = 0;
            EXPECT_EQ(copy_members(), after);
            EXPECT_EQ(localBestSol, best);
        } else {
            EXPECT_EQ(copy_members(), c.start);
            EXPECT_EQ(localBestSol, start_value);
        }
        free_memory();
    }
}

// ---------------------------------------------------------------------------------------------
// The tabu phase. The plain rendering makes its moves with the state's own moves, so that the
// boundary list keeps its stored order, but evaluates every candidate from scratch and applies
// every rule of the phase itself.

TEST_F(TabuRules, TabuPhaseFollowsEveryRuleOfThePhase) {
    std::mt19937_64 gen(702);
    PlainPhaseReport counts;
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        load_random_graph(gen);
        const Members start = random_members(gen, gen() % 8 == 0);
        alfa = (std::int32_t)(gen() % 4);
        D = (std::int32_t)(gen() % 40);
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        start_from(start);
        const RunBest before = random_run_best(gen, start, localBestSol);
        set_run_best(before);

        seed_random(draw_seed);
        const PlainPhaseReport report = run_plain_tabu_phase(Evaluation::RECOUNT);
        const Outcome expected = take_outcome();
        const int expected_next = next_draw();
        counts.aspirations += report.aspirations;
        counts.refusedByRunBest += report.refusedByRunBest;
        counts.refusedBySol += report.refusedBySol;
        counts.onlyTabu += report.onlyTabu;

        start_from(start);
        seed_random(draw_seed);
        cut_neighboring_tabu_search();
        EXPECT_EQ(next_draw(), expected_next);
        EXPECT_EQ(copy_members(), expected.bestMembers);
        EXPECT_EQ(localBestSol, expected.best);
        std::vector<std::int32_t> tenures;
        for (std::int64_t v = 0; v < nbNodes; v++) {
            tenures.push_back(tabu_tenure(v));
        }
        EXPECT_EQ(tenures, report.tenures);
        expect_run_best(before); // the phase leaves the run's best to its caller
        free_memory();
    }
    // every branch of the choice was taken at least once above
    EXPECT_GT(counts.aspirations, 0);
    EXPECT_GT(counts.refusedByRunBest, 0);
    EXPECT_GT(counts.refusedBySol, 0);
    EXPECT_GT(counts.onlyTabu, 0);
}

// Aspiration on the two triangles, from the optimum S = {0, 1, 2}, with two moves: the first
// moves 2 or 3 (conductance 1/2) and makes it tabu; the second finds that moving it back (1/7)
// beats sol. Taken, it gets a second tenure and is the only vertex with one; refused, another
// vertex moves and two vertices hold tenures.
TEST_F(TabuRules, AspirationNeedsToBeatTheSolutionAndTheRunsBest) {
    struct Case {
        const char *name;
        std::int64_t run_best; // globalBestSol during the phase
        int tenured;           // vertices with a tenure after the phase
    } cases[] = {
        {"beats sol and the run's best: taken", MAX_INT, 1},
        {"beats the run's best by one: taken", 1428571429, 1},
        {"equals the run's best: not taken", 1428571428, 2},
        {"beats only sol: not taken", 1000000000, 2},
    };
    load_graph_text(TWO_TRIANGLES);
    alfa = 100;
    D = 2;
    for (const Case &c : cases) {
        for (unsigned draw_seed : {1u, 2u, 3u, 4u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(draw_seed));
            start_from({0, 0, 0, 1, 1, 1});
            ASSERT_EQ(localBestSol, 1428571428);
            globalBestSol = c.run_best;
            seed_random(draw_seed);
            cut_neighboring_tabu_search();
            int tenured = 0;
            std::int32_t longest = 0;
            for (std::int64_t v = 0; v < nbNodes; v++) {
                tenured += tabu_tenure(v) > 0 ? 1 : 0;
                longest = std::max(longest, tabu_tenure(v));
            }
            EXPECT_EQ(tenured, c.tenured);
            // the moved-back vertex's second tenure: iter 1 + 100 x 20 (the second period)
            EXPECT_EQ(longest, 2001);
            EXPECT_EQ(copy_members(), (Members{0, 0, 0, 1, 1, 1}));
            EXPECT_EQ(localBestSol, 1428571428);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The ADD exploration: L sampled vertices, oldest first, flipped one after another; after an
// improvement the walk starts again at position 0; L flips without improvement end it.

TEST_F(TabuRules, AddExplorationFlipsTheOldestAndRestartsAfterEachImprovement) {
    std::mt19937_64 gen(703);
    int restarts = 0;
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        load_random_graph(gen);
        const Members start = random_members(gen, gen() % 8 == 0);
        const std::int32_t strength = (std::int32_t)(gen() % (2 * nbNodes));
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        start_from(start);
        // ages as moves since the last clearing leave them, the same for both walks
        std::vector<std::int64_t> moved;
        for (int k = (int)(gen() % 20); k > 0; k--) {
            moved.push_back((std::int64_t)(gen() % (std::uint64_t)nbNodes));
        }
        auto set_ages = [&moved] {
            clear_node_weights();
            for (std::int64_t v : moved) {
                set_node_weight(v);
            }
        };
        set_ages();
        const RunBest before = random_run_best(gen, start, localBestSol);

        set_run_best(before);
        seed_random(draw_seed);
        restarts += run_plain_exploring_add(strength, Evaluation::RECOUNT);
        const Outcome expected = take_outcome();
        const int expected_next = next_draw();

        start_from(start);
        set_ages();
        set_run_best(before);
        seed_random(draw_seed);
        local_optimal_exploring_ADD(strength);
        EXPECT_EQ(next_draw(), expected_next);
        EXPECT_EQ(copy_members(), expected.bestMembers);
        EXPECT_EQ(localBestSol, expected.best);
        expect_run_best(offered(expected.best, expected.bestMembers, before));
        free_memory();
    }
    EXPECT_GT(restarts, 0);
}

// ---------------------------------------------------------------------------------------------
// The random escaping: L vertices drawn and moved on setFlag itself; a draw of a vertex that
// cannot move is repeated and not counted.

TEST_F(TabuRules, EscapingMovesExactlyLVerticesAndRedrawsUncounted) {
    std::mt19937_64 gen(704);
    int redraws = 0;
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        load_random_graph(gen);
        // one vertex alone in S half of the time: its draws are repeated
        const Members start = random_members(gen, round % 2 == 0);
        const std::int32_t strength = (std::int32_t)(gen() % 6);
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        start_from(start);
        const std::int64_t start_value = localBestSol;
        const RunBest before = random_run_best(gen, start, localBestSol);

        set_run_best(before);
        seed_random(draw_seed);
        redraws += run_plain_escaping(strength, Evaluation::RECOUNT);
        const Members expected = copy_members();
        const int expected_next = next_draw();

        start_from(start);
        set_run_best(before);
        seed_random(draw_seed);
        local_optimal_escaping(strength);
        EXPECT_EQ(next_draw(), expected_next);
        EXPECT_EQ(copy_members(), expected);
        EXPECT_EQ(localBestSol, strength > 0 ? recount_objective(expected) : start_value);
        expect_run_best(before); // the escaping never touches the run's best nor w
        free_memory();
    }
    EXPECT_GT(redraws, 0);
}

// ---------------------------------------------------------------------------------------------
// The outer loop.

std::vector<double> scriptedDraws;
size_t drawsTaken = 0;

double scripted_draw() {
    return drawsTaken < scriptedDraws.size() ? scriptedDraws[drawsTaken++] : 0.25;
}

TEST(OuterLoopChoice, PerturbationFromStagnationAndDraws) {
    const double e = 0.000001;
    const double t1 = exp(-1.0 / 1000.0); // p for w = 1, T = 1000, P0 = 0.8
    struct Case {
        const char *name;
        std::int32_t w, T;
        double P0;
        std::vector<double> draws;
        Perturbation expected;
        size_t draws_taken;
    } cases[] = {
        {"w = 0: escaping, no draw", 0, 1000, 0.8, {0.0, 0.0}, Perturbation::ESCAPING, 0},
        {"w = 0 even with P0 above 1", 0, 5, 2.0, {0.0, 0.0}, Perturbation::ESCAPING, 0},
        {"k below p, l below 0.5: ADD", 1, 1000, 0.8, {0.5, 0.3}, Perturbation::EXPLORING_ADD, 2},
        {"k below p, l above 0.5: SWAP", 1, 1000, 0.8, {0.5, 0.7}, Perturbation::EXPLORING_SWAP, 2},
        {"l = 0.5 is ADD", 1, 1000, 0.8, {0.5, 0.5}, Perturbation::EXPLORING_ADD, 2},
        {"l within EPSILON above 0.5 is ADD",
         1,
         1000,
         0.8,
         {0.5, 0.5 + e / 2},
         Perturbation::EXPLORING_ADD,
         2},
        {"l EPSILON above 0.5 is SWAP",
         1,
         1000,
         0.8,
         {0.5, 0.5 + 2 * e},
         Perturbation::EXPLORING_SWAP,
         2},
        {"k above p: escaping, no l", 1, 1000, 0.8, {t1 + 2 * e, 0.0}, Perturbation::ESCAPING, 1},
        {"k within EPSILON above p is directed",
         1,
         1000,
         0.8,
         {t1 + e / 2, 0.9},
         Perturbation::EXPLORING_SWAP,
         2},
        // w = 300: exp(-0.3) = 0.74 is below P0, so p = P0
        {"p = P0 when exp(-w/T) is below it: k 0.79",
         300,
         1000,
         0.8,
         {0.79, 0.1},
         Perturbation::EXPLORING_ADD,
         2},
        {"p = P0 when exp(-w/T) is below it: k 0.81",
         300,
         1000,
         0.8,
         {0.81, 0.1},
         Perturbation::ESCAPING,
         1},
        // w = 100: exp(-0.1) = 0.905 is above P0, so p = 0.905
        {"p = exp(-w/T) above P0: k 0.9",
         100,
         1000,
         0.8,
         {0.9, 0.9},
         Perturbation::EXPLORING_SWAP,
         2},
        {"p = exp(-w/T) above P0: k 0.91", 100, 1000, 0.8, {0.91, 0.9}, Perturbation::ESCAPING, 1},
        {"P0 = 1: every draw directed", 5, 2, 1.0, {1.0, 0.2}, Perturbation::EXPLORING_ADD, 2},
        {"P0 below 0 and w = T: p = exp(-1)",
         3,
         3,
         -1.0,
         {0.36, 0.6},
         Perturbation::EXPLORING_SWAP,
         2},
        {"P0 below 0 and w = T: k above exp(-1)",
         3,
         3,
         -1.0,
         {0.37, 0.6},
         Perturbation::ESCAPING,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scriptedDraws = c.draws;
        drawsTaken = 0;
        EXPECT_EQ(choose_perturbation(c.w, c.T, c.P0, scripted_draw), c.expected);
        EXPECT_EQ(drawsTaken, c.draws_taken);
    }
}

TEST(OuterLoopStrength, GrowsWhileThePhaseRepeatsItsPredecessorAndResetsOtherwise) {
    struct Case {
        const char *name;
        std::int32_t strength;
        std::int64_t phase_best, previous_best;
        std::int32_t initial, expected;
    } cases[] = {
        {"same value: one more", 7, 500, 500, 3, 8},
        {"same value from 0", 0, 500, 500, 0, 1},
        {"same value at MAX_INT", 4, MAX_INT, MAX_INT, 2, 5},
        {"better value: reset", 9, 400, 500, 3, 3},
        {"worse value: reset", 9, 600, 500, 3, 3},
        {"reset to 0", 9, 600, 500, 0, 0},
        {"saturated, not overflowing", INT32_MAX, 500, 500, 3, INT32_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(next_strength(c.strength, c.phase_best, c.previous_best, c.initial), c.expected);
    }
}

// record_run_best: a strict improvement records value, time and membership and clears w; an
// equal or worse value only counts a stagnation.
TEST_F(TabuRules, RunBestIsRecordedOnlyOnAStrictImprovement) {
    load_graph_text(TWO_TRIANGLES);
    const Members optimum = {0, 0, 0, 1, 1, 1};
    const Members poor = {0, 1, 1, 1, 1, 1};
    struct Case {
        const char *name;
        Members current;
        RunBest before;
        bool records;
    } cases[] = {
        {"first best of the run", optimum, {MAX_INT, poor, 4}, true},
        {"better than the run's best", optimum, {1428571429, poor, 2}, true},
        {"equal to the run's best", optimum, {1428571428, poor, 2}, false},
        {"worse than the run's best", poor, {1428571428, optimum, 0}, false},
    };
    use_scripted_clock(1000000); // 1 ms per reading
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start_from(c.current);
        set_run_best(c.before);
        globalTime = -1.0;
        record_run_best();
        if (c.records) {
            expect_run_best({localBestSol, c.current, 0});
            EXPECT_DOUBLE_EQ(globalTime, 0.001); // the reading right after startTime
        } else {
            expect_run_best({c.before.best, c.before.members, c.before.w + 1});
            EXPECT_EQ(globalTime, -1.0);
        }
    }
}

// One iteration of the outer loop (the scripted clock ends the run after it): the strength is
// compared with the start's value for the first phase, w counts the phase and then the
// perturbation, and returns to 0 once it exceeds T.
TEST_F(TabuRules, OneIterationOfTheOuterLoop) {
    load_graph_text(TWO_TRIANGLES);
    const Members optimum = {0, 0, 0, 1, 1, 1}; // no phase or exploration improves on it
    struct Case {
        const char *name;
        std::int64_t start_sol_offset; // start_sol = the optimum's value + offset
        std::int64_t run_best;         // globalBestSol before the phase
        std::int32_t w0, T;
        double P0;
        std::int32_t expected_L, expected_w;
    } cases[] = {
        // L0 = 0.5: the initial strength is 3
        {"phase equals the start: L + 1", 0, 1428571428, 0, 1000, 2.0, 4, 1 + 1},
        {"phase differs from the start: L reset", 1, 1428571428, 0, 1000, 2.0, 3, 1 + 1},
        {"improving phase: w = 0, escaping", 0, MAX_INT, 5, 1000, 2.0, 4, 0},
        {"non-improving, w within T: directed adds one", 0, 1428571428, 1, 2, 2.0, 4, 2 + 1},
        {"non-improving, w above T: 0, escaping", 0, 1428571428, 2, 2, 2.0, 4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        D = 5;
        L0 = 0.5;
        T = c.T;
        P0 = c.P0;
        runTime = 1;
        start_from(optimum);
        // 0.6 s per reading: the loop's first test passes, the first move of the phase ends it
        use_scripted_clock(600000000);
        read_run_clock(&startTime);
        globalBestSol = c.run_best;
        std::copy(optimum.begin(), optimum.end(), globalsetFlag);
        w = c.w0;
        L = initial_strength(); // as start_run leaves it
        seed_random(9);
        search_until_time_limit(localBestSol + c.start_sol_offset);
        EXPECT_EQ(L, c.expected_L);
        EXPECT_EQ(w, c.expected_w);
        for (std::int64_t v = 0; v < nbNodes; v++) {
            EXPECT_EQ(node_age(v), 0) << "the ages are cleared after the perturbation";
        }
        EXPECT_EQ(globalBestSol, 1428571428);
        expect_run_best_consistent();
    }
}

// Two iterations without tabu moves (D = 0) and with directed perturbations that cannot leave
// the optimum: the second phase's best equals the first's, not the start's value, and the
// strength grows from the reset value (0 with L0 = 0) to 1.
TEST_F(TabuRules, StrengthComparesEachPhaseWithThePreviousOne) {
    load_graph_text(TWO_TRIANGLES);
    const Members optimum = {0, 0, 0, 1, 1, 1};
    D = 0;
    L0 = 0.0;
    T = 1000;
    P0 = 2.0; // every perturbation with w > 0 is directed
    runTime = 1;
    start_from(optimum);
    // 0.3 s per reading: the loop's tests at 0.3 and 0.6 pass, the second exploration's flip or
    // pass reads 0.9, and the test at 1.2 ends the run
    use_scripted_clock(300000000);
    read_run_clock(&startTime);
    globalBestSol = localBestSol;
    std::copy(optimum.begin(), optimum.end(), globalsetFlag);
    w = 0;
    L = initial_strength();
    seed_random(5);
    search_until_time_limit(localBestSol + 1);
    EXPECT_EQ(clock_readings(), 5);
    EXPECT_EQ(L, 1);
    EXPECT_EQ(w, 4); // two phases and two explorations without improvement
    EXPECT_EQ(copy_members(), optimum);
}

} // namespace

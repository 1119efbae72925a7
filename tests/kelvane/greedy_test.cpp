// The greedy construction and kelvane's run function: the sampling, drawn ahead of its
// evaluations, against the plain loop it replaces (one draw, one read of setVS and one offer per
// sample, in draw order); the construction's rules against a plain rendering that recounts every
// sample; the greedy start's lines and whole runs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <utility>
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

void plain_sample_additions(const std::int32_t *set, TieList<AddingSample> &adding) {
    const std::int64_t samples = sizeVS;
    for (std::int64_t s = 0; s < samples; s++) {
        const std::int64_t pos = rand_index(sizeVS);
        const std::int64_t u = setVS[pos];
        if (volumeS + adjacLength[u] <= 0 || volumeVS - adjacLength[u] <= 0) {
            continue;
        }
        adding.offer(eval_move(set, u, adjacLength[u]), AddingSample{pos, u});
    }
}

void expect_same_list(const TieList<AddingSample> &fast, const TieList<AddingSample> &plain) {
    ASSERT_EQ(fast.best, plain.best);
    ASSERT_EQ(fast.count, plain.count);
    for (std::int32_t k = 0; k < plain.count; k++) {
        ASSERT_EQ(fast.entries[k].pos, plain.entries[k].pos) << "entry " << k;
        ASSERT_EQ(fast.entries[k].node, plain.entries[k].node) << "entry " << k;
    }
}

// Graphs of several kinds: a ring of five 5-cliques, smaller than the samples drawn ahead; a
// grid; a star of
// 12000 leaves, where every leaf ties once the centre is in S, so that the tie list fills past
// its capacity; a power-law graph beside as many isolated vertices, so that starts of volume 0
// meet samples of degree 0, which no evaluation may take; a geometric graph.
std::vector<std::string> graphs() {
    Adjacency with_isolated = build_preferential_attachment(1500, 2, 5);
    with_isolated.resize(3001);
    return {format_metis(build_ring_of_cliques(5, 5)), format_metis(build_grid(120, 101)),
            format_metis(build_star(12000)), format_metis(with_isolated),
            format_metis(build_random_geometric(2000, 3))};
}

// Long move sequences: greedy steps as the construction makes them, and once a construction
// would end, random moves of VS vertices to S that lead it on to other states; at every step the
// sampling gives the same tie list and consumes the same draws as the plain loop.
TEST(GreedySampling, SamplesDrawnAheadEqualThePlainLoop) {
    auto plain = std::make_unique<TieList<AddingSample>>();
    auto fast = std::make_unique<TieList<AddingSample>>();
    for (const std::string &text : graphs()) {
        load_graph_text(text);
        std::vector<std::int32_t> set((size_t)nbNodes);
        for (unsigned seed_value = 1; seed_value <= 5; seed_value++) {
            SCOPED_TRACE("n = " + std::to_string(nbNodes) + ", seed " + std::to_string(seed_value));
            seed_random(seed_value);
            std::int64_t sol = 0;
            generate_initialize(set.data(), sol);
            plain->reset();
            fast->reset();
            for (int step = 0; step < 300 && sizeVS > 1; step++) {
                const RandomState before = randomState;
                plain_sample_additions(set.data(), *plain);
                const RandomState after = randomState;
                randomState = before;
                sample_additions(*fast);
                ASSERT_NO_FATAL_FAILURE(expect_same_list(*fast, *plain)) << "step " << step;
                ASSERT_EQ(randomState.next, after.next);
                ASSERT_EQ(memcmp(randomState.ring, after.ring, sizeof after.ring), 0);
                AddingSample chosen;
                if (plain->count > 0 && plain->best < sol) {
                    chosen = plain->entries[random_draw() % plain->count];
                    sol = plain->best;
                } else {
                    chosen.pos = rand_index(sizeVS);
                    chosen.node = setVS[chosen.pos];
                    if (volumeVS - adjacLength[chosen.node] <= 0) {
                        continue;
                    }
                    sol = MAX_INT;
                    plain->reset();
                    fast->reset();
                }
                setVS[chosen.pos] = setVS[sizeVS - 1];
                move_node_to_S(set.data(), chosen.node);
            }
        }
        free_memory();
    }
}

// Whole greedy starts with the linked-position sampling against the same starts sampled by
// sample_additions (greedyPlainSampling): the same lines, start, run best, boundary order and
// next draw, on the graphs above (a full tie list on the star; starts and samples of degree 0).
TEST(GreedySampling, LinkedPositionSamplingGivesThePlainStarts) {
    const bool saved = greedyPlainSampling;
    for (const std::string &text : graphs()) {
        load_graph_text(text);
        runTime = 1000000;
        for (unsigned seed_value = 1; seed_value <= 6; seed_value++) {
            SCOPED_TRACE("n = " + std::to_string(nbNodes) + ", seed " + std::to_string(seed_value));
            std::string lines[2];
            std::int64_t best[2];
            int next[2];
            std::vector<std::int32_t> start[2], run_best[2];
            std::vector<std::int64_t> boundary[2];
            for (int plain = 0; plain < 2; plain++) {
                greedyPlainSampling = plain == 1;
                start_run();
                seed_random(seed_value);
                testing::internal::CaptureStdout();
                generate_elite_sol();
                lines[plain] = testing::internal::GetCapturedStdout();
                best[plain] = localBestSol;
                next[plain] = random_draw();
                start[plain].assign(setFlag, setFlag + nbNodes);
                run_best[plain].assign(globalsetFlag, globalsetFlag + nbNodes);
                boundary[plain].assign(setCut, setCut + sizeCut);
            }
            EXPECT_EQ(lines[0], lines[1]);
            EXPECT_EQ(best[0], best[1]);
            EXPECT_EQ(next[0], next[1]);
            EXPECT_EQ(start[0], start[1]);
            EXPECT_EQ(run_best[0], run_best[1]);
            EXPECT_EQ(boundary[0], boundary[1]);
        }
        free_memory();
    }
    greedyPlainSampling = saved;
}

// ---------------------------------------------------------------------------------------------
// The greedy construction: ten constructions from a random single vertex, each step sampling
// sizeVS positions of setVS with replacement and taking a best sample while it lowers the value.

// The rule test searches under the bounded scripted clock, with a far time limit.
class GreedyRules : public SearchTest {
  protected:
    GreedyRules() : SearchTest({3, 20, 1000, 0.1, 0.8}) {}
};

struct GreedyOutcome {
    Members members;
    std::int64_t best;
    std::vector<std::string> lines;
    bool singleVertex; // no construction moved a vertex
};

GreedyOutcome plain_greedy() {
    GreedyOutcome out{Members((size_t)nbNodes, 1), MAX_INT, {}, false};
    std::int64_t initial_best = MAX_INT;
    Members initial_set, set;
    for (int nb_sol = 0; nb_sol < 10; nb_sol++) {
        const std::int64_t start = random_draw() % (int)nbNodes;
        set.assign((size_t)nbNodes, 1);
        set[start] = 0;
        std::vector<std::int64_t> vs;
        for (std::int64_t i = 0; i < nbNodes; i++) {
            if (set[i] == 1) {
                vs.push_back(i);
            }
        }
        std::int64_t sol = MAX_INT; // the single-vertex start counts as MAX_INT
        Ties<std::pair<std::int64_t, std::int64_t>> ties; // kept from step to step
        for (;;) {
            const size_t samples = vs.size();
            for (size_t k = 0; k < samples; k++) {
                const std::int64_t pos = random_draw() % (int)vs.size();
                Members trial = set;
                trial[vs[pos]] = 0;
                const std::int64_t value = recount_objective(trial);
                if (value >= 0) { // a side of volume 0 is no bipartition
                    ties.offer(value, {pos, vs[pos]});
                }
            }
            if (ties.best >= sol || ties.entries.empty()) {
                break;
            }
            const auto [pos, u] = ties.draw();
            sol = ties.best;
            vs[pos] = vs.back();
            vs.pop_back();
            set[u] = 0;
            if (sol < initial_best) {
                initial_best = sol;
                initial_set = set;
            }
        }
        char line[64];
        snprintf(line, sizeof line, "%d - initial_best = %.10lf", nb_sol,
                 (double)initial_best / 1e10);
        out.lines.push_back(line);
        if (initial_best < out.best) {
            out.best = initial_best;
            out.members = initial_set;
        }
    }
    out.singleVertex = initial_best == MAX_INT;
    return out;
}

TEST_F(GreedyRules, GreedyConstructionTakesABestSampleWhileItLowersTheValue) {
    std::mt19937_64 gen(705);
    int single_vertex = 0;
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 10 == 9) {
            load_graph_text("6 5\n2 3 4 5 6\n1\n1\n1\n1\n1\n"); // a star: no move ever lowers 1
        } else if (round % 10 >= 6) {
            // symmetric graphs: later constructions reach values already seen, and only a
            // strictly lower one replaces the kept bipartition
            const char *symmetric[] = {
                "8 8\n2 8\n1 3\n2 4\n3 5\n4 6\n5 7\n6 8\n7 1\n", // a cycle
                TWO_TRIANGLES,                                   // two triangles
            };
            load_graph_text(round % 10 == 8 ? format_metis(build_grid(3, 4))
                                            : symmetric[round % 2]);
        } else {
            load_graph_text(format_metis_as_listed(build_random_small(gen)));
        }
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        start_run();
        const std::int32_t w0 = (std::int32_t)(gen() % 3);
        seed_random(draw_seed);
        const GreedyOutcome expected = plain_greedy();
        const int expected_next = random_draw();

        start_run();
        w = w0;
        seed_random(draw_seed);
        testing::internal::CaptureStdout();
        generate_elite_sol();
        const std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
        EXPECT_EQ(random_draw(), expected_next);
        EXPECT_EQ(lines, expected.lines);
        if (expected.singleVertex) {
            single_vertex++;
            EXPECT_EQ(localBestSol, MAX_INT);
        } else {
            EXPECT_EQ(copy_members(), expected.members);
            EXPECT_EQ(localBestSol, expected.best);
            EXPECT_EQ(globalBestSol, expected.best);
            EXPECT_EQ(copy_run_best_members(), expected.members);
            EXPECT_EQ(w, 0);
        }
        free_memory();
    }
    EXPECT_GT(single_vertex, 0);
}

// ---------------------------------------------------------------------------------------------
// kelvane's runs: the greedy start and whole runs (reproducible from seed and clock; no worse
// than their start).

class KelvaneRun : public SearchTest {
  protected:
    KelvaneRun() : SearchTest({100, 1000, 1000, 0.1, 0.8}) {}
};

TEST_F(KelvaneRun, GreedyStartPrintsOneLinePerConstruction) {
    load_graph_text(TWO_TRIANGLES);
    start_run();
    runTime = 1000;
    seed_random(4);
    testing::internal::CaptureStdout();
    generate_elite_sol();
    std::vector<std::string> lines = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 10u);
    for (int k = 0; k < 10; k++) {
        EXPECT_TRUE(std::regex_match(
            lines[k], std::regex(std::to_string(k) + " - initial_best = [01]\\.[0-9]{10}")))
            << lines[k];
    }
    // the two triangles joined by one edge: 1 / 7
    EXPECT_EQ(localBestSol, 1428571428);
    EXPECT_EQ(globalBestSol, localBestSol);
    EXPECT_EQ(w, 0);
    check_sol(setFlag, localBestSol);
    expect_run_best_consistent();

    // a run whose limit has passed makes exactly one construction
    runTime = -1;
    start_run();
    testing::internal::CaptureStdout();
    generate_elite_sol();
    lines = split_lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 4), "0 - ");
}

TEST_F(KelvaneRun, StarWithoutAnyImprovingMoveStillStarts) {
    // Every bipartition of a star has conductance 1; a leaf without neighbours joins it.
    load_graph_text("6 4\n2 3 4 5\n1\n1\n1\n1\n\n");
    for (unsigned s = 0; s < 20; s++) {
        start_run();
        seed_random(s);
        testing::internal::CaptureStdout();
        generate_elite_sol();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(localBestSol, MAX_INT);
        EXPECT_EQ(globalBestSol, MAX_INT); // no best recorded: globalsetFlag is not written
        check_sol(setFlag, localBestSol);
    }
}

// A whole run under a scripted clock is reproduced exactly by its seed.
TEST_F(KelvaneRun, SeededRunUnderScriptedClockIsReproducible) {
    load_graph_text("8 10\n2 3 4\n1 3 4\n1 2 4\n1 2 3 5\n4 6 7 8\n5 7 8\n5 6 8\n5 6 7\n");
    D = 50;
    L0 = 0.25;
    T = 3;
    std::int64_t best[2];
    double time_of_best[2];
    long long readings[2];
    std::vector<std::int32_t> members[2];
    for (int repeat = 0; repeat < 2; repeat++) {
        use_scripted_clock(200000); // 0.2 ms per reading: the run lasts 5000 readings
        runTime = 1;
        seed_random(2024);
        testing::internal::CaptureStdout();
        Tavrix();
        std::string out = testing::internal::GetCapturedStdout();
        best[repeat] = globalBestSol;
        time_of_best[repeat] = globalTime;
        readings[repeat] = clock_readings();
        members[repeat].assign(globalsetFlag, globalsetFlag + nbNodes);
        EXPECT_NE(out.find("\nfinish initializing\nlocalBestSol = "), std::string::npos);
        expect_run_best_consistent();
    }
    EXPECT_EQ(best[0], best[1]);
    EXPECT_EQ(time_of_best[0], time_of_best[1]);
    EXPECT_EQ(readings[0], readings[1]);
    EXPECT_EQ(members[0], members[1]);
    EXPECT_EQ(best[0], objective_value(1, 13, 13)); // the two cliques
    EXPECT_GE(readings[0], 5000);
}

TEST_F(KelvaneRun, ZeroTimeRunIsTheGreedyStart) {
    load_graph_text(TWO_TRIANGLES);
    runTime = 0;
    use_scripted_clock(1000000000);
    seed_random(8);
    testing::internal::CaptureStdout();
    Tavrix();
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines = split_lines(out);
    // one construction, then the empty line, "finish initializing" and the start's value
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "finish initializing");
    EXPECT_EQ(lines[3].substr(0, 15), "localBestSol = ");
    EXPECT_EQ(lines[4], "");
}

TEST_F(KelvaneRun, ShortRunsOnBenchmarkGraphsImproveOnTheirStart) {
    for (const char *name : {"add20.graph", "3elt.graph"}) {
        std::string file = shared_instance(name);
        if (file.empty()) {
            GTEST_SKIP() << "benchmark graphs absent";
        }
        SCOPED_TRACE(name);
        load_graph_path(file);
        use_scripted_clock(5000); // a run of 200000 readings
        runTime = 1;
        seed_random(77);
        testing::internal::CaptureStdout();
        Tavrix();
        std::string out = testing::internal::GetCapturedStdout();
        size_t at = out.find("localBestSol = ");
        ASSERT_NE(at, std::string::npos);
        double start_value = atof(out.c_str() + at + 15);
        EXPECT_LE((double)globalBestSol / 1e10, start_value);
        expect_run_best_consistent();
        free_memory();
    }
}

} // namespace

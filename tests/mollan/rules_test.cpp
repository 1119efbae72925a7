// Decision rules of mollan's searches, each pinned against a plain rendering of the rule: LS and
// RLS around the move operators, the population draws, the tournaments, the crossover, the
// replacement and the order of a generation. Each rendering is built from the pieces below it
// (the operators, the restarts, the rebuild), reads the same generator and the same scripted
// clock, and must leave the same arrays, objectives and run best after the same draws and the
// same number of clock readings, over many random graphs and populations.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "common/clock.h"

#include "mollan/local_search.h"
#include "mollan/operators.h"
#include "mollan/population.h"
#include "mollan_fixture.h"

namespace {

using Members = std::vector<std::int32_t>;

// The run's best as the searches record it.
struct RunBest {
    std::int64_t best;
    double time;
    Members members;
    bool operator==(const RunBest &) const = default;
};

RunBest run_best() {
    return {globalBestSol, globalTime, as_vector(globalsetFlag)};
}

// The one way to offer a result to the run's best (a strict improvement only).
void offer(RunBest &b, const Members &members, std::int64_t sol) {
    if (sol < b.best) {
        b = {sol, diff_time(startTime), members};
    }
}

// What a replay leaves: the arrays and values it produced, the next draw of the generator and
// the number of clock readings (both equal only when the replay drew and read as often).
struct Trace {
    std::vector<Members> arrays;
    std::vector<std::int64_t> values;
    RunBest best;
    int next_draw;
    long long readings;
    bool operator==(const Trace &) const = default;
};

class MollanRules : public MollanTest {
  protected:
    // Restarts the scripted clock (startTime its first reading), seeds the generator and sets
    // the run's best, so that a replay and the real search start from the same point.
    void restart(unsigned draw_seed, std::int32_t limit, long long step_ns, const RunBest &b) {
        start_clock(limit, step_ns);
        seed_random(draw_seed);
        globalBestSol = b.best;
        globalTime = b.time;
        std::copy(b.members.begin(), b.members.end(), globalsetFlag);
    }
    Trace finish(std::vector<Members> arrays, std::vector<std::int64_t> values, RunBest b) {
        return {std::move(arrays), std::move(values), b, random_draw(), clock_readings()};
    }
};

// ---------------------------------------------------------------------------------------------
// LS and RLS around the real operators and restarts.

Trace plain_ls(Members member, std::int64_t member_sol, RunBest b) {
    Members set = member;
    std::int64_t sol = member_sol;
    for (std::int32_t count = 0; count < restartLength;) {
        move_operator_ADD(set.data(), sol);
        if (sol < member_sol) {
            member_sol = sol;
            member = set;
            count = 0; // an improving descent is followed by another from a restart
        } else {
            count++;
        }
        random_restart(set.data(), sol); // drawn after every descent, the last one included
        if (time_is_up()) {
            break;
        }
    }
    offer(b, member, member_sol);
    return {{member}, {member_sol}, b, random_draw(), clock_readings()};
}

Trace plain_rls(Members member, std::int64_t member_sol, RunBest b) {
    Members set = member;
    std::int64_t sol = member_sol;
    for (std::int32_t count = 0; count < restartLength;) {
        for (std::int32_t no_improved = 0; no_improved < maxRLSDepth;) {
            const std::int64_t before = sol;
            move_operator_ADD(set.data(), sol); // ADD first, then SWAP
            move_operator_SWAP(set.data(), sol);
            if (sol < member_sol) {
                member_sol = sol;
                member = set;
                no_improved = 0;
            } else {
                no_improved++;
            }
            if (time_is_up()) {
                break;
            }
            if (sol == before) {
                break; // nothing moved: every later alternation repeats this one
            }
        }
        random_restart(set.data(), sol);
        if (time_is_up()) {
            break;
        }
        count++;
    }
    offer(b, member, member_sol);
    return {{member}, {member_sol}, b, random_draw(), clock_readings()};
}

TEST_F(MollanRules, LocalSearchesFollowTheirRules) {
    std::mt19937 gen(801);
    for (int round = 0; round < 200; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        load(random_graph_text(6 + (int)(gen() % 10), 0.2 + 0.1 * (gen() % 4), gen));
        const Members start = random_valid_set(gen);
        const bool rls = round % 2 == 1;
        // a far limit, or one that a few readings reach
        const std::int32_t limit = gen() % 3 == 0 ? 0 : 1000000;
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        const std::int64_t start_sol = recount(start).objective();
        const RunBest before = {gen() % 2 == 0 ? MAX_INT : start_sol, 0.5, start};

        restart(draw_seed, limit, 1000, before);
        Members set = start;
        std::int64_t sol = -1;
        initial_sol(set.data(), sol);
        const Trace expected = rls ? plain_rls(set, sol, before) : plain_ls(set, sol, before);

        restart(draw_seed, limit, 1000, before);
        initial_sol(set.data(), sol);
        if (rls) {
            RLS(set.data(), sol);
        } else {
            LS(set.data(), sol);
        }
        EXPECT_EQ(finish({set}, {sol}, run_best()), expected);
        free_memory();
    }
}

// ---------------------------------------------------------------------------------------------
// The population.

// generate_pop around the real LS: ps halves after every evaluated draw, at most 5 draws, a
// member is redrawn only while strictly worse than the best generated before it.
Trace plain_generate_pop() {
    std::vector<Members> pool((size_t)p, Members((size_t)nbNodes, 0));
    std::vector<std::int64_t> sols((size_t)p, 0);
    std::int64_t best_sol = MAX_INT;
    for (std::int32_t num = 0; num < p; num++) {
        double probability = 0.5;
        std::int32_t draws = 0;
        bool valid_seen = false;
        for (;;) {
            Members drawn((size_t)nbNodes);
            for (auto &x : drawn) {
                x = rand_double() - probability < EPSILON ? 1 : 0;
            }
            if (recount(drawn).valid()) {
                pool[num] = drawn;
                initial_sol(pool[num].data(), sols[num]);
                LS(pool[num].data(), sols[num]);
                valid_seen = true;
            } else if (!valid_seen) {
                continue;
            }
            probability /= 2;
            draws++;
            if (!(sols[num] > best_sol && draws <= 4 && diff_time(startTime) < runTime)) {
                break;
            }
        }
        best_sol = std::min(best_sol, sols[num]);
    }
    return {pool, sols, run_best(), random_draw(), clock_readings()};
}

std::vector<Members> population_arrays() {
    std::vector<Members> pool;
    for (std::int32_t i = 0; i < p; i++) {
        pool.push_back(as_vector(popPool[i]));
    }
    return pool;
}

// A seed whose first draws put some rand_double() in [0.5, 0.5 + EPSILON): a vertex that goes
// to VS only by the margin of EPSILON in member 0's first draw.
unsigned seed_with_a_draw_within_epsilon_above_half(int draws) {
    for (unsigned s = 1;; s++) {
        seed_random(s);
        for (int k = 0; k < draws; k++) {
            const double d = rand_double() - 0.5;
            if (d >= 0 && d < EPSILON) {
                return s;
            }
        }
    }
}

TEST_F(MollanRules, PopulationDrawsFollowTheirRules) {
    std::mt19937 gen(802);
    for (int round = 0; round < 12; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        load(random_graph_text(6 + (int)(gen() % 6), 0.3, gen));
        const unsigned draw_seed = round == 1
                                       ? seed_with_a_draw_within_epsilon_above_half((int)nbNodes)
                                       : (unsigned)(gen() % 100000);
        // the limit ends the redraws after a few members in some rounds
        const std::int32_t limit = round % 3 == 0 ? 1 : 1000000;
        const long long step = round % 3 == 0 ? 20000000 : 1000;
        const RunBest none = {MAX_INT, 0.0, Members((size_t)nbNodes, 0)};

        restart(draw_seed, limit, step, none);
        const Trace expected = plain_generate_pop();

        restart(draw_seed, limit, step, none);
        generate_pop();
        EXPECT_EQ(
            finish(population_arrays(), std::vector<std::int64_t>(popSol, popSol + p), run_best()),
            expected);
        free_memory();
    }
}

// A population whose objectives tie often (a few distinct values, sometimes MAX_INT) and whose
// arrays tell the members apart; objectives need not match the arrays here, since choose_parent,
// crossover and update_pop never recount them.
void fill_population(std::mt19937 &gen) {
    const int values = 1 + (int)(gen() % 4);
    for (std::int32_t i = 0; i < p; i++) {
        for (std::int64_t v = 0; v < nbNodes; v++) {
            popPool[i][v] = (std::int32_t)(gen() % 2);
        }
        popPool[i][0] = i % 2;
        popSol[i] = gen() % 7 == 0 ? MAX_INT : 1000 + (std::int64_t)(gen() % values);
    }
}

TEST_F(MollanRules, TournamentsTakeTheBetterOfTwoDistinctMembers) {
    std::mt19937 gen(803);
    load(random_graph_text(12, 0.3, gen));
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        fill_population(gen);
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        seed_random(draw_seed);
        std::int32_t t = 1000, winners[2] = {-1, -1};
        for (int num = 0; num < tournamentSize; num++) {
            std::int32_t m = 0, n = 0;
            while (m == n || m == t || n == t) {
                m = random_draw() % p; // m first, then n
                n = random_draw() % p;
            }
            winners[num] = popSol[m] > popSol[n] ? n : m; // a tie goes to m
            if (num == 0) {
                t = winners[0];
            }
        }
        const int expected_next = random_draw();
        seed_random(draw_seed);
        choose_parent();
        EXPECT_EQ(random_draw(), expected_next);
        EXPECT_EQ(as_vector(mom), as_vector(popPool[winners[0]]));
        EXPECT_EQ(as_vector(dad), as_vector(popPool[winners[1]]));
    }
}

TEST_F(MollanRules, CrossoverExchangesAPrefixOfDrawnLength) {
    std::mt19937 gen(804);
    for (int n : {2, 3, 7, 20}) {
        load(metis_text(n, {{0, 1}}));
        for (int round = 0; round < 50; round++) {
            SCOPED_TRACE("n " + std::to_string(n) + ", round " + std::to_string(round));
            Members a((size_t)n), b((size_t)n);
            for (int i = 0; i < n; i++) {
                a[i] = (std::int32_t)(gen() % 2);
                b[i] = (std::int32_t)(gen() % 2) + 2; // values tell the two arrays apart
            }
            const unsigned draw_seed = (unsigned)(gen() % 100000);
            seed_random(draw_seed);
            std::int64_t pos = 0;
            while (pos == 0) {
                pos = random_draw() % n;
            }
            Members mom_after = b, dad_after = a;
            std::copy(a.begin() + pos, a.end(), mom_after.begin() + pos);
            std::copy(b.begin() + pos, b.end(), dad_after.begin() + pos);
            const int expected_next = random_draw();
            std::copy(a.begin(), a.end(), mom);
            std::copy(b.begin(), b.end(), dad);
            seed_random(draw_seed);
            crossover();
            EXPECT_EQ(random_draw(), expected_next);
            EXPECT_EQ(as_vector(mom), mom_after);
            EXPECT_EQ(as_vector(dad), dad_after);
        }
        free_memory();
    }
}

// update_pop: both duplicate tests first, then each offspring replaces a worst member (drawn
// among the tied ones, found anew for dad) when strictly better; the best member (lowest number
// among ties, member 0 when none is below MAX_INT) becomes setFlag and localBestSol.
TEST_F(MollanRules, ReplacementFollowsItsRules) {
    std::mt19937 gen(805);
    load(random_graph_text(10, 0.3, gen));
    int both_inserted = 0;
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        fill_population(gen);
        if (round == 0) {
            // one worst member; mom replaces it and becomes the worst herself, so dad, equal to
            // her and no duplicate before the replacements, only equals the new worst
            std::fill(popSol, popSol + p, 1000);
            popSol[7] = 2000;
        }
        for (std::int64_t v = 0; v < nbNodes; v++) {
            mom[v] = (std::int32_t)(gen() % 2);
            dad[v] = (std::int32_t)(gen() % 2);
        }
        mom[0] = 2; // tells the offspring apart from every member
        dad[0] = 3;
        solMom = round == 0 ? 1500 : 999 + (std::int64_t)(gen() % 6);
        solDad = round == 0 || gen() % 3 == 0 ? solMom : 999 + (std::int64_t)(gen() % 6);
        const unsigned draw_seed = (unsigned)(gen() % 100000);

        std::vector<Members> pool = population_arrays();
        std::vector<std::int64_t> sols(popSol, popSol + p);
        auto duplicates = [&](std::int64_t value) {
            return std::find(sols.begin(), sols.end(), value) != sols.end();
        };
        const bool mom_duplicates = duplicates(solMom);
        const bool dad_duplicates = duplicates(solDad);
        seed_random(draw_seed);
        int inserted = 0;
        auto replace_worst = [&](const Members &child, std::int64_t value) {
            std::int64_t worst = 0;
            std::vector<std::int32_t> tied;
            for (std::int32_t i = 0; i < p; i++) {
                if (sols[i] > worst) {
                    worst = sols[i];
                    tied.assign(1, i);
                } else if (sols[i] == worst) {
                    tied.push_back(i);
                }
            }
            if (value < worst) {
                const std::int32_t removed = tied[random_draw() % (int)tied.size()];
                pool[removed] = child;
                sols[removed] = value;
                inserted++;
            }
        };
        if (!mom_duplicates) {
            replace_worst(as_vector(mom), solMom);
        }
        if (!dad_duplicates) {
            replace_worst(as_vector(dad), solDad);
        }
        both_inserted += inserted == 2 && solMom == solDad ? 1 : 0;
        std::int32_t index = 0;
        for (std::int32_t i = 0; i < p; i++) {
            if (sols[i] < sols[index] && sols[i] < MAX_INT) {
                index = i;
            }
        }
        const int expected_next = random_draw();

        seed_random(draw_seed);
        update_pop();
        EXPECT_EQ(random_draw(), expected_next);
        EXPECT_EQ(population_arrays(), pool);
        EXPECT_EQ(std::vector<std::int64_t>(popSol, popSol + p), sols);
        EXPECT_EQ(as_vector(setFlag), pool[index]);
        EXPECT_EQ(localBestSol, sols[index]);
    }
    EXPECT_GT(both_inserted, 0); // equal offspring both inserted: the tests precede both
}

// ---------------------------------------------------------------------------------------------
// The memetic loop: a whole run against a replay built from the real operations in the order of
// a generation.

Trace plain_mollan() {
    RunBest b = {MAX_INT, globalTime, as_vector(globalsetFlag)};
    globalBestSol = MAX_INT;
    read_run_clock(&startTime);
    generate_pop();
    while (diff_time(startTime) < (double)runTime) {
        choose_parent();
        do {
            crossover();
        } while (!recount(as_vector(mom)).valid() || !recount(as_vector(dad)).valid());
        initial_sol(mom, solMom);
        RLS(mom, solMom);
        initial_sol(dad, solDad);
        RLS(dad, solDad);
        initial_sol(mom, solMom);
        LS(mom, solMom);
        initial_sol(dad, solDad);
        LS(dad, solDad);
        update_pop();
        b = run_best();
        offer(b, as_vector(setFlag), localBestSol);
        globalBestSol = b.best;
        globalTime = b.time;
        std::copy(b.members.begin(), b.members.end(), globalsetFlag);
    }
    return {population_arrays(), std::vector<std::int64_t>(popSol, popSol + p), run_best(),
            random_draw(), clock_readings()};
}

TEST_F(MollanRules, AGenerationImprovesBothOffspringInItsOrder) {
    std::mt19937 gen(806);
    for (int round = 0; round < 6; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        load(random_graph_text(8 + (int)(gen() % 8), 0.3, gen));
        const unsigned draw_seed = (unsigned)(gen() % 100000);
        const RunBest none = {MAX_INT, 0.0, Members((size_t)nbNodes, 0)};

        restart(draw_seed, 1, 20000, none);
        const Trace expected = plain_mollan();

        restart(draw_seed, 1, 20000, none);
        testing::internal::CaptureStdout();
        Mollan();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(
            finish(population_arrays(), std::vector<std::int64_t>(popSol, popSol + p), run_best()),
            expected);
        free_memory();
    }
}

} // namespace

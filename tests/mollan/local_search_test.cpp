// LS and RLS: what they hand back, the run best they record, their restarts, their time tests,
// and the early end of RLS's alternations.
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

#include "common/clock.h"

#include "mollan/local_search.h"
#include "mollan/operators.h"
#include "mollan_fixture.h"

namespace {

using MollanLocalSearchTest = MollanTest;

// Recounts from scratch after each single-vertex move, so the verdict does not lean on the
// counters the searches maintain. Ties are accepted: it takes a strictly smaller objective to
// return false. The set is a copy, so the flips do not reach the caller.
bool is_add_optimum(std::vector<std::int32_t> set, std::int64_t sol) {
    for (std::int64_t k = 0; k < nbNodes; k++) {
        set[k] ^= 1;
        Recount r = recount(set);
        set[k] ^= 1;
        // Moves that empty a side or leave it without volume are no candidates; valid() stands
        // before objective(), so no value is computed for a zero volume.
        if (r.size_s > 0 && r.size_vs > 0 && r.valid() && r.objective() < sol) {
            return false;
        }
    }
    return true;
}

// Tries exchanging the sides of two adjacent vertices across the cut. Validity needs no test here:
// both ends of an edge have a neighbour, so after the exchange each side still holds a vertex of
// positive degree.
bool is_swap_optimum(std::vector<std::int32_t> set, std::int64_t sol) {
    for (std::int64_t x = 0; x < nbNodes; x++) {
        for (std::int64_t j = 0; j < adjacLength[x]; j++) {
            std::int64_t y = adjacTable[x][j];
            if (set[x] != set[y]) {
                std::swap(set[x], set[y]);
                std::int64_t value = recount(set).objective();
                std::swap(set[x], set[y]);
                if (value < sol) {
                    return false;
                }
            }
        }
    }
    return true;
}

int hamming(const std::vector<std::int32_t> &a, const std::vector<std::int32_t> &b) {
    int d = 0;
    for (size_t i = 0; i < a.size(); i++) {
        d += a[i] != b[i] ? 1 : 0;
    }
    return d;
}

// Draws of the restarts taken by one random_restart call, replayed from the generator.
void skip_one_restart() {
    // The membership is thrown away; what matters is where the generator stands afterwards. That
    // takes one draw per vertex and a full redraw whenever a side has no volume, in step with
    // random_restart.
    std::vector<std::int32_t> set((size_t)nbNodes);
    do {
        for (auto &x : set) {
            x = random_draw() % 2;
        }
    } while (!recount(set).valid());
}

// The start has cut 1 and volume 7 on each side, and 1/7 scaled by 10^10 and truncated is
// 1428571428. As no move improves it, the call must leave the array, its value and the run best
// alone.
TEST_F(MollanLocalSearchTest, AtTheirLocalOptimumBothReturnTheArrayAfterOneRestart) {
    load(TWO_TRIANGLES);
    const std::vector<std::int32_t> optimum = {0, 0, 0, 1, 1, 1};
    for (bool rls : {false, true}) {
        SCOPED_TRACE(rls ? "RLS" : "LS");
        for (unsigned seed = 1; seed <= 20; seed++) {
            std::vector<std::int32_t> member = optimum;
            std::int64_t member_sol = 0;
            initial_sol(member.data(), member_sol);
            // an equal run best is no improvement: best, time and membership stay
            globalBestSol = member_sol;
            globalTime = 7.5;
            std::fill(globalsetFlag, globalsetFlag + nbNodes, 9);
            // Replays the restart to learn the draw that follows it, then seeds again for the real
            // call. An extra or missing draw inside the search would shift the stream that is
            // compared with next.
            seed_random(seed);
            skip_one_restart();
            const int next = random_draw();
            seed_random(seed);
            const long long readings_before = clock_readings();
            if (rls) {
                RLS(member.data(), member_sol);
            } else {
                LS(member.data(), member_sol);
            }
            EXPECT_EQ(member, optimum);
            EXPECT_EQ(member_sol, 1428571428);
            EXPECT_EQ(random_draw(), next) << "the passes draw nothing; one restart is drawn";
            // LS: the time test after the restart. RLS: the alternation's time test, then the
            // one after the restart; running the 1000000 alternations out would read it each.
            EXPECT_EQ(clock_readings() - readings_before, rls ? 2 : 1);
            EXPECT_EQ(globalBestSol, 1428571428);
            EXPECT_EQ(globalTime, 7.5);
            EXPECT_EQ(globalsetFlag[0], 9);
            // the working state describes the restart, with two sides of positive volume
            EXPECT_GT(volumeS, 0);
            EXPECT_GT(volumeVS, 0);
        }
    }
}

TEST_F(MollanLocalSearchTest, ReturnLocalOptimaNoWorseThanTheStartAndRecordTheRunBest) {
    std::mt19937 gen(3);
    for (int graph = 0; graph < 30; graph++) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        // Sizes run from 6 to 15 vertices and densities from 0.15 to 0.43; graph 12, for instance,
        // has 8 vertices and density 0.31.
        load(random_graph_text(6 + graph % 10, 0.15 + 0.04 * (graph % 8), gen));
        for (bool rls : {false, true}) {
            SCOPED_TRACE(rls ? "RLS" : "LS");
            start_clock(1000000);
            // Reset for each search; otherwise a best left by LS could stay in place and the
            // checks on globalBestSol and globalsetFlag would not describe the RLS call.
            globalBestSol = MAX_INT;
            std::vector<std::int32_t> member = random_valid_set(gen);
            const std::vector<std::int32_t> start = member;
            std::int64_t member_sol = 0;
            initial_sol(member.data(), member_sol);
            const std::int64_t start_sol = member_sol;
            seed_random((unsigned)graph);
            if (rls) {
                RLS(member.data(), member_sol);
            } else {
                LS(member.data(), member_sol);
            }
            EXPECT_LE(member_sol, start_sol);
            EXPECT_EQ(member_sol, recount(member).objective());
            EXPECT_TRUE(recount(member).valid());
            if (member_sol == start_sol) {
                EXPECT_EQ(member, start) << "written only on an improvement";
            }
            EXPECT_TRUE(is_add_optimum(member, member_sol));
            if (rls) {
                EXPECT_TRUE(is_swap_optimum(member, member_sol));
            }
            EXPECT_EQ(globalBestSol, member_sol);
            EXPECT_EQ(as_vector(globalsetFlag), member);
        }
        free_memory();
    }
}

TEST_F(MollanLocalSearchTest, AfterTheTimeLimitTheFirstDescentStillMakesOneMovePerOperator) {
    // S = {0}: each operator finds an improving move at once
    load(TWO_TRIANGLES);
    for (bool rls : {false, true}) {
        SCOPED_TRACE(rls ? "RLS" : "LS");
        // With a limit of -1 even an elapsed time of zero exceeds runTime, so the first time test
        // already says stop. The distances checked below show that a move is applied before that
        // test ends the descent.
        start_clock(-1);
        globalBestSol = MAX_INT;
        std::vector<std::int32_t> member = {0, 1, 1, 1, 1, 1};
        const std::vector<std::int32_t> start = member;
        std::int64_t member_sol = 0;
        initial_sol(member.data(), member_sol);
        seed_random(1);
        if (rls) {
            RLS(member.data(), member_sol);
        } else {
            LS(member.data(), member_sol);
        }
        // From S = {0}, ADD gives S = {0, v}, a distance of 1. Swapping 0 with y then gives {v,
        // y}, distance 3, while swapping v with y gives {0, y}, distance 1 again.
        const int moved = hamming(member, start);
        if (rls) {
            EXPECT_GE(moved, 1); // one ADD move, then at most one swap
            EXPECT_LE(moved, 3);
        } else {
            EXPECT_EQ(moved, 1);
        }
        EXPECT_LT(member_sol, MAX_INT);
        EXPECT_EQ(member_sol, recount(member).objective());
        EXPECT_EQ(globalBestSol, member_sol);
    }
}

// RLS as written before its early end, with a depth of alternations much smaller than
// maxRLSDepth but larger than any streak of alternations without improvement can be before the
// first alternation that applies nothing.
void literal_rls(std::int32_t *member, std::int64_t &member_sol, std::int32_t depth) {
    std::vector<std::int32_t> set(member, member + nbNodes);
    std::int64_t sol = member_sol;
    for (std::int32_t count = 0; count < restartLength;) {
        std::int32_t no_improved = 0;
        while (no_improved < depth) {
            // Neither operator draws, so once an alternation applies no move, the following ones
            // repeat it without effect. Ending there leaves the same set and the same generator
            // position.
            move_operator_ADD(set.data(), sol);
            move_operator_SWAP(set.data(), sol);
            if (sol < member_sol) {
                member_sol = sol;
                std::copy(set.begin(), set.end(), member);
                no_improved = 0;
            } else {
                // Also counts alternations that still descend but have not yet beaten member_sol,
                // so too small a depth would cut off a descent that follows a restart.
                no_improved++;
            }
            if (diff_time(startTime) > runTime) {
                break;
            }
        }
        // Runs after the last streak as well, so the working state at return describes a restart
        // and not member.
        random_restart(set.data(), sol);
        if (diff_time(startTime) > runTime) {
            break;
        }
        count++;
    }
    record_run_best_of(member, member_sol);
}

// Runs RLS (index 0) and the literal loop (index 1) from the same start and seed, then compares
// arrays, values, counters and the next three draws. Clock readings are not compared, since the
// literal loop makes more of them.
TEST_F(MollanLocalSearchTest, RlsEarlyEndGivesTheArrayStateAndDrawsOfTheAlternationsRunOut) {
    std::mt19937 gen(19);
    for (int graph = 0; graph < 25; graph++) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        load(random_graph_text(6 + graph % 12, 0.12 + 0.04 * (graph % 9), gen));
        for (int start = 0; start < 4; start++) {
            const std::vector<std::int32_t> initial = random_valid_set(gen);
            std::vector<std::int32_t> results[2];
            std::int64_t sols[2];
            StateSnapshot states[2];
            int next_draws[2][3];
            for (int literal = 0; literal < 2; literal++) {
                start_clock(1000000);
                globalBestSol = MAX_INT;
                results[literal] = initial;
                initial_sol(results[literal].data(), sols[literal]);
                seed_random((unsigned)(graph * 100 + start));
                if (literal == 1) {
                    literal_rls(results[literal].data(), sols[literal], 50);
                } else {
                    RLS(results[literal].data(), sols[literal]);
                }
                states[literal] = snapshot();
                for (int &draw : next_draws[literal]) {
                    draw = random_draw();
                }
            }
            EXPECT_EQ(results[0], results[1]);
            EXPECT_EQ(sols[0], sols[1]);
            EXPECT_TRUE(states[0] == states[1]) << "the same last restart";
            for (int k = 0; k < 3; k++) {
                EXPECT_EQ(next_draws[0][k], next_draws[1][k]);
            }
        }
        free_memory();
    }
}

// The path vertices have degrees 1, 2 and 1 and the rest 0, so a side lacks volume exactly when
// vertices 0, 1 and 2 land together: 2 of their 8 patterns. Over 200 seeds, split evenly between
// LS and RLS, such draws are bound to come up.
TEST_F(MollanLocalSearchTest, RestartsWithASideOfVolumeZeroAreDrawnAgain) {
    // Path 0 - 1 - 2 and seven vertices without neighbours: most random restarts leave a side
    // without volume, which the rebuild would reject.
    load("10 2\n2\n1 3\n2\n");
    for (unsigned seed = 1; seed <= 200; seed++) {
        std::vector<std::int32_t> member = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
        std::int64_t member_sol = 0;
        initial_sol(member.data(), member_sol);
        seed_random(seed);
        if (seed % 2 == 0) {
            LS(member.data(), member_sol);
        } else {
            RLS(member.data(), member_sol);
        }
        // These counters belong to the last restart, not to member, so they show that the accepted
        // draw had volume on both sides.
        EXPECT_GT(volumeS, 0);
        EXPECT_GT(volumeVS, 0);
        EXPECT_TRUE(recount(member).valid());
    }
}

} // namespace

// One run of Mollan: its progress lines, its time tests and the result it leaves behind.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <regex>

#include "common/clock.h"

#include "mollan/population.h"
#include "mollan_fixture.h"

namespace {

using MollanLoopTest = MollanTest;

// Starts from MAX_INT, the stored value of conductance 1, so the result is MAX_INT when no member
// lies below it.
std::int64_t population_best() {
    std::int64_t best = MAX_INT;
    for (std::int32_t i = 0; i < p; i++) {
        best = std::min(best, popSol[i]);
    }
    return best;
}

// The flush pushes text still held in the stdio buffer into the capture before the captured string
// is taken.
std::string run_mollan() {
    testing::internal::CaptureStdout();
    Mollan();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST_F(MollanLoopTest, WithRunTimeZeroNoGenerationRunsAndThePopulationBestIsTheResult) {
    load(TWO_TRIANGLES);
    start_clock(0);
    seed_random(4);
    std::string out = run_mollan();
    char expected[200];
    // The expected text is formatted from the globals after the run, so the printed line must
    // agree with the state left behind. Objectives are stored scaled by 1e10.
    snprintf(expected, sizeof expected,
             "finish initializing\nglobalBestSol=%.10f, globalTime=%lf\n\n",
             (double)globalBestSol / 1e10, globalTime);
    EXPECT_EQ(out, expected);
    // ps starts at 0.5 for a member and halves after a draw, so 0.25 means exactly one; a second
    // draw would leave 0.125.
    EXPECT_EQ(ps, 0.25) << "one draw for the last member, and no generation after it";
    EXPECT_EQ(globalBestSol, population_best());
    EXPECT_EQ(globalBestSol, recount(as_vector(globalsetFlag)).objective());
}

TEST_F(MollanLoopTest, GenerationsKeepThePopulationValidAndTheBestExact) {
    std::mt19937 gen(8);
    struct Case {
        const char *name;
        std::string graph;
        std::int64_t optimum; // -1 when not known
    } cases[] = {
        {"two triangles", TWO_TRIANGLES, 1428571428},
        // crossovers of this graph often leave a side without volume and are made again
        {"path, triangle and five vertices without neighbours", "11 5\n2\n1 3\n2\n5 6\n4 6\n4 5\n",
         0},
        {"random 30 vertices", random_graph_text(30, 0.15, gen), -1},
    };
    // One load serves both seeds, and the graph is freed before the next case loads.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.graph);
        for (unsigned seed = 1; seed <= 2; seed++) {
            // 1 s of run time at 50 microseconds per reading: 20000 readings
            start_clock(1, 50000);
            seed_random(seed);
            // Both markers are values a run cannot produce: a negative time shows that no best was
            // recorded, and 7 is no side flag, so a 0 or 1 in mom shows that parents were copied
            // into it.
            globalTime = -1.0;
            std::fill(mom, mom + nbNodes, 7);
            run_mollan();
            EXPECT_TRUE(mom[0] == 0 || mom[0] == 1) << "at least one generation ran";
            EXPECT_LE(globalBestSol, population_best());
            EXPECT_EQ(globalBestSol, recount(as_vector(globalsetFlag)).objective());
            EXPECT_GE(globalTime, 0.0);
            // The clock advances in steps of 50 microseconds, so a best may be recorded slightly
            // past the limit; 1e-3 s allows 20 such steps.
            EXPECT_LE(globalTime, 1.0 + 1e-3);
            if (c.optimum >= 0) {
                // Two triangles joined by an edge give cut 1 over volume 7, and 1e10 / 7 truncates
                // to 1428571428. Path against triangle cuts nothing, hence 0.
                EXPECT_EQ(globalBestSol, c.optimum);
            }
            for (std::int32_t i = 0; i < p; i++) {
                Recount r = recount(as_vector(popPool[i]));
                ASSERT_TRUE(r.valid());
                EXPECT_EQ(popSol[i], r.objective());
            }
            // Holds only after a generation, since update_pop sets localBestSol and nothing
            // changes the population afterwards.
            EXPECT_EQ(localBestSol, population_best());
        }
        free_memory();
    }
}

// Degrees are 1, 2, 1: S = {0} gives 1 / 1 and S = {1} gives 2 / 2. Both are stored as MAX_INT,
// which is not strictly below the initial best, so nothing is recorded. 4.25 lies beyond the 1 s
// limit, so a time written by the run could not equal it.
TEST_F(MollanLoopTest, ARunThatNeverBeatsConductanceOneLeavesTheBestAndItsTimeAlone) {
    // On the path 0 - 1 - 2 every bipartition has conductance 1.
    load("3 2\n2\n1 3\n2\n");
    start_clock(1, 200000);
    seed_random(2);
    globalTime = 4.25;
    run_mollan();
    EXPECT_EQ(globalBestSol, MAX_INT);
    EXPECT_EQ(globalTime, 4.25);
}

} // namespace

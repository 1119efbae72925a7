// mollan's working state: reader mode, allocation and release, restart draws, full rebuild.
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

#include "common/bipartition.h"
#include "common/clock.h"

#include "mollan/state.h"
#include "mollan_fixture.h"

namespace {

using MollanStateTest = MollanTest;

TEST_F(MollanStateTest, InitialSolDerivesEveryCounterFromTheArray) {
    load(TWO_TRIANGLES);
    struct Case {
        const char *name;
        std::vector<std::int32_t> set;
        std::int64_t size_s, volume_s, volume_vs, cut, sol;
    } cases[] = {
        {"one triangle per side", {0, 0, 0, 1, 1, 1}, 3, 7, 7, 1, 1428571428},
        // a single vertex of degree 2 in S, all its edges cut: conductance 1
        {"single vertex in S", {0, 1, 1, 1, 1, 1}, 1, 2, 12, 2, MAX_INT},
        // cut 0-2 and 1-2: 2 / min(4, 10)
        {"two vertices in S", {0, 0, 1, 1, 1, 1}, 2, 4, 10, 2, 5000000000},
        // S = {2, 3}: cut 0-2, 1-2, 3-4, 3-5; volumes 6 and 8
        {"the middle edge in S", {1, 1, 0, 0, 1, 1}, 2, 6, 8, 4, 6666666666},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (std::int64_t previous : {std::int64_t(-5), std::int64_t(123), std::int64_t(MAX_INT)}) {
            std::int64_t sol = previous; // the value held before has no influence
            initial_sol(c.set.data(), sol);
            EXPECT_EQ(sol, c.sol);
            EXPECT_EQ(sizeS, c.size_s);
            EXPECT_EQ(sizeVS, 6 - c.size_s);
            EXPECT_EQ(volumeS, c.volume_s);
            EXPECT_EQ(volumeVS, c.volume_vs);
            EXPECT_EQ(cG, c.cut);
        }
    }
    std::vector<std::int32_t> set = {1, 1, 0, 0, 1, 1};
    std::int64_t sol = 0;
    initial_sol(set.data(), sol);
    EXPECT_EQ(std::vector<std::int64_t>(degvtoS, degvtoS + 6),
              (std::vector<std::int64_t>{1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(std::vector<std::int64_t>(degvtoVS, degvtoVS + 6),
              (std::vector<std::int64_t>{1, 1, 2, 2, 1, 1}));
}

TEST_F(MollanStateTest, InitialSolCountsWhatTheSharedRecountsCount) {
    // initial_sol counts in one pass; count_sides and recount_neighbour_sides are the reference
    std::mt19937 gen(3);
    for (int graph = 0; graph < 30; graph++) {
        load(random_graph_text(3 + graph, 0.1 + 0.03 * (graph % 10), gen));
        for (int draw = 0; draw < 10; draw++) {
            const std::vector<std::int32_t> set = random_valid_set(gen);
            std::int64_t sol = 0;
            initial_sol(set.data(), sol);
            const StateSnapshot one_pass = snapshot();
            count_sides(set.data());
            recount_neighbour_sides(set.data());
            EXPECT_TRUE(one_pass == snapshot()) << "graph " << graph;
            EXPECT_EQ(sol, objective_value(cG, volumeS, volumeVS));
            EXPECT_TRUE(sides_have_volume(set.data()));
        }
        free_memory();
    }
}

// Path 0 - 1 - 2 and vertex 3 without neighbours (its line is missing).
const char *pathWithIsolated = "4 2\n2\n1 3\n2\n";

TEST_F(MollanStateTest, VertexWithoutNeighboursCountsOnlyInItsSize) {
    load(pathWithIsolated);
    std::vector<std::int32_t> set = {0, 1, 1, 0};
    std::int64_t sol = 0;
    initial_sol(set.data(), sol);
    EXPECT_EQ(sizeS, 2);
    EXPECT_EQ(volumeS, 1);
    EXPECT_EQ(sizeVS, 2);
    EXPECT_EQ(volumeVS, 3);
    EXPECT_EQ(cG, 1);
    EXPECT_EQ(sol, MAX_INT);
    EXPECT_TRUE(sides_have_volume(set.data()));
}

TEST_F(MollanStateTest, SideWithoutVolumeEndsTheProcess) {
    load(pathWithIsolated);
    // VS holds only the vertex without neighbours; then an empty VS
    for (std::vector<std::int32_t> set :
         {std::vector<std::int32_t>{0, 0, 0, 1}, std::vector<std::int32_t>{0, 0, 0, 0}}) {
        EXPECT_FALSE(sides_have_volume(set.data()));
        std::int64_t sol = 0;
        EXPECT_EXIT(initial_sol(set.data(), sol), testing::ExitedWithCode(255),
                    "^Error initial solution in initial_sol\\(\\)\n$");
    }
}

TEST_F(MollanStateTest, RestartSetDrawsOneBitPerVertexAndTouchesNothingElse) {
    load(TWO_TRIANGLES);
    std::vector<std::int32_t> buffer(8, 7); // a sentinel on each side of the 6 entries
    seed_random(42);
    restart_set(buffer.data() + 1);
    seed_random(42);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(buffer[i + 1], random_draw() % 2);
    }
    const int next = random_draw();
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(buffer[7], 7);
    seed_random(42);
    restart_set(buffer.data() + 1);
    EXPECT_EQ(random_draw(), next) << "exactly one draw per vertex";
}

TEST_F(MollanStateTest, ReaderTakesIdsAs32BitAndHasItsOwnOpenFailure) {
    // 4294967298 does not fit in 32 bits: rejected as an id outside 1..2, as kelvane and morsund
    // reject it, quoted as written.
    EXPECT_EXIT(load("2 1\n2 4294967298 1\n1\n"), testing::ExitedWithCode(255),
                ":2: neighbour id 4294967298 outside 1\\.\\.2\n$");
    EXPECT_EXIT(read_graph("/nonexistent/instance"), testing::ExitedWithCode(255),
                "^Error in reading file1\n/nonexistent/instance: No such file or directory\n$");
    // the shared input rules hold for mollan too
    const std::string asymmetric = temp_graph_file("3 2\n2 3\n1\n\n");
    EXPECT_EXIT(load_graph_path(asymmetric), testing::ExitedWithCode(255),
                "vertex 1 lists 3, but vertex 3 does not list 1");
}

TEST_F(MollanStateTest, FreeMemoryLeavesEveryPointerNullAndCanBeFollowedByANewGraph) {
    load(TWO_TRIANGLES);
    std::int64_t sol = 0;
    std::vector<std::int32_t> set = {0, 0, 0, 1, 1, 1};
    initial_sol(set.data(), sol);
    free_memory();
    EXPECT_EQ(popPool, nullptr);
    EXPECT_EQ(popSol, nullptr);
    EXPECT_EQ(mom, nullptr);
    EXPECT_EQ(dad, nullptr);
    EXPECT_EQ(setFlag, nullptr);
    EXPECT_EQ(globalsetFlag, nullptr);
    EXPECT_EQ(degvtoS, nullptr);
    EXPECT_EQ(degvtoVS, nullptr);
    EXPECT_EQ(adjacTable, nullptr);
    EXPECT_EQ(adjacLength, nullptr);
    EXPECT_EQ(nbNodes, 0);
    EXPECT_EQ(volumeS + volumeVS + sizeS + sizeVS + cG, 0);

    load(pathWithIsolated);
    EXPECT_EQ(nbNodes, 4);
    for (std::int32_t i = 0; i < p; i++) {
        ASSERT_NE(popPool[i], nullptr);
        popPool[i][3] = 1; // every member holds nbNodes entries
    }
}

} // namespace

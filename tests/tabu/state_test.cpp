// Bipartition state: full rebuild, moves and boundary upkeep, ages, validators, release.
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/state.h"

#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

// The text is METIS format: a header with vertex and edge counts, then one line of neighbours per
// vertex, numbered from 1. The state numbers vertices from 0, so the second line "1 3" gives
// vertex 1 the neighbours 0 and 2, and an empty line is a vertex without neighbours.
void load(const std::string &text) {
    load_graph_text(text);
}

// Copies the used part of setCut in its stored order, so tests can check the order itself. The
// copy stays valid when later moves or rebuilds rewrite the array.
std::vector<std::int64_t> cut_list() {
    return std::vector<std::int64_t>(setCut, setCut + sizeCut);
}

// Path 0 - 1 - 2 - 3, each vertex listing its neighbours in increasing order.
const char *path4 = "4 3\n2\n1 3\n2 4\n3\n";

// Each test loads its own graph, and the release afterwards keeps the global state from reaching
// the next test.
class State : public ::testing::Test {
  protected:
    void TearDown() override {
        free_memory();
    }
    // Writes only the flags (0 for S, 1 for VS). Counters, neighbour counts and boundary do not
    // follow until initialize or rebuild_state runs, and a graph must be loaded first.
    void set_membership(const std::vector<std::int32_t> &m) {
        for (size_t i = 0; i < m.size(); i++) {
            setFlag[i] = m[i];
        }
    }
};

// S = {0, 1, 4} has volume 1 + 2 + 0 = 3 and VS = {2, 3} has 2 + 1 = 3. Only edge 1 - 2 is cut, so
// vertices 0, 3 and 4 are off the boundary and have posCut -1.
TEST_F(State, RebuildListsInIncreasingOrder) {
    // 0 - 1 - 2 - 3 plus vertex 4 without neighbours, in S with 0 and 1.
    load("5 3\n2\n1 3\n2 4\n3\n\n");
    set_membership({0, 0, 1, 1, 0});
    initialize(setFlag, objective_value(1, 3, 3));
    EXPECT_EQ(sizeS, 3);
    EXPECT_EQ(sizeVS, 2);
    EXPECT_EQ(volumeS, 3);
    EXPECT_EQ(volumeVS, 3);
    EXPECT_EQ(cG, 1);
    EXPECT_EQ(cut_list(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(std::vector<std::int64_t>(setVS, setVS + sizeVS), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(posCut[0], -1);
    EXPECT_EQ(posCut[3], -1);
    EXPECT_EQ(posCut[4], -1);
    testing::internal::CaptureStdout();
    check_sol(setFlag, objective_value(1, 3, 3));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(State, PathMovesKeepTheBoundaryInInsertionOrder) {
    load(path4);
    set_membership({0, 0, 0, 1});
    initialize(setFlag, objective_value(1, 5, 1));
    EXPECT_EQ(cut_list(), (std::vector<std::int64_t>{2, 3}));
    // S becomes {0, 2}, which cuts all three edges. Vertices 2 and 3 keep their places, and the
    // newcomers are appended, the moved vertex before its neighbour 0.
    move_node_to_VS(setFlag, 1);
    EXPECT_EQ(cut_list(), (std::vector<std::int64_t>{2, 3, 1, 0}));
    // Only edge 0 - 1 stays cut, so 2 and 3 leave the list. The expected order is that of filling
    // each hole with the last entry: {2, 3, 1, 0} becomes {0, 3, 1} without 2, then {0, 1} without
    // 3.
    move_node_to_VS(setFlag, 2);
    EXPECT_EQ(cut_list(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(cG, 1);
    EXPECT_EQ(volumeS, 1);
    EXPECT_EQ(volumeVS, 5);
    // a full rebuild of the same bipartition orders the boundary by vertex id
    initialize(setFlag, objective_value(1, 1, 5));
    EXPECT_EQ(cut_list(), (std::vector<std::int64_t>{0, 1}));
}

TEST_F(State, SwapOnThreeVertexPath) {
    load("3 2\n2\n1 3\n2\n");
    set_membership({0, 0, 1});
    initialize(setFlag, objective_value(1, 3, 1));
    // The first argument leaves S and the second leaves VS. S goes from {0, 1} to {0, 2}: edge 1 -
    // 2 stays cut because both its ends change side, and edge 0 - 1 becomes cut, giving 2. The
    // sizes cannot change in a swap, but the volumes go from 3 and 1 to 2 and 2.
    swap_nodes(setFlag, 1, 2);
    EXPECT_EQ(setFlag[1], 1);
    EXPECT_EQ(setFlag[2], 0);
    EXPECT_EQ(cG, 2);
    EXPECT_EQ(sizeS, 2);
    EXPECT_EQ(sizeVS, 1);
    EXPECT_EQ(volumeS, 2);
    EXPECT_EQ(volumeVS, 2);
}

TEST_F(State, VertexWithoutNeighboursMovesOnlyItsSize) {
    load("4 2\n2\n1 3\n2\n\n");
    set_membership({0, 1, 1, 0});
    initialize(setFlag, objective_value(1, 1, 3));
    std::vector<std::int64_t> before = cut_list();
    std::int64_t cut = cG, vs = volumeS, vvs = volumeVS;
    // Vertex 3 has degree 0, so it adds nothing to either volume or to the cut; only the sizes go
    // from 2 and 2 to 1 and 3.
    move_node_to_VS(setFlag, 3);
    EXPECT_EQ(sizeS, 1);
    EXPECT_EQ(sizeVS, 3);
    EXPECT_EQ(cG, cut);
    EXPECT_EQ(volumeS, vs);
    EXPECT_EQ(volumeVS, vvs);
    EXPECT_EQ(cut_list(), before);
    EXPECT_EQ(node_age(3), 0);
}

TEST_F(State, AgesCountMovesSinceTheLastOne) {
    load(path4);
    set_membership({0, 0, 1, 1});
    initialize(setFlag, objective_value(1, 3, 3));
    clear_node_weights();
    set_node_weight(0);
    set_node_weight(1);
    set_node_weight(2);
    set_node_weight(1);
    // An age is the number of moves made after the vertex's own last one. Of the four moves 0, 1,
    // 2, 1, vertex 2 made the third and has age 1, vertex 0 made the first and has age 3, and
    // vertex 3 never moved, so it counts all four since the clearing.
    EXPECT_EQ(node_age(1), 0);
    EXPECT_EQ(node_age(2), 1);
    EXPECT_EQ(node_age(0), 3);
    EXPECT_EQ(node_age(3), 4);
    clear_node_weights();
    EXPECT_EQ(node_age(1), 0);
    EXPECT_EQ(node_age(3), 0);
    set_node_weight(3);
    EXPECT_EQ(node_age(0), 1);
}

// The stamped ages equal ages kept literally: every move ages every vertex by one and zeroes the
// moved one, every clearing zeroes all.
TEST_F(State, StampedAgesEqualLiteralAges) {
    load(path4);
    set_membership({0, 0, 1, 1});
    initialize(setFlag, objective_value(1, 3, 3));
    clear_node_weights();
    std::vector<std::int32_t> literal(4, 0);
    seed_random(12);
    for (int step = 0; step < 2000; step++) {
        // About one step in fifty clears, so stamps left from before a clearing are compared as
        // well as long runs of moves.
        if (random_draw() % 50 == 0) {
            clear_node_weights();
            std::fill(literal.begin(), literal.end(), 0);
        } else {
            std::int64_t v = random_draw() % 4;
            set_node_weight(v);
            for (auto &age : literal) {
                age++;
            }
            // The zeroing comes after the ageing loop; the other way round the moved vertex would
            // end at 1.
            literal[v] = 0;
        }
        for (std::int64_t v = 0; v < 4; v++) {
            ASSERT_EQ(node_age(v), literal[v]) << "step " << step;
        }
    }
}

// After every move and swap the kept counters, neighbour counts and the boundary (as a set)
// equal a full rebuild of the same membership.
TEST_F(State, IncrementalStateEqualsRebuildAfterLongRandomSequences) {
    for (unsigned g = 0; g < 4; g++) {
        load(format_metis(build_random_by_draws(60, 150 + 40 * (int)g, 100 + g)));
        std::vector<std::int32_t> copy(nbNodes);
        for (std::int64_t i = 0; i < nbNodes; i++) {
            setFlag[i] = random_draw() % 2;
        }
        // Fixing two vertices on opposite sides keeps both S and VS from starting empty.
        setFlag[0] = 0;
        setFlag[1] = 1;
        rebuild_state(setFlag);
        for (int step = 0; step < 3000; step++) {
            if (random_draw() % 4 == 0 && cG > 0) {
                // swap the ends of a random cut edge
                std::int64_t x = setCut[random_draw() % sizeCut];
                std::int64_t y = -1;
                // Without a break, the last neighbour across the cut is taken. A boundary vertex
                // must have one, so y still at -1 means the boundary list is wrong.
                for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                    if (setFlag[adjacTable[x][j]] != setFlag[x]) {
                        y = adjacTable[x][j];
                    }
                }
                ASSERT_GE(y, 0);
                // swap_nodes takes the S end first, and x may lie on either side.
                std::int64_t a = setFlag[x] == 0 ? x : y, b = setFlag[x] == 0 ? y : x;
                swap_nodes(setFlag, a, b);
            } else {
                std::int64_t v = random_draw() % nbNodes;
                // A refused move changes nothing, so the step ends without a comparison.
                if (!move_keeps_sides(setFlag, v, adjacLength[v])) {
                    continue;
                }
                // The prediction has to be taken before the move, from the state it evaluates; the
                // objective of the updated counters must then equal it.
                std::int64_t expected = eval_move(setFlag, v, adjacLength[v]);
                if (setFlag[v] == 1) {
                    move_node_to_S(setFlag, v);
                } else {
                    move_node_to_VS(setFlag, v);
                }
                ASSERT_EQ(objective_value(cG, volumeS, volumeVS), expected);
            }
            // Everything kept is copied before rebuild_state overwrites the same globals.
            std::int64_t kept[5] = {volumeS, volumeVS, cG, sizeS, sizeVS};
            std::vector<std::int64_t> kept_s(degvtoS, degvtoS + nbNodes);
            std::vector<std::int64_t> kept_vs(degvtoVS, degvtoVS + nbNodes);
            std::set<std::int64_t> kept_cut(setCut, setCut + sizeCut);
            // The set drops duplicates, so a smaller size than sizeCut shows a repeated entry. The
            // loop below then checks that posCut gives each listed vertex its index in setCut.
            ASSERT_EQ((std::int64_t)kept_cut.size(), sizeCut) << "a boundary vertex listed twice";
            for (std::int64_t t = 0; t < sizeCut; t++) {
                ASSERT_EQ(posCut[setCut[t]], t);
            }
            std::vector<std::int64_t> kept_order = cut_list();
            std::vector<std::int64_t> kept_pos(posCut, posCut + nbNodes);
            for (std::int64_t i = 0; i < nbNodes; i++) {
                copy[i] = setFlag[i];
            }
            rebuild_state(copy.data());
            std::int64_t rebuilt[5] = {volumeS, volumeVS, cG, sizeS, sizeVS};
            for (int k = 0; k < 5; k++) {
                ASSERT_EQ(kept[k], rebuilt[k]) << "counter " << k << " at step " << step;
            }
            ASSERT_EQ(kept_s, std::vector<std::int64_t>(degvtoS, degvtoS + nbNodes));
            ASSERT_EQ(kept_vs, std::vector<std::int64_t>(degvtoVS, degvtoVS + nbNodes));
            ASSERT_EQ(kept_cut, std::set<std::int64_t>(setCut, setCut + sizeCut));
            // carry on from the incremental order, as a search would
            std::copy(kept_order.begin(), kept_order.end(), setCut);
            // The two arrays index each other, so they are restored together. sizeCut needs no
            // restoring, since the boundary sets were just found equal.
            std::copy(kept_pos.begin(), kept_pos.end(), posCut);
        }
        // The next round loads a new graph. After the last round the fixture releases once more,
        // with no graph loaded.
        free_memory();
    }
}

TEST_F(State, MoveAndReverseMoveRestoreEverything) {
    load(format_metis(build_random_by_draws(30, 70, 7)));
    for (std::int64_t i = 0; i < nbNodes; i++) {
        // Alternating sides put 15 vertices in each, so no single move can empty one.
        setFlag[i] = (std::int32_t)(i % 2);
    }
    rebuild_state(setFlag);
    for (std::int64_t v = 0; v < nbNodes; v++) {
        std::int64_t before[5] = {volumeS, volumeVS, cG, sizeS, sizeVS};
        // The boundary is compared as a set because leaving and re-entering the list may change a
        // vertex's position.
        std::set<std::int64_t> cut_before(setCut, setCut + sizeCut);
        std::vector<std::int64_t> ds(degvtoS, degvtoS + nbNodes);
        bool to_s = setFlag[v] == 1;
        if (to_s) {
            move_node_to_S(setFlag, v);
            move_node_to_VS(setFlag, v);
        } else {
            move_node_to_VS(setFlag, v);
            move_node_to_S(setFlag, v);
        }
        std::int64_t after[5] = {volumeS, volumeVS, cG, sizeS, sizeVS};
        for (int k = 0; k < 5; k++) {
            EXPECT_EQ(before[k], after[k]);
        }
        EXPECT_EQ(cut_before, std::set<std::int64_t>(setCut, setCut + sizeCut));
        EXPECT_EQ(ds, std::vector<std::int64_t>(degvtoS, degvtoS + nbNodes));
    }
}

TEST_F(State, RebuildFailures) {
    load(path4);
    set_membership({0, 0, 1, 1});
    const std::int64_t right = objective_value(1, 3, 3);
    // EXPECT_EXIT runs the call in a child process, so the exit leaves this process's state as it
    // was. A status of -1 is seen as 255. The bipartition is valid here and only the expected
    // value is off by one, which gives message 2.
    EXPECT_EXIT(initialize(setFlag, right + 1), testing::ExitedWithCode(255),
                "^Error sol in initialize\\(\\)-2\n$");
    // With every vertex in S, VS is empty and has volume 0, which is reported with message 1
    // instead.
    set_membership({0, 0, 0, 0});
    EXPECT_EXIT(initialize(setFlag, right), testing::ExitedWithCode(255),
                "^Error sol in initialize\\(\\)-1\n$");
}

TEST_F(State, ValidatorsReportTheFirstMismatch) {
    load(path4);
    set_membership({0, 0, 1, 1});
    const std::int64_t right = objective_value(1, 3, 3);
    initialize(setFlag, right);
    // Each corruption is made in the parent, seen by the child that exits, and undone before the
    // next one, so every check meets a single mismatch.
    volumeVS += 1;
    EXPECT_EXIT(check_sol(setFlag, right), testing::ExitedWithCode(255),
                "^Error volumeVS in check_sol\\(\\)\n$");
    volumeVS -= 1;
    EXPECT_EXIT(check_sol(setFlag, right + 1), testing::ExitedWithCode(255),
                "^Error sol in check_sol\\(\\)\n$");
    degvtoS[2] += 1;
    EXPECT_EXIT(check_sol(setFlag, right), testing::ExitedWithCode(255),
                "^Error degvtoS\\[\\] in check_sol\\(\\)\n$");
    degvtoS[2] -= 1;
    posCut[1] = -1;
    EXPECT_EXIT(check_sol(setFlag, right), testing::ExitedWithCode(255),
                "^Error cutSet\\[\\] and posCut\\[\\] in check_sol\\(\\)\n$");
    // The boundary is {1, 2}, so vertex 1 belongs at position 0.
    posCut[1] = 0;
    // any stored order passes and is left sorted
    std::swap(setCut[0], setCut[1]);
    // posCut has to follow the exchanged entries, or the check would find the two arrays in
    // disagreement: with setCut {2, 1}, vertex 2 is at 0 and vertex 1 at 1.
    posCut[setCut[0]] = 0;
    posCut[setCut[1]] = 1;
    check_sol(setFlag, right);
    EXPECT_EQ(cut_list(), (std::vector<std::int64_t>{1, 2}));
}

// Fixtures may release after a test has already done so; the release must leave a null adjacency
// table and a vertex count of 0.
TEST(Memory, ReleaseWithoutAGraphIsHarmless) {
    free_memory();
    EXPECT_EQ(adjacTable, nullptr);
    EXPECT_EQ(nbNodes, 0);
}

} // namespace

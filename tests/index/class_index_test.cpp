// The class index on a working bipartition kept by the counter-level moves of
// common/bipartition.h alone, as any program that links index_core keeps it: after every move
// of random sequences, the index holds exactly the boundary vertices in their classes, and each
// ADD pass answers as the plain scan (decision, best value, tie count and every tied vertex).
// mollan's own use of it, through its moves and operators, is checked in tests/mollan.
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/graph.h"

#include "index/class_index.h"
#include "index_program.h"

namespace {

// The plain ADD scan: every vertex in ascending order through the tie-list rule.
void plain_add_scan(const std::int32_t *set, TieList<std::int64_t> &list) {
    list.reset();
    for (std::int64_t k = 0; k < nbNodes; k++) {
        if (move_keeps_sides(set, k, adjacLength[k])) {
            list.offer(eval_move(set, k, adjacLength[k]), k);
        }
    }
}

// Moves v to the other side, the index told.
void move(std::vector<std::int32_t> &set, std::int64_t v) {
    if (set[(size_t)v] == 1) {
        count_move_to_S(v);
        shift_neighbours_to_S(v);
        set[(size_t)v] = 0;
    } else {
        count_move_to_VS(v);
        shift_neighbours_to_VS(v);
        set[(size_t)v] = 1;
    }
    reclassify_around(set.data(), v);
}

TEST(ClassIndexTest, AnswersAsThePlainScanAfterEveryMove) {
    std::mt19937 gen(13);
    struct Case {
        const char *name;
        Adjacency graph;
        std::int64_t bitmaps; // most classes kept as bitmaps, -1: as the pool allows
    } cases[] = {
        // classes of more than 64 members: bitmaps, and trees again as they shrink
        {"grid 30x40", build_grid(30, 40), -1},
        {"grid 30x40, one bitmap", build_grid(30, 40), 1},
        // isolated vertices, many classes, sides of one vertex
        {"random 60", build_bernoulli(60, 0.08, gen), -1},
        {"random 300", build_bernoulli(300, 0.03, gen), -1},
    };
    auto list = std::make_unique<TieList<std::int64_t>>();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        use_graph(c.graph);
        allocate_class_index();
        if (c.bitmaps >= 0) {
            limit_class_bitmaps(c.bitmaps);
        }
        std::vector<std::int32_t> set(c.graph.size());
        for (std::int32_t &side : set) {
            side = (std::int32_t)(gen() % 2);
        }
        set[0] = 0;
        set[1] = 1;
        use_bipartition(set);
        build_class_index(set.data());
        long long improving = 0;
        long long bitmaps_seen = 0;
        for (int m = 0; m < 1500 && !testing::Test::HasFatalFailure(); m++) {
            ASSERT_TRUE(is_class_index_consistent(set.data())) << "move " << m;
            bitmaps_seen += count_bitmap_classes() > 0 ? 1 : 0;
            if (c.bitmaps >= 0) {
                ASSERT_LE(count_bitmap_classes(), c.bitmaps);
            }
            const std::int64_t sol = objective_value(cG, volumeS, volumeVS);
            plain_add_scan(set.data(), *list);
            const AddPass pass = evaluate_add_pass(sol);
            if (list->count == 0 || list->best >= sol) {
                ASSERT_EQ(pass.count, 0);
            } else {
                improving++;
                ASSERT_EQ(pass.best, list->best);
                ASSERT_EQ(pass.count, list->count);
                for (std::int32_t i = 0; i < pass.count; i++) {
                    ASSERT_EQ(select_tied_vertex(i), list->entries[i]) << "index " << i;
                }
            }
            // mostly a best move (states near local optima, many ties), sometimes any allowed one
            std::int64_t v = -1;
            if (gen() % 4 != 0 && list->count > 0) {
                v = list->entries[gen() % list->count];
            }
            for (int tries = 0; v < 0 && tries < 100; tries++) {
                const std::int64_t k = (std::int64_t)(gen() % c.graph.size());
                v = move_keeps_sides(set.data(), k, adjacLength[k]) ? k : -1;
            }
            if (v >= 0) {
                move(set, v);
            }
        }
        EXPECT_GT(improving, 100);
        if (c.graph.size() >= 1200) {
            EXPECT_GT(bitmaps_seen, 0);
        }
        free_class_index();
    }
}

// A tie between a tree class and a bitmap class whose size is one of the drawn indices: the
// selection may only ask a class for a rank below its size (a bitmap has nothing to answer past
// its last member). Hub 0 (in S) and hub 1 (in VS), joined, each with 101 leaves on its own side
// (not kept); hub 1 has 100 leaves in S (one class, a bitmap) and hub 0 has 10 leaves in VS (one
// class, a tree), interleaved in vertex order. The volumes are equal, so moving any of the 110
// leaves gives the same improving value; no hub move improves.
TEST(ClassIndexTest, SelectsAcrossTiedTreeAndBitmapClasses) {
    constexpr std::int64_t CROSS_LEAVES = 110;
    constexpr std::int64_t OWN_LEAVES = 101;
    std::vector<std::pair<std::int64_t, std::int64_t>> edges = {{0, 1}};
    std::vector<std::int32_t> set = {0, 1};
    for (std::int64_t i = 0; i < CROSS_LEAVES; i++) {
        const bool of_hub_0 = i % 11 == 5; // 10 of them
        edges.push_back({of_hub_0 ? 0 : 1, 2 + i});
        set.push_back(of_hub_0 ? 1 : 0);
    }
    for (std::int32_t side = 0; side < 2; side++) {
        for (std::int64_t i = 0; i < OWN_LEAVES; i++) {
            edges.push_back({side, (std::int64_t)set.size()});
            set.push_back(side);
        }
    }
    const Adjacency graph = build_from_edges((std::int64_t)set.size(), edges);
    use_graph(graph);
    allocate_class_index();
    use_bipartition(set);
    build_class_index(set.data());
    ASSERT_TRUE(is_class_index_consistent(set.data()));
    ASSERT_EQ(count_bitmap_classes(), 1);

    auto list = std::make_unique<TieList<std::int64_t>>();
    plain_add_scan(set.data(), *list);
    const std::int64_t sol = objective_value(cG, volumeS, volumeVS);
    ASSERT_LT(list->best, sol);
    ASSERT_EQ(list->count, CROSS_LEAVES);
    const AddPass pass = evaluate_add_pass(sol);
    ASSERT_EQ(count_tied_classes(), 2);
    ASSERT_EQ(pass.best, list->best);
    ASSERT_EQ(pass.count, list->count);
    for (std::int32_t i = 0; i < pass.count; i++) {
        ASSERT_EQ(select_tied_vertex(i), list->entries[i]) << "index " << i;
    }
    free_class_index();
}

} // namespace

// The fixed-point objective and the exact pre-test that the tabu phase makes against it; the
// counter-level steps of the moves against a recount of the moved membership, on small random
// graphs with isolated vertices and sides of one vertex; the tie list's rule.
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "common/bipartition.h"
#include "common/defs.h"

#include "support/graph_factory.h"

// The reader's allocation step: these tests install their graphs without it.
void allocate_memory() {}

namespace {

TEST(Objective, DivisionComesFirst) {
    EXPECT_EQ(objective_value(41, 50, 60), 8199999999LL);
    EXPECT_EQ(objective_value(1, 3, 5), 3333333333LL);
    EXPECT_EQ(objective_value(3, 3, 9), MAX_INT);
    EXPECT_EQ(objective_value(0, 3, 9), 0);
}

// The pre-test of the tabu phase skips a candidate only when objective_value would put it above
// the best of its list; near the truncation (41 / 50 gives 8199999999 though its exact value is
// 8200000000) it must leave the candidate to objective_value.
TEST(CertainlyWorse, SkipsOnlyCandidatesAboveTheBest) {
    EXPECT_FALSE(certainly_worse(41, 50, 8199999999));
    EXPECT_TRUE(certainly_worse(41, 50, 8199999998));
    EXPECT_FALSE(certainly_worse(1, 3, 3333333333));
    EXPECT_FALSE(certainly_worse(1, 3, 3333333332)); // exact value 3333333333.33: 1.33 above
    EXPECT_TRUE(certainly_worse(1, 3, 3333333331));
    EXPECT_FALSE(certainly_worse(7, 7, MAX_INT)); // the empty list's best admits everything
    // exactly two units above the best is certainly worse, one unit is not
    EXPECT_TRUE(certainly_worse(1, 2, 4999999998));
    EXPECT_FALSE(certainly_worse(1, 2, 4999999999));
    // at the volume limit both products still fit in 64 bits
    const std::int64_t half = CERTAIN_VOLUME_LIMIT / 2;
    EXPECT_FALSE(certainly_worse(half, half, MAX_INT));
    EXPECT_TRUE(certainly_worse(half, half, MAX_INT - 2));
    std::mt19937_64 engine(11);
    long long skipped = 0;
    for (int k = 0; k < 2000000; k++) {
        // smaller volumes up to 2^29, down to tiny ones (the limit allows up to half of
        // CERTAIN_VOLUME_LIMIT)
        const std::int64_t range = (std::int64_t)1 << (engine() % 30);
        const std::int64_t smaller = 1 + (std::int64_t)(engine() % (std::uint64_t)range);
        const std::int64_t cut = (std::int64_t)(engine() % (std::uint64_t)(smaller + 1));
        const std::int64_t larger = smaller + (std::int64_t)(engine() % 1000);
        const std::int64_t value = objective_value(cut, smaller, larger);
        const std::int64_t best = value + (std::int64_t)(engine() % 7) - 4;
        if (certainly_worse(cut, smaller, best)) {
            skipped++;
            ASSERT_GT(value, best) << cut << " / " << smaller;
        }
    }
    EXPECT_GT(skipped, 100000);
}

// The graph of the primitives' tests, installed as the loaded graph (the reader's variables),
// with a membership and neighbour counts of its own.
class Primitives : public ::testing::Test {
  protected:
    void install(const Adjacency &adj) {
        adj_ = adj;
        lists_.clear();
        degrees_.clear();
        for (auto &list : adj_) {
            lists_.push_back(list.empty() ? nullptr : list.data());
            degrees_.push_back((std::int64_t)list.size());
        }
        nbNodes = (std::int64_t)adj_.size();
        adjacLength = degrees_.data();
        adjacTable = lists_.data();
        toS_.assign(adj_.size(), 0);
        toVS_.assign(adj_.size(), 0);
        degvtoS = toS_.data();
        degvtoVS = toVS_.data();
    }
    void TearDown() override {
        nbNodes = 0;
        adjacLength = nullptr;
        adjacTable = nullptr;
        degvtoS = degvtoVS = nullptr;
    }
    // The counters and neighbour counts of set, by the full recounts.
    static void rebuild(const std::vector<std::int32_t> &set) {
        count_sides(set.data());
        recount_neighbour_sides(set.data());
    }
    // The counters and neighbour counts as they stand.
    struct Counters {
        std::int64_t volume[2];
        std::int64_t size[2];
        std::int64_t cut;
        std::vector<std::int64_t> toS;
        std::vector<std::int64_t> toVS;
        bool operator==(const Counters &o) const {
            return volume[0] == o.volume[0] && volume[1] == o.volume[1] && size[0] == o.size[0] &&
                   size[1] == o.size[1] && cut == o.cut && toS == o.toS && toVS == o.toVS;
        }
    };
    Counters counters() const {
        return {{volumeS, volumeVS}, {sizeS, sizeVS}, cG, toS_, toVS_};
    }
    // The memberships of the test on the installed graph: random ones, and the edge cases of the
    // side checks (one vertex alone on a side, alone with the isolated vertices).
    std::vector<std::vector<std::int32_t>> memberships(std::mt19937_64 &gen) const {
        std::vector<std::vector<std::int32_t>> sets;
        const std::int64_t n = nbNodes;
        for (int k = 0; k < 6; k++) {
            std::vector<std::int32_t> set((size_t)n);
            for (auto &side : set) {
                side = (std::int32_t)(gen() % 2);
            }
            set[0] = 0;
            set[1] = 1;
            sets.push_back(set);
        }
        for (int side = 0; side < 2; side++) {
            for (std::int64_t v = 0; v < n; v++) {
                std::vector<std::int32_t> alone((size_t)n, 1 - side);
                alone[(size_t)v] = side;
                sets.push_back(alone);
                for (std::int64_t u = 0; u < n; u++) {
                    if (adjacLength[u] == 0) {
                        alone[(size_t)u] = side;
                    }
                }
                sets.push_back(alone);
            }
        }
        return sets;
    }
    Adjacency adj_;
    std::vector<std::int64_t *> lists_;
    std::vector<std::int64_t> degrees_;
    std::vector<std::int64_t> toS_;
    std::vector<std::int64_t> toVS_;
};

// Every single move and every exchange of a cut edge of small random graphs: the counters of
// the primitives, the side check and the objectives are those of a recount of the moved
// membership, and the incremental updates leave what a rebuild of it gives.
TEST_F(Primitives, MovesAndExchangesEqualARecountOfTheMovedMembership) {
    std::mt19937_64 gen(2024);
    long long kept = 0;
    long long refused = 0;
    long long exchanges = 0;
    for (int g = 0; g < 60; g++) {
        install(build_random_small(gen));
        for (const std::vector<std::int32_t> &set : memberships(gen)) {
            for (std::int64_t v = 0; v < nbNodes; v++) {
                SCOPED_TRACE("graph " + std::to_string(g) + ", vertex " + std::to_string(v));
                rebuild(set);
                std::vector<std::int32_t> moved = set;
                moved[(size_t)v] = 1 - set[(size_t)v];
                const PartitionCounts after = count_partition(moved.data());
                const MoveCounts c = move_counts(set.data(), v, adjacLength[v]);
                ASSERT_EQ(c.cut, after.cut);
                ASSERT_EQ(c.volumeS, after.volume[0]);
                ASSERT_EQ(c.volumeVS, after.volume[1]);
                const bool keeps = after.size[0] > 0 && after.size[1] > 0 && after.volume[0] > 0 &&
                                   after.volume[1] > 0;
                ASSERT_EQ(move_keeps_sides(set.data(), v, adjacLength[v]), keeps);
                (keeps ? kept : refused)++;
                if (keeps) {
                    ASSERT_EQ(eval_move(set.data(), v, adjacLength[v]),
                              objective_value(after.cut, after.volume[0], after.volume[1]));
                }
                if (set[(size_t)v] == 1) {
                    count_move_to_S(v);
                    shift_neighbours_to_S(v);
                } else {
                    count_move_to_VS(v);
                    shift_neighbours_to_VS(v);
                }
                const Counters incremental = counters();
                rebuild(moved);
                ASSERT_TRUE(incremental == counters()) << "after the move";
            }
            for (std::int64_t a = 0; a < nbNodes; a++) {
                for (std::int64_t b : adj_[(size_t)a]) {
                    if (set[(size_t)a] != 0 || set[(size_t)b] != 1) {
                        continue;
                    }
                    SCOPED_TRACE("graph " + std::to_string(g) + ", exchange " + std::to_string(a) +
                                 " " + std::to_string(b));
                    exchanges++;
                    rebuild(set);
                    std::vector<std::int32_t> moved = set;
                    moved[(size_t)a] = 1;
                    moved[(size_t)b] = 0;
                    const PartitionCounts after = count_partition(moved.data());
                    ASSERT_EQ(swap_cut(a, b), after.cut);
                    ASSERT_EQ(eval_swap(a, b),
                              objective_value(after.cut, after.volume[0], after.volume[1]));
                    count_swap(a, b);
                    shift_neighbours_to_VS(a);
                    shift_neighbours_to_S(b);
                    const Counters incremental = counters();
                    rebuild(moved);
                    ASSERT_TRUE(incremental == counters()) << "after the exchange";
                }
            }
        }
    }
    EXPECT_GT(kept, 1000);
    EXPECT_GT(refused, 100);
    EXPECT_GT(exchanges, 1000);
}

// count_partition on a figure drawn by hand: the two triangles joined by one edge.
TEST_F(Primitives, CountPartitionCountsSidesVolumesAndEachCutEdgeOnce) {
    install(build_from_edges(6, {{0, 1}, {0, 2}, {1, 2}, {2, 3}, {3, 4}, {3, 5}, {4, 5}}));
    struct Case {
        std::vector<std::int32_t> set;
        PartitionCounts expected;
    };
    const Case cases[] = {
        {{0, 0, 0, 1, 1, 1}, {{3, 3}, {7, 7}, 1}},
        {{0, 0, 1, 1, 1, 1}, {{2, 4}, {4, 10}, 2}},
        {{1, 1, 1, 1, 1, 0}, {{1, 5}, {2, 12}, 2}},
        {{0, 1, 0, 1, 0, 1}, {{3, 3}, {7, 7}, 5}},
    };
    for (const Case &c : cases) {
        const PartitionCounts got = count_partition(c.set.data());
        EXPECT_EQ(got.size[0], c.expected.size[0]);
        EXPECT_EQ(got.size[1], c.expected.size[1]);
        EXPECT_EQ(got.volume[0], c.expected.volume[0]);
        EXPECT_EQ(got.volume[1], c.expected.volume[1]);
        EXPECT_EQ(got.cut, c.expected.cut);
    }
}

// A strictly better value restarts the list, an equal one is appended while fewer than 10000
// are held, a worse one is dropped; a reset empties it.
TEST(TieList, KeepsTheFirstTiesOfTheBestValueInOfferOrder) {
    struct Case {
        const char *name;
        std::vector<std::int64_t> values; // offered with entries 0, 1, 2, ...
        std::int64_t best;
        std::vector<int> entries;
    };
    const Case cases[] = {
        {"nothing offered", {}, MAX_INT, {}},
        {"one value", {5}, 5, {0}},
        {"a better value restarts", {5, 5, 3}, 3, {2}},
        {"equal values in order", {5, 3, 3, 7, 3}, 3, {1, 2, 4}},
        {"worse values dropped", {3, 4, 5}, 3, {0}},
        {"a value of MAX_INT is not better than the empty list", {MAX_INT}, MAX_INT, {0}},
        {"zero", {1, 0, 0}, 0, {1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        static TieList<int> list;
        list.reset();
        for (size_t k = 0; k < c.values.size(); k++) {
            list.offer(c.values[k], (int)k);
        }
        EXPECT_EQ(list.best, c.best);
        EXPECT_EQ(std::vector<int>(list.entries, list.entries + list.count), c.entries);
    }
    static TieList<int> full;
    full.offer(9, -1);
    full.offer(8, -1);
    for (int k = 0; k < 10005; k++) {
        full.offer(7, k);
    }
    ASSERT_EQ(full.count, 10000);
    EXPECT_EQ(full.entries[0], 0);
    EXPECT_EQ(full.entries[9999], 9999);
    full.offer(6, 42);
    EXPECT_EQ(full.count, 1);
    EXPECT_EQ(full.entries[0], 42);
    full.reset();
    EXPECT_EQ(full.count, 0);
    EXPECT_EQ(full.best, MAX_INT);
}

} // namespace

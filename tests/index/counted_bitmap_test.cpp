// The counted bitmaps against sorted references, on vertex counts that give one, two and three
// levels of counts: disjoint members spread over the bitmaps of a pool under random insertions
// and removals, each bitmap's counts, selections and ranks checked, and the selection over the
// union of several bitmaps; then the return of each bitmap to the pool, members in order.
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

#include "common/graph.h"

#include "index/counted_bitmap.h"

namespace {

// Checks bitmap d against ref at every rank (sampled on large references) and at sampled
// vertex numbers, both ends included.
void expect_bitmap_is(std::int32_t d, const std::set<std::int64_t> &ref, std::mt19937 &gen) {
    std::int64_t members = 0;
    const auto in_ref = [&ref](std::int64_t v) { return ref.count(v) == 1; };
    ASSERT_TRUE(check_counted_bitmap(d, in_ref, members));
    ASSERT_EQ(members, (std::int64_t)ref.size());
    const std::vector<std::int64_t> sorted(ref.begin(), ref.end());
    const std::int64_t size = (std::int64_t)sorted.size();
    for (std::int64_t k = 0; k < (size <= 200 ? size : 200); k++) {
        const std::int64_t rank = size <= 200 ? k : (std::int64_t)(gen() % size);
        ASSERT_EQ(select_bitmap_member(d, rank), sorted[(size_t)rank]) << "rank " << rank;
    }
    for (int k = 0; k < 200; k++) {
        const std::int64_t v = k == 0 ? 0 : k == 1 ? nbNodes - 1 : (std::int64_t)(gen() % nbNodes);
        const std::int64_t up_to =
            std::upper_bound(sorted.begin(), sorted.end(), v) - sorted.begin();
        ASSERT_EQ(count_bitmap_members_up_to(d, v), up_to) << "up to " << v;
    }
}

TEST(CountedBitmapTest, RandomUpdatesKeepCountsSelectionsAndRanks) {
    std::mt19937 gen(3);
    struct Case {
        std::int64_t n;
        int levels;
        int steps;
    } cases[] = {{100, 1, 3000}, {10000, 2, 40000}, {300000, 3, 60000}};
    for (const Case &c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        nbNodes = c.n;
        const int pool = 3;
        allocate_counted_bitmaps(pool);
        ASSERT_EQ(bitmapCountLevels, c.levels);
        std::int32_t d[pool];
        for (int k = 0; k < pool; k++) {
            ASSERT_TRUE(has_free_bitmap());
            d[k] = take_counted_bitmap();
        }
        EXPECT_FALSE(has_free_bitmap());
        EXPECT_EQ(count_bitmaps_in_use(), pool);
        std::vector<std::set<std::int64_t>> refs(pool);
        std::vector<int> owner((size_t)c.n, -1);
        // members crowd the first 1000 vertices, so that whole words and entries fill up, and
        // spread thinly over the rest
        for (int step = 1; step <= c.steps; step++) {
            const std::int64_t v = gen() % 2 == 0
                                       ? (std::int64_t)(gen() % std::min<std::int64_t>(c.n, 1000))
                                       : (std::int64_t)(gen() % c.n);
            const int k = owner[(size_t)v];
            if (k < 0) {
                const int to = (int)(gen() % pool);
                insert_bitmap_member(d[to], v);
                refs[to].insert(v);
                owner[(size_t)v] = to;
            } else {
                erase_bitmap_member(d[k], v);
                refs[k].erase(v);
                owner[(size_t)v] = -1;
            }
            if (step % (c.steps / 10) != 0) {
                continue;
            }
            for (int k2 = 0; k2 < pool; k2++) {
                expect_bitmap_is(d[k2], refs[k2], gen);
            }
            // the union of all three, and of the first and the last
            for (const std::vector<int> &which :
                 {std::vector<int>{0, 1, 2}, std::vector<int>{0, 2}}) {
                std::vector<std::int32_t> chosen;
                std::vector<std::int64_t> merged;
                for (int k2 : which) {
                    chosen.push_back(d[k2]);
                    merged.insert(merged.end(), refs[k2].begin(), refs[k2].end());
                }
                std::sort(merged.begin(), merged.end());
                for (int t = 0; t < 100 && !merged.empty(); t++) {
                    const std::int64_t rank = t == 0   ? 0
                                              : t == 1 ? (std::int64_t)merged.size() - 1
                                                       : (std::int64_t)(gen() % merged.size());
                    ASSERT_EQ(select_union_member(chosen.data(), (std::int64_t)chosen.size(), rank),
                              merged[(size_t)rank])
                        << "rank " << rank << " of " << which.size() << " bitmaps";
                }
            }
            if (testing::Test::HasFatalFailure()) {
                free_counted_bitmaps();
                return;
            }
        }
        // back to the pool: the members in increasing order, the bitmap empty for its next use
        std::vector<std::int32_t> out((size_t)c.n);
        for (int k = 0; k < pool; k++) {
            const std::int64_t length = free_counted_bitmap(d[k], out.data());
            EXPECT_EQ(std::vector<std::int64_t>(out.begin(), out.begin() + length),
                      std::vector<std::int64_t>(refs[k].begin(), refs[k].end()));
        }
        EXPECT_EQ(count_bitmaps_in_use(), 0);
        for (int k = 0; k < pool; k++) {
            const std::int32_t again = take_counted_bitmap();
            std::int64_t members = 0;
            EXPECT_TRUE(check_counted_bitmap(
                again, [](std::int64_t) { return false; }, members));
            EXPECT_EQ(members, 0);
        }
        free_counted_bitmaps();
    }
}

TEST(CountedBitmapTest, ALimitHoldsBackTheRestOfThePool) {
    nbNodes = 1000;
    allocate_counted_bitmaps(4);
    limit_bitmaps_in_use(1);
    ASSERT_TRUE(has_free_bitmap());
    const std::int32_t d = take_counted_bitmap();
    EXPECT_FALSE(has_free_bitmap());
    std::int32_t out[1];
    free_counted_bitmap(d, out);
    EXPECT_TRUE(has_free_bitmap());
    free_counted_bitmaps();
    // the limit ends with the pool
    allocate_counted_bitmaps(2);
    take_counted_bitmap();
    EXPECT_TRUE(has_free_bitmap());
    free_counted_bitmaps();
}

} // namespace

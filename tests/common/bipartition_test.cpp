// The fixed-point objective and the exact pre-test that the tabu phase makes against it.
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

#include "common/bipartition.h"
#include "common/defs.h"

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

} // namespace

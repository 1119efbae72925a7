// Experiment statistics and the improvement figure.
#include <cmath>
#include <gtest/gtest.h>

#include "common/defs.h"
#include "common/statistics.h"

namespace {

TEST(Statistics, SummaryOfTheRunRecords) {
    // The lowest value, 1000000000, appears twice and not first, so the best has to be searched
    // for and its ties counted.
    const std::int64_t sols[4] = {3000000000LL, 1000000000LL, 1000000000LL, 2000000000LL};
    const double times[4] = {1.0, 2.0, 3.0, 6.0};
    ExperimentStatistics s = compute_statistics(sols, times, 4);
    EXPECT_EQ(s.bestSol, 1000000000LL);
    EXPECT_EQ(s.worstSol, 3000000000LL);
    EXPECT_EQ(s.successCount, 2); // every run equal to the best counts
    EXPECT_DOUBLE_EQ(s.avgSol, 1750000000.0);
    // Hit times average over all four runs, 12 / 4 = 3.0; the two best runs alone would give 2.5.
    EXPECT_DOUBLE_EQ(s.avgTime, 3.0);
    // population deviation: divisor 4, not 3
    EXPECT_DOUBLE_EQ(s.sd,
                     std::sqrt((1.25e9 * 1.25e9 + 2 * 0.75e9 * 0.75e9 + 0.25e9 * 0.25e9) / 4));

    // With a single run the deviation is exactly 0, since the divisor is 1; dividing by runs - 1
    // would be 0 / 0.
    const std::int64_t one[1] = {MAX_INT};
    const double one_time[1] = {0.5};
    s = compute_statistics(one, one_time, 1);
    EXPECT_EQ(s.bestSol, MAX_INT);
    EXPECT_EQ(s.worstSol, MAX_INT);
    EXPECT_EQ(s.successCount, 1);
    EXPECT_EQ(s.sd, 0.0);
}

TEST(Statistics, ImprovementOverTheMetisPartition) {
    // The gain is relative to the first argument: (4000000000 - 3000000000) / 4000000000 = 0.25.
    EXPECT_EQ(improvement_over(4000000000LL, 4000000000LL), 0.0);
    EXPECT_EQ(improvement_over(4000000000LL, 0), 1.0);
    EXPECT_DOUBLE_EQ(improvement_over(4000000000LL, 3000000000LL), 0.25);
    EXPECT_EQ(improvement_over(0, 0), 0.0); // 0 / 0 is reported as no improvement
}

} // namespace

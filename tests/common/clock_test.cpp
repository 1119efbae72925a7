// The run clock and the draws: elapsed times truncated to microseconds; the program's generator
// against the C library's rand(), the same values after the same seeding (each seed after draws
// of the one before) and the same state when nothing seeded either. The long comparison is
// random_long_test.
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

#include "common/clock.h"
#include "common/random_compare.h"

namespace {

// Taken before main, when nothing can have seeded either generator yet: the first index at which
// the two unseeded sequences differ, or -1.
const long long unseededDifference = [] {
    for (long long k = 0; k < 1000000; k++) {
        if (random_draw() != rand()) {
            return k;
        }
    }
    return -1LL;
}();

TEST(RandomDraw, UnseededSequenceIsTheCLibrarys) {
    EXPECT_EQ(unseededDifference, -1);
}

// 0 is taken as 1; 2^31 and above are negative as signed 32-bit seeds, whose first seeding step
// divides a negative value; the clock-like seeds are what the drivers pass today.
TEST(RandomDraw, SeededSequenceIsTheCLibrarys) {
    const unsigned int seeds[] = {0u,          1u,          2u,          2147483647u, 2147483648u,
                                  4294967295u, 1700000000u, 1766380000u, 1766389999u};
    for (unsigned int s : seeds) {
        EXPECT_EQ(first_difference(s, 1000000), -1) << "seed " << s;
    }
}

int fixed_clock(clockid_t, timespec *ts) {
    static const timespec readings[] = {{12, 100000000}, {10, 999}, {10, 1999}};
    static int next = 0;
    *ts = readings[next++ % 3];
    return 0;
}

TEST(RunClock, ElapsedTimeIsTruncatedToMicroseconds) {
    runClockReader = fixed_clock;
    EXPECT_DOUBLE_EQ(diff_time({10, 900000000}), 1.2);
    EXPECT_EQ(diff_time({10, 0}), 0.0);
    EXPECT_DOUBLE_EQ(diff_time({10, 0}), 0.000001);
    runClockReader = clock_gettime;
}

} // namespace

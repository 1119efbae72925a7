// The run clock and the draws: elapsed times truncated to microseconds; the program's generator
// against the C library's rand(), the same values after the same seeding (each seed after draws
// of the one before) and the same state when nothing seeded either. The long comparison is
// random_long_test.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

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

// rand_double and rand_index are one draw each, computed as the C library's rand() would give
// them: divided by 2147483647.0 (so the largest draw gives 1.0), and widened before the modulo
// for ranges past 32 bits.
TEST(RandomDraw, DoublesAndIndicesAreOneDrawOfTheCLibrarysSequence) {
    const unsigned int seeds[] = {1u, 2147483648u, 1766389999u};
    const long long ranges[] = {1, 2, 7, 1000, 2147483647LL, 2147483648LL, 10000000000LL};
    for (unsigned int s : seeds) {
        srand(s);
        seed_random(s);
        for (int k = 0; k < 20000; k++) {
            const long long range = ranges[k % 7];
            if (k % 2 == 0) {
                ASSERT_EQ(rand_double(), (double)rand() / 2147483647.0) << "seed " << s;
            } else {
                ASSERT_EQ(rand_index(range), (long long)rand() % range) << "seed " << s;
            }
        }
    }
    // the largest draw gives exactly 1
    RandomState top = {};
    top.ring[3] = 0xfffffffeu;
    top.next = 34;
    randomState = top;
    EXPECT_EQ(rand_double(), 1.0);
}

// time_is_up: strictly more than runTime seconds, counted in whole microseconds, one reading per
// call.
TEST(RunClock, TimeIsUpOnlyPastTheLimit) {
    struct Case {
        timespec reading;
        bool up;
    };
    const Case cases[] = {
        {{101, 999999999}, false}, {{102, 0}, false}, {{102, 999}, false},
        {{102, 1000}, true},       {{103, 0}, true},  {{100, 500000000}, false},
    };
    static timespec next;
    static int readings;
    runClockReader = [](clockid_t, timespec *ts) {
        *ts = next;
        readings++;
        return 0;
    };
    startTime = {100, 0};
    runTime = 2;
    for (const Case &c : cases) {
        next = c.reading;
        readings = 0;
        EXPECT_EQ(time_is_up(), c.up) << c.reading.tv_sec << "." << c.reading.tv_nsec;
        EXPECT_EQ(readings, 1);
        EXPECT_EQ(endTime.tv_sec, c.reading.tv_sec);
        EXPECT_EQ(endTime.tv_nsec, c.reading.tv_nsec);
    }
    runClockReader = clock_gettime;
    runTime = 0;
    startTime = {0, 0};
}

// The borrow from the seconds, at each side of it.
TEST(RunClock, ElapsedSecondsBorrowAcrossTheSecond) {
    struct Case {
        timespec start;
        timespec end;
        double seconds;
    };
    const Case cases[] = {
        {{10, 500}, {12, 499}, 1.999999}, {{10, 500}, {12, 500}, 2.0},
        {{10, 500}, {12, 1499}, 2.0},     {{10, 500}, {12, 1500}, 2.000001},
        {{10, 999999999}, {11, 0}, 0.0},  {{10, 0}, {10, 999999999}, 0.999999},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(elapsed_seconds(c.start, c.end), c.seconds)
            << c.start.tv_sec << "." << c.start.tv_nsec << " to " << c.end.tv_sec << "."
            << c.end.tv_nsec;
    }
}

// The remainder by a reciprocal gives rand_index's index for every range: the smallest, powers
// of two and their neighbours, around 2^31 (above which every draw is its own index) and random
// ones, each over many draws of the same sequence.
TEST(RandomDraw, IndexInARangeIsRandIndex) {
    std::vector<std::int64_t> ranges = {
        1,     2,        3,          7,          1000,         65535,        65536,
        65537, 10004568, 2147483646, 2147483647, 2147483648LL, 2147483649LL, 1LL << 40};
    std::mt19937_64 gen(15);
    for (int k = 0; k < 40; k++) {
        ranges.push_back(1 + (std::int64_t)(gen() % 2147483648ULL));
        ranges.push_back(1 + (std::int64_t)(gen() % 100000));
    }
    for (const std::int64_t range : ranges) {
        SCOPED_TRACE("range " + std::to_string(range));
        const IndexRange in = index_range(range);
        seed_random((unsigned)range);
        const RandomState start = randomState;
        std::vector<std::int64_t> expected;
        for (int d = 0; d < 20000; d++) {
            expected.push_back(rand_index(range));
        }
        randomState = start;
        for (int d = 0; d < 20000; d++) {
            ASSERT_EQ(rand_index_in(in), expected[(size_t)d]) << "draw " << d;
        }
    }
}

TEST(RunClock, ElapsedTimeIsTruncatedToMicroseconds) {
    runClockReader = fixed_clock;
    EXPECT_DOUBLE_EQ(diff_time({10, 900000000}), 1.2);
    EXPECT_EQ(diff_time({10, 0}), 0.0);
    EXPECT_DOUBLE_EQ(diff_time({10, 0}), 0.000001);
    runClockReader = clock_gettime;
}

} // namespace

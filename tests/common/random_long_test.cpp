// The program's generator against the C library's rand() over 10^8 values for two seeds, a
// positive and a negative one as signed 32-bit values; labelled slow.
#include <gtest/gtest.h>

#include "common/random_compare.h"

namespace {

TEST(RandomDrawLong, HundredMillionValuesAreTheCLibrarys) {
    EXPECT_EQ(first_difference(1766380000u, 100000000), -1);
    EXPECT_EQ(first_difference(2147483648u, 100000000), -1);
}

} // namespace

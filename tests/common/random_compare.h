// Comparison of random_draw with the C library's rand(). Only the generator's tests call rand
// and srand: here and in clock_test's check of the unseeded state.
#pragma once

#include <cstdlib>

#include "common/clock.h"

// Seeds both generators with seed_value and draws count values from each; returns the index of
// the first pair that differs, or -1.
inline long long first_difference(unsigned int seed_value, long long count) {
    srand(seed_value);
    seed_random(seed_value);
    for (long long k = 0; k < count; k++) {
        if (random_draw() != rand()) {
            return k;
        }
    }
    return -1;
}

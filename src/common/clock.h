// Run clock and random draws, identical in the three programs. Every time test of a run reads
// the clock through diff_time, and every random decision is a random_draw, directly or through
// rand_double and rand_index: a run is reproduced by its seed and its clock readings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <ctime>

extern timespec startTime;   // start of the current run, taken by the run function
extern timespec endTime;     // the reading taken by the latest diff_time call
extern std::int32_t runTime; // time limit of one run in whole seconds
extern double globalTime;    // seconds from startTime to the latest improvement of the run's best
extern std::int64_t seed;    // seed of the current run

// Called wherever a run's best improves, right after globalBestSol and globalTime are set: adds
// the improvement to the trace when one is kept (--trace), from the values already there (no
// clock reading, no draw). Defined in record.cpp.
void trace_run_best();

// The clock reader behind every reading of the run clock; clock_gettime by default. Tests may
// replace it with a scripted clock to pin down where and how often the searches read it.
extern int (*runClockReader)(clockid_t, timespec *);

// Reads CLOCK_REALTIME into ts (the run function's startTime reading).
inline void read_run_clock(timespec *ts) {
    runClockReader(CLOCK_REALTIME, ts);
}

// Seconds elapsed since start, truncated to whole microseconds. Overwrites endTime.
double diff_time(timespec start);

// The one generator sequence of a run. Every random decision of the programs (and of the tests
// that replay them) is a random_draw, directly or through rand_double and rand_index; every
// seeding goes through seed_random. The sequence is that of the C library's rand/srand.
inline int random_draw() {
    return rand();
}

inline void seed_random(unsigned int value) {
    srand(value);
}

// Whether the run's time limit has passed: the test every search makes after a unit of work.
inline bool time_is_up() {
    return diff_time(startTime) > (double)runTime;
}

// A uniform draw in [0, 1]: one random_draw divided by 2147483647.0 (1.0 included).
inline double rand_double() {
    return (double)random_draw() / 2147483647.0;
}

// A uniform index in 0 .. range-1 for 64-bit ranges: one random_draw, widened before the modulo.
inline std::int64_t rand_index(std::int64_t range) {
    return (std::int64_t)random_draw() % range;
}

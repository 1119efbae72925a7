// Run clock and random draws, identical in the three programs. Every time test of a run reads
// the clock through diff_time, and every random decision is a random_draw, directly or through
// rand_double and rand_index: a run is reproduced by its seed and its clock readings.
#pragma once

#include <cstdint>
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

// The virtual run clock (--clock=virtual:NS): every reading returns the run's virtual time and
// then advances it by the step, whatever the clock id, so that a run's course depends on its
// seed and the step alone. Each run's virtual time starts at VIRTUAL_CLOCK_ORIGIN (in whole
// seconds, the origin of the tests' load-time clock), the reading at the run's start included.
constexpr std::int64_t VIRTUAL_CLOCK_ORIGIN = 1700000000;
constexpr std::int64_t VIRTUAL_CLOCK_MAX_STEP = 1000000000; // nanoseconds
// Makes the virtual clock with step_ns (1 .. VIRTUAL_CLOCK_MAX_STEP) the run clock's reader.
void use_virtual_clock(std::int64_t step_ns);
// Sets the virtual time back to VIRTUAL_CLOCK_ORIGIN: called before each run.
void restart_virtual_clock();

// Seconds elapsed since start, truncated to whole microseconds. Overwrites endTime.
double diff_time(timespec start);

// The seconds from start to end as diff_time counts them (whole microseconds), without a
// reading: diff_time(start) is elapsed_seconds(start, endTime) of the reading it takes.
double elapsed_seconds(timespec start, timespec end);

// The one generator sequence of a run. Every random decision of the programs (and of the tests
// that replay them) is a random_draw, directly or through rand_double and rand_index; every
// seeding goes through seed_random.
//
// The sequence is that of the C library's rand() after srand() on Linux (glibc's additive
// generator of degree 31, lag 3), kept in the program so that a draw is a few instructions
// inline instead of a locked library call. Terms: r[0] = the seed (0 taken as 1) as a signed
// 32-bit value, r[i] = 16807 * r[i-1] mod 2147483647 for i = 1 .. 30 (taken as the C library
// takes it, see seeded_random_state), r[31 .. 33] = r[0 .. 2], then r[i] = r[i-31] + r[i-3]
// mod 2^32; the k-th draw is r[344 + k] >> 1, in 0 .. 2147483647.
// Unseeded, the generator is in the state of seed 1, as the C library's is.
struct RandomState {
    std::uint32_t ring[32]; // r[i - 32 .. i - 1] of the next term r[i], r[j] at ring[j % 32]
    std::uint32_t next;     // i mod 2^32 (32 divides 2^32, so the ring index survives wrapping)
};

extern RandomState randomState;

inline int random_draw() {
    const std::uint32_t i = randomState.next;
    const std::uint32_t term = randomState.ring[(i - 31) & 31] + randomState.ring[(i - 3) & 31];
    randomState.ring[i & 31] = term;
    randomState.next = i + 1;
    return (int)(term >> 1);
}

// The state that srand(value) gives the C library's generator.
constexpr RandomState seeded_random_state(unsigned int value) {
    std::int32_t terms[34] = {};
    // the seed is held as a signed 32-bit value; 0 would make every term 0
    terms[0] = value == 0 ? 1 : (std::int32_t)value;
    for (int i = 1; i < 31; i++) {
        // 16807 * r mod (2^31 - 1) without overflow (Schrage), with C's truncating division,
        // which keeps a negative seed's first step exactly as the C library takes it
        const std::int32_t hi = terms[i - 1] / 127773;
        const std::int32_t lo = terms[i - 1] % 127773;
        std::int32_t word = 16807 * lo - 2836 * hi;
        if (word < 0) {
            word += 2147483647;
        }
        terms[i] = word;
    }
    for (int i = 31; i < 34; i++) {
        terms[i] = terms[i - 31];
    }
    RandomState state = {};
    for (int i = 2; i < 34; i++) {
        state.ring[i & 31] = (std::uint32_t)terms[i];
    }
    state.next = 34;
    // r[34 .. 343] are never drawn
    for (int k = 0; k < 310; k++) {
        const std::uint32_t i = state.next;
        state.ring[i & 31] = state.ring[(i - 31) & 31] + state.ring[(i - 3) & 31];
        state.next = i + 1;
    }
    return state;
}

inline void seed_random(unsigned int value) {
    randomState = seeded_random_state(value);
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

// rand_index for many draws in one range: the modulo by a reciprocal computed once (Lemire's
// remainder by multiplication, exact for a 32-bit dividend and divisor). The same draw and the
// same index as rand_index(range).
struct IndexRange {
    std::uint64_t range;   // at least 1
    std::uint64_t inverse; // 2^64 / range rounded up, when range <= 2^31
};

inline IndexRange index_range(std::int64_t range) {
    const std::uint64_t r = (std::uint64_t)range;
    return {r, r <= (std::uint64_t)1 << 31 ? UINT64_MAX / r + 1 : 0};
}

inline std::int64_t rand_index_in(const IndexRange &range) {
    const std::uint64_t draw = (std::uint64_t)random_draw();
    if (range.range > (std::uint64_t)1 << 31) {
        return (std::int64_t)draw; // every draw is below the range
    }
    // the high 64 bits of fraction * range, from two 32 x 32-bit products
    const std::uint64_t fraction = range.inverse * draw;
    const std::uint64_t high = (fraction >> 32) * range.range;
    const std::uint64_t low = (fraction & 0xffffffffU) * range.range;
    return (std::int64_t)((high + (low >> 32)) >> 32);
}

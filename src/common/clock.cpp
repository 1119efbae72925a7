/*
 * Holds the timing variables, the seed and the random state, and measures elapsed time through a
 * replaceable reader. diff_time calls runClockReader, which is clock_gettime until
 * use_virtual_clock installs a clock that advances by a fixed step per reading.
 */
#include "common/clock.h"

timespec startTime = {0, 0};
timespec endTime = {0, 0};
std::int32_t runTime = 0;
double globalTime = 0.0;
std::int64_t seed = 0;

constinit RandomState randomState = seeded_random_state(1);

int (*runClockReader)(clockid_t, timespec *) = clock_gettime;

namespace {

std::int64_t virtualNow = VIRTUAL_CLOCK_ORIGIN * 1000000000LL; // nanoseconds
std::int64_t virtualStep = 0;

int read_virtual_clock(clockid_t, timespec *ts) {
    ts->tv_sec = (time_t)(virtualNow / 1000000000LL);
    ts->tv_nsec = (long)(virtualNow % 1000000000LL);
    // Advancing after the reading makes the first one following a restart return the origin
    // itself.
    virtualNow += virtualStep;
    return 0;
}

} // namespace

void use_virtual_clock(std::int64_t step_ns) {
    virtualStep = step_ns;
    runClockReader = read_virtual_clock;
}

void restart_virtual_clock() {
    virtualNow = VIRTUAL_CLOCK_ORIGIN * 1000000000LL;
}

double diff_time(timespec start) {
    runClockReader(CLOCK_REALTIME, &endTime);
    return elapsed_seconds(start, endTime);
}

double elapsed_seconds(timespec start, timespec end) {
    std::int64_t seconds;
    std::int64_t nanoseconds;
    // Borrows a second when the nanoseconds would be negative: from 1.9 s to 3.1 s gives 1 s and
    // 200000000 ns.
    if ((std::int64_t)end.tv_nsec - (std::int64_t)start.tv_nsec < 0) {
        seconds = (std::int64_t)end.tv_sec - (std::int64_t)start.tv_sec - 1;
        nanoseconds = 1000000000 + (std::int64_t)end.tv_nsec - (std::int64_t)start.tv_nsec;
    } else {
        seconds = (std::int64_t)end.tv_sec - (std::int64_t)start.tv_sec;
        nanoseconds = (std::int64_t)end.tv_nsec - (std::int64_t)start.tv_nsec;
    }
    // The integer division drops what is below a microsecond.
    return (double)seconds + (double)(nanoseconds / 1000) / 1000000.0;
}

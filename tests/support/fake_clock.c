/* A load-time clock for replaying runs of the programs (loaded with LD_PRELOAD).
 *
 * clock_gettime returns the current virtual time and then advances it by a fixed step, whatever
 * the clock id; time returns the current whole virtual second without advancing. The virtual
 * origin is FAKE_CLOCK_START seconds (default 1700000000) and the step FAKE_CLOCK_STEP_NS
 * nanoseconds (default 1000000). When FAKE_CLOCK_COUNT_FILE names a file, the number of
 * clock_gettime calls is written there when the process ends normally, so a test can pin down
 * how often a run read its clock; FAKE_CLOCK_TIME_COUNT_FILE does the same for the calls of time.
 * Single-threaded by design, like the programs. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static int configured = 0;
static long long now_ns = 0;
static long long step_ns = 1000000;
static long long readings = 0;
static long long time_calls = 0;

static long long env_number(const char *name, long long fallback) {
    const char *text = getenv(name);
    if (text == NULL || *text == '\0') {
        return fallback;
    }
    return strtoll(text, NULL, 10);
}

static void configure(void) {
    if (!configured) {
        configured = 1;
        now_ns = env_number("FAKE_CLOCK_START", 1700000000LL) * 1000000000LL;
        step_ns = env_number("FAKE_CLOCK_STEP_NS", 1000000LL);
    }
}

int clock_gettime(clockid_t clock_id, struct timespec *ts) {
    (void)clock_id;
    configure();
    readings++;
    ts->tv_sec = (time_t)(now_ns / 1000000000LL);
    ts->tv_nsec = (long)(now_ns % 1000000000LL);
    now_ns += step_ns;
    return 0;
}

time_t time(time_t *out) {
    configure();
    time_calls++;
    time_t seconds = (time_t)(now_ns / 1000000000LL);
    if (out != NULL) {
        *out = seconds;
    }
    return seconds;
}

static void write_count(const char *variable, long long count) {
    const char *path = getenv(variable);
    if (path == NULL || *path == '\0') {
        return;
    }
    FILE *out = fopen(path, "w");
    if (out != NULL) {
        fprintf(out, "%lld\n", count);
        fclose(out);
    }
}

__attribute__((destructor)) static void write_reading_count(void) {
    write_count("FAKE_CLOCK_COUNT_FILE", readings);
    write_count("FAKE_CLOCK_TIME_COUNT_FILE", time_calls);
}

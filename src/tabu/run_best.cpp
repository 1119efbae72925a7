/*
 * Keeps the best solution of the run: a strict improvement is recorded whole, an equal or worse
 * offer raises w.
 */
#include "tabu/run_best.h"

#include "common/bipartition.h"
#include "common/clock.h"

#include "tabu/state.h"

std::int32_t w = 0;

void take_run_best() {
    globalBestSol = localBestSol;
    globalTime = diff_time(startTime);
    trace_run_best();
    copy_run_best_membership();
    w = 0;
}

void record_run_best() {
    if (localBestSol < globalBestSol) {
        take_run_best();
    } else {
        w += 1;
    }
}

/*
 * Drives one run of the search as rounds of tabu phase, offer to the run's best and perturbation
 * until the time limit. start_run has to come first, since it resets the bests, the vertex ages
 * and the clock that search_until_time_limit compares with runTime. Each round feeds the counter
 * w, moved by record_run_best, into the choice of perturbation, and the change in localBestSol
 * into its strength L.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/clock.h"
#include "common/experiment.h"
#include "common/graph.h"

#include "tabu/state.h"
#include "tabu/tabu.h"

std::int32_t L = 0;

void start_run() {
    w = 0;
    L = initial_strength();
    localBestSol = MAX_INT;
    globalBestSol = MAX_INT;
    clear_node_weights();
    // the start is written into setFlag whole, and may be recorded before setFlag is rebuilt
    note_setflag_rewritten();
    read_run_clock(&startTime);
}

Perturbation choose_perturbation(std::int32_t stagnation,
                                 std::int32_t threshold,
                                 double lower_bound,
                                 double (*draw)()) {
    // Stagnation is 0 right after an improvement or a reset by the loop, so from there a threshold
    // of 0 or less never reaches the division below.
    if (stagnation == 0) {
        return Perturbation::ESCAPING;
    }
    const double t = exp(-(double)stagnation / (double)threshold);
    // With threshold 1000 and lower bound 0.8, stagnation 100 gives p = 0.905 (the exponential);
    // 500 gives only 0.607, so p is 0.8.
    const double p = t - lower_bound > EPSILON ? t : lower_bound;
    const double k = draw();
    if (k - p < EPSILON) {
        const double l = draw();
        return l - 0.5 < EPSILON ? Perturbation::EXPLORING_ADD : Perturbation::EXPLORING_SWAP;
    }
    return Perturbation::ESCAPING;
}

std::int32_t next_strength(std::int32_t strength,
                           std::int64_t phase_best,
                           std::int64_t previous_best,
                           std::int32_t initial) {
    if (phase_best != previous_best) {
        return initial;
    }
    return strength < INT32_MAX ? strength + 1 : strength;
}

void search_until_time_limit(std::int64_t start_sol) {
    std::int64_t sol = start_sol;
    while (diff_time(startTime) < runTime) {
        cut_neighboring_tabu_search();
        record_run_best();
        if (w > T) {
            w = 0;
        }
        L = next_strength(L, localBestSol, sol, initial_strength());
        sol = localBestSol;
        switch (choose_perturbation(w, T, P0, rand_double)) {
        case Perturbation::ESCAPING:
            local_optimal_escaping(L);
            break;
        case Perturbation::EXPLORING_ADD:
            local_optimal_exploring_ADD(L);
            break;
        case Perturbation::EXPLORING_SWAP:
            local_optimal_exploring_SWAP(L);
            break;
        }
        clear_node_weights();
    }
}

// Tabu search engine of kelvane and morsund: the tabu phase over the boundary, the three
// perturbations and the adaptive outer loop. Every component starts and ends with the state
// describing setFlag and localBestSol holding its objective.
#pragma once

#include <cstdint>

#include "tabu/run_best.h"
#include "tabu/search_parameters.h"

// Outer-loop counter of the current run: the perturbation strength
extern std::int32_t L;

// Ends a tabu phase or an exploration once its journal has taken setFlag back to the component's
// best: puts the boundary into the increasing order of a rebuild (also when nothing was undone),
// verifies localBestSol against the counters (initialize's failure on a mismatch) and runs
// componentEndCheck when it is set. The state is then what initialize(setFlag, localBestSol)
// leaves, but for setVS, which stays stale; the ages are those the component's moves left.
void end_on_best();

// A debugging check run by end_on_best: null on every program path, set by tests. It may rebuild
// and verify the state; it must draw nothing, read no clock and move no vertex.
extern void (*componentEndCheck)();

// One tabu phase on setFlag; leaves the phase's best in setFlag and localBestSol and ends with
// end_on_best. Returns after D consecutive non-improving moves, when no vertex can move, or once
// diff_time(startTime) > runTime.
void cut_neighboring_tabu_search();

// Flips the oldest of L sampled vertices one after another, restarting from the oldest after
// each improvement, until L consecutive flips bring none; keeps the best, offers it to the run.
void local_optimal_exploring_ADD(const std::int32_t &strength);

// Sorts wei[l..r] into non-increasing order, applying the same permutation to nod. The order of
// equal entries is that of a partition sort on the first element with a moving hole (it decides
// which of equally old vertices flips first); the recursion depth stays logarithmic.
void quick_sort(std::int32_t *nod, std::int32_t *wei, std::int32_t l, std::int32_t r);

// Repeatedly applies the best exchange of the two ends of a cut edge, even a worsening one,
// until L consecutive passes bring no improvement; keeps the best, offers it to the run.
void local_optimal_exploring_SWAP(const std::int32_t &strength);

// Moves L random vertices on setFlag itself; localBestSol becomes the perturbed objective.
void local_optimal_escaping(const std::int32_t &strength);

// The perturbation that follows a tabu phase.
enum class Perturbation { ESCAPING, EXPLORING_ADD, EXPLORING_SWAP };

// The outer loop's choice of the perturbation from the stagnation counter stagnation (w): the
// random escaping when it is 0; otherwise a directed exploration when k - p < EPSILON, with
// p = exp(-w / T) if that exceeds P0 by more than EPSILON and P0 otherwise, and then ADD when
// l - 0.5 < EPSILON and SWAP otherwise. draw is the uniform draw (rand_double in a run): it is
// called for k only when w > 0 and for l only when k chose a directed exploration, so the run's
// later draws stay where they are.
Perturbation choose_perturbation(std::int32_t stagnation,
                                 std::int32_t threshold,
                                 double lower_bound,
                                 double (*draw)());

// The perturbation strength after a tabu phase: strength + 1 (saturated) when the phase's best
// equals previous_best (the previous phase's best; for the first phase the start's value),
// otherwise initial, better or worse alike.
std::int32_t next_strength(std::int32_t strength,
                           std::int64_t phase_best,
                           std::int64_t previous_best,
                           std::int32_t initial);

// Steps shared by the run functions of kelvane and morsund. start_run resets w, L, both bests
// and the ages, and reads the run clock into startTime. search_until_time_limit alternates tabu
// phases and perturbations while diff_time(startTime) < runTime; start_sol is the objective of
// the start, against which the first phase's best is compared for the strength update.
void start_run();
void search_until_time_limit(std::int64_t start_sol);

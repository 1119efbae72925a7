// The run's best of kelvane and morsund: globalBestSol, globalTime and globalsetFlag are written
// here alone, with the stagnation counter that every offer moves.
#pragma once

#include <cstdint>

extern std::int32_t w; // non-improving events since the run's best last improved

// The fixed way to offer localBestSol / setFlag to the run's best: on a strict improvement
// records globalBestSol, globalTime and globalsetFlag and sets w to 0; otherwise w += 1.
void record_run_best();

// The run's best becomes localBestSol / setFlag whatever it was (globalBestSol, globalTime,
// globalsetFlag, w = 0): the recording step of record_run_best, which alone writes these.
void take_run_best();

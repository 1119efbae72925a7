/*
 * Closes an exploration: orders the boundary, checks localBestSol, then runs an optional hook.
 */
#include "tabu/state.h"
#include "tabu/tabu.h"

void (*componentEndCheck)() = nullptr;

void end_on_best() {
    sort_boundary();
    verify_objective(localBestSol);
    if (componentEndCheck != nullptr) {
        componentEndCheck();
    }
}

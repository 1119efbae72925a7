// Greedy elite construction of kelvane's runs.
#pragma once

#include <cstdint>

// Puts one random vertex alone in S (one random_draw() draw), rebuilds the state for it (setVS in
// increasing order) and sets sol to MAX_INT: the single-vertex start is never a result.
void generate_initialize(std::int32_t *set, std::int64_t &sol);

// Ten randomised greedy constructions; the best intermediate bipartition becomes setFlag and
// localBestSol and is offered to the run's best; prints one line per construction and ends with
// initialize(setFlag, localBestSol). When no construction moves a vertex (every bipartition
// reachable so has conductance 1, as in a star), the last start, or one whose single vertex has
// neighbours, becomes the start and the run's best with its true objective.
void generate_elite_sol();

// kelvane's run function: greedy start, then tabu phases and perturbations until runTime.
void Tavrix();

// Greedy elite construction of kelvane's runs.
#pragma once

#include <cstdint>

#include "common/bipartition.h"

// A sample of a construction step: a position in setVS and the vertex found there.
struct AddingSample {
    std::int64_t pos;
    std::int64_t node;
};

// Puts one random vertex alone in S (one random_draw() draw), rebuilds the state for it (setVS in
// increasing order) and sets sol to MAX_INT: the single-vertex start is never a result.
void generate_initialize(std::int32_t *set, std::int64_t &sol);

// One construction step's sampling: sizeVS draws of a position in setVS, with replacement, each
// vertex found offered to adding (in draw order) with the objective of moving it to S, unless
// the move would leave a side of volume 0. Reads the counters of the construction's state.
void sample_additions(TieList<AddingSample> &adding);

// When set (tests), every step samples through sample_additions instead of the linked-position
// sampling below, with the same draws, moves and results. False in every program run.
extern bool greedyPlainSampling;

// Ten randomised greedy constructions; the best intermediate bipartition becomes setFlag and
// localBestSol and is offered to the run's best; prints one line per construction and ends with
// initialize(setFlag, localBestSol). When no construction moves a vertex (every bipartition
// reachable so has conductance 1, as in a star), the last start, or one whose single vertex has
// neighbours, becomes the start and the run's best with its true objective.
void generate_elite_sol();

// kelvane's run function: greedy start, then tabu phases and perturbations until runTime.
void Tavrix();

// morsund's allocation and release of the per-vertex state, and its rebuild failure texts.
#include "morsund/memory.h"

#include <cstdlib>

#include "common/graph.h"
#include "common/state.h"

#include "tabu/strength_budget.h"

#include "morsund/metis_start.h"

// morsund words these two differently from kelvane: no hyphen before the number.
const char *const initializeVolumeError = "Error sol in initialize()1\n";
const char *const initializeSolError = "Error sol in initialize()2\n";

void allocate_memory() {
    check_strength_memory();
    allocate_partition_state();
}

void free_memory() {
    free(metisFlag);
    metisFlag = nullptr;
    metisBestSol = 0;
    release_partition_state();
    free_graph();
}

// kelvane's allocation and release of the per-vertex state, and its rebuild failure texts.
#include "kelvane/memory.h"

#include "common/graph.h"
#include "common/state.h"

#include "tabu/strength_budget.h"

const char *const initializeVolumeError = "Error sol in initialize()-1\n";
const char *const initializeSolError = "Error sol in initialize()-2\n";

void allocate_memory() {
    check_strength_memory();
    allocate_partition_state();
}

void free_memory() {
    release_partition_state();
    free_graph();
}

// morsund's allocation and release of the per-vertex state, and its rebuild failure texts.
#include "morsund/memory.h"

#include <cstdlib>

#include "tabu/memory.h"
#include "tabu/state.h"

#include "morsund/metis_start.h"
#include "morsund/start_list.h"

// morsund words these two differently from kelvane: no hyphen before the number.
const char *const initializeVolumeError = "Error sol in initialize()1\n";
const char *const initializeSolError = "Error sol in initialize()2\n";

void allocate_memory() {
    allocate_search_memory();
}

void free_memory() {
    free(metisFlag);
    metisFlag = nullptr;
    metisBestSol = 0;
    free_metis_starts();
    free_search_memory();
}

// kelvane's allocation and release of the per-vertex state, and its rebuild failure texts.
#include "kelvane/memory.h"

#include "tabu/memory.h"
#include "tabu/state.h"

const char *const initializeVolumeError = "Error sol in initialize()-1\n";
const char *const initializeSolError = "Error sol in initialize()-2\n";

void allocate_memory() {
    allocate_search_memory();
}

void free_memory() {
    free_search_memory();
}

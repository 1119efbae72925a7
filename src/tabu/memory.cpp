/*
 * Sizes, allocates and releases the search's per-vertex memory around a loaded graph. The graph
 * must be read first, because the strength check multiplies its byte counts by nbNodes. Allocation
 * follows that check, and release undoes both.
 */
#include "tabu/memory.h"

#include <cstdio>

#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/candidate_index.h"
#include "tabu/move_journal.h"
#include "tabu/state.h"
#include "tabu/swap_index.h"
#include "tabu/tabu.h"

void read_graph(const char *filename) {
    static const GraphReadMode mode = {64, "Error in read_graph()-1\n",
                                       GRAPH_BYTES_PER_VERTEX + STATE_BYTES_PER_VERTEX +
                                           START_PARTITION_BYTES_PER_VERTEX,
                                       0, true};
    load_graph(filename, mode);
}

void check_strength_memory() {
    const long long strength = initial_strength();
    const long long needed = strength * SAMPLE_BYTES;
    const long long budget = memory_budget_bytes();
    const long long left = budget - graph_memory_bytes() - nbNodes * SEARCH_BYTES_PER_VERTEX;
    // At 12 bytes a sample, a strength of 1,000 needs 12,000 bytes. left can be negative, and then
    // even a strength of 0 fails; the message shows 0 instead.
    if (needed > left) {
        fprintf(stderr,
                "Invalid L0: %g gives a perturbation strength of %lld vertices on %lld vertices; "
                "its samples need %lld bytes, more than the %lld bytes of memory left\n",
                L0, strength, (long long)nbNodes, needed, left < 0 ? 0 : left);
        end_process(-1);
    }
}

void allocate_search_memory() {
    // Comes first so that an oversized strength ends the process before any state is allocated.
    check_strength_memory();
    allocate_partition_state();
    allocate_move_journal();
    allocate_candidate_index();
    allocate_swap_index();
}

void free_search_memory() {
    free_swap_index();
    free_candidate_index();
    free_move_journal();
    free_partition_state();
    free_graph();
}

long long search_memory_bytes() {
    // The same two terms check_strength_memory holds against the budget; change them together.
    return nbNodes * SEARCH_BYTES_PER_VERTEX + (long long)initial_strength() * SAMPLE_BYTES;
}

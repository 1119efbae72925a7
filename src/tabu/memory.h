// The per-vertex memory of kelvane's and morsund's search, kept in one place: what the reader
// claims per vertex, the check of the perturbation strength against what is left, and the
// allocation and release that both programs' allocate_memory and free_memory call.
#pragma once

#include "tabu/candidate_index.h"
#include "tabu/swap_index.h"

// Bytes per vertex of what allocate_search_memory allocates: setFlag and globalsetFlag (32-bit);
// degvtoS, degvtoVS, setVS, setCut, posCut, the ages and the tenures (64-bit); the entries
// changed since the last copy of the run's best and the move journal (64-bit, half the vertices
// each); the tabu phase's candidate index (candidate_index.h) and the SWAP exploration's cut-edge
// index (swap_index.h).
constexpr long long STATE_BYTES_PER_VERTEX =
    2 * 4 + 7 * 8 + 2 * 8 / 2 + CANDIDATE_INDEX_BYTES_PER_VERTEX + SWAP_INDEX_BYTES_PER_VERTEX;

// Bytes per vertex of the start partition read beside the graph (morsund's METIS partition).
constexpr long long START_PARTITION_BYTES_PER_VERTEX = 4;

// Bytes per vertex that a component may take during a run: the move journal's copy of the
// mark's membership once it overflows (32-bit).
constexpr long long RUN_BYTES_PER_VERTEX = 4;

// Everything above but the samples: what the reader and the strength check count per vertex
// beside the graph.
constexpr long long SEARCH_BYTES_PER_VERTEX =
    STATE_BYTES_PER_VERTEX + START_PARTITION_BYTES_PER_VERTEX + RUN_BYTES_PER_VERTEX;

// Per sampled vertex of the ADD exploration: its id, its age and the sort's suffix maximum.
constexpr long long SAMPLE_BYTES = 3 * 4;

// The graph reader of kelvane and morsund: 64-bit ids, "Error in read_graph()-1" when the file
// cannot be opened; the vertex count must leave room for the graph and everything above.
void read_graph(const char *filename);

// Ends the process with status 255 and "Invalid L0: ..." on stderr when the ADD exploration's
// samples for the strength nbNodes x L0 do not fit in the memory budget left beside the graph,
// the state, the start partition and a run's scratch.
void check_strength_memory();

// check_strength_memory, then every per-vertex array of the state and the move journal (none
// cleared, ages at 0): the whole of kelvane's and morsund's allocate_memory but for what a
// program keeps of its own.
void allocate_search_memory();

// Releases what allocate_search_memory allocated, then the graph; every pointer becomes null.
void free_search_memory();

// Bytes of the search state beside the graph, at its largest: SEARCH_BYTES_PER_VERTEX for every
// vertex and the samples of the perturbation strength. What a polish of the run's best must fit
// beside.
long long search_memory_bytes();

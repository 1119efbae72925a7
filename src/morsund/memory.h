// morsund's own allocate_memory (declared in common/graph.h) and free_memory.
#pragma once

// Releases metisFlag, every per-vertex array and the graph; every pointer becomes null again
// and metisBestSol 0, so that a test may read another graph afterwards.
void free_memory();

// Bytes of the search state beside the graph, at its largest: the per-vertex arrays of the state,
// the start partition and a run's scratch (tabu/memory.h), and the samples of the perturbation
// strength. What a polish of the run's best must fit beside.
long long state_memory_bytes();

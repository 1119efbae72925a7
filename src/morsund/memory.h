// morsund's own allocate_memory (declared in common/graph.h) and free_memory.
#pragma once

// Releases metisFlag, the starts of metis_starts.h, every per-vertex array and the graph; every
// pointer becomes null again and metisBestSol 0, so that a test may read another graph afterwards.
void free_memory();

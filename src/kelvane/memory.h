// kelvane's own allocate_memory (declared in common/graph.h) and free_memory.
#pragma once

// Releases every per-vertex array and the graph; every pointer becomes null again.
void free_memory();

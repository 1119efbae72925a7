// sorted_boundary: the boundary vertices in increasing order in one sorted array, kept by merges
// beside setCut (which keeps its
// own stored order, the one the tabu phase scans) so that a SWAP pass visits the cut edges in the
// order of a scan over all vertices without reading the rest of the graph. Built from setCut when
// an exploration starts; after each exchange only the vertices it can have changed are looked
// at again. Scratch of one SWAP exploration: allocated by build_sorted_boundary, released by
// free_sorted_boundary.
#pragma once

#include <cstdint>

struct SortedBoundary {
    std::int64_t *list = nullptr;    // the boundary vertices, increasing
    std::int64_t size = 0;           // entries of list
    std::int64_t capacity = 0;       // of list and spare
    std::int64_t *spare = nullptr;   // where an update merges into
    std::int64_t *touched = nullptr; // the exchanged pair and their neighbours
    std::int64_t touchedCapacity = 0;
};

// list becomes setCut[0 .. sizeCut) in increasing order. Costs what the boundary holds.
void build_sorted_boundary(SortedBoundary &b);

// Brings list up to date after swap_nodes of s and u: only s, u and their neighbours can have
// joined or left the boundary. Costs the boundary plus the two degrees (a merge).
void update_sorted_boundary(SortedBoundary &b, std::int64_t s, std::int64_t u);

void free_sorted_boundary(SortedBoundary &b);

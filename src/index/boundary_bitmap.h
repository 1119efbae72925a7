// The boundary vertices of a working bipartition (those with a neighbour on the other side), in
// increasing vertex order, for a pass over the cut edges: every cut edge has a boundary vertex as
// its lower end, so walking the boundary in order and each boundary vertex's adjacency list in
// order meets the cut edges exactly in the order of a scan of all vertices, at the cost of the
// boundary.
//
// Kept as a bitmap of the vertices with one summary bit per word at each level above, so that
// the next boundary vertex is found in a few word operations however sparse the boundary is.
// Valid after build_boundary_bitmap; from then on every move reports each vertex whose side or
// neighbour counts changed through update_boundary_bitmap. Nothing else writes it.
#pragma once

#include <cstdint>

#include "common/bipartition.h"

// Whether v has a neighbour on the other side of set (under degvtoS and degvtoVS).
inline bool is_boundary_vertex(const std::int32_t *set, std::int64_t v) {
    return set[v] == 0 ? degvtoVS[v] > 0 : degvtoS[v] > 0;
}

// Allocates the bitmap for the graph just read (called from a program's allocate_memory);
// free_boundary_bitmap releases it.
void allocate_boundary_bitmap();
void free_boundary_bitmap();

// Marks exactly the boundary vertices of set under the current degvtoS and degvtoVS: O(nbNodes).
void build_boundary_bitmap(const std::int32_t *set);

// Marks or unmarks v after its side or its neighbour counts changed.
void update_boundary_bitmap(const std::int32_t *set, std::int64_t v);

// The smallest boundary vertex that is at least from, or nbNodes when there is none.
std::int64_t find_next_boundary_vertex(std::int64_t from);

// Whether exactly the boundary vertices of set are marked, summaries included. For tests.
bool is_boundary_bitmap_consistent(const std::int32_t *set);

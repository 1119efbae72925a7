// What the index library leaves to the program that links it, played by the tests of
// tests/index, which link index_core alone: the graph (set here from an edge list instead of
// being read) and a working bipartition kept by the counter-level moves of common/bipartition.h.
// The reader's allocate_memory is defined in index_program.cpp.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "common/bipartition.h"
#include "common/graph.h"

// Makes the graph of n vertices and the given edges (each listed once) the current one, with
// room for a working bipartition; each vertex's neighbours in the order of the edges. Replaces
// the previous graph.
void use_graph(std::int64_t n, const std::vector<std::pair<std::int64_t, std::int64_t>> &edges);

// A rows x cols grid; a random graph of n vertices whose pairs are joined with probability p.
std::vector<std::pair<std::int64_t, std::int64_t>> grid_edges(int rows, int cols);
std::vector<std::pair<std::int64_t, std::int64_t>>
random_edges(std::int64_t n, double p, std::mt19937 &gen);

// Makes set the working bipartition: its counters and neighbour counts recounted.
void use_bipartition(const std::vector<std::int32_t> &set);

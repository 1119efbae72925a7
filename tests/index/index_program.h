// What the index library leaves to the program that links it, played by the tests of
// tests/index, which link index_core alone: the graph (set here from the graph factory's lists
// instead of being read) and a working bipartition kept by the counter-level moves of
// common/bipartition.h. The reader's allocate_memory is defined in index_program.cpp.
#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "common/bipartition.h"
#include "common/graph.h"

#include "support/graph_factory.h"

// Makes adj (support/graph_factory.h) the current graph, with room for a working bipartition;
// each vertex's neighbours in the order of its list. Replaces the previous graph.
void use_graph(const Adjacency &adj);

// Makes set the working bipartition: its counters and neighbour counts recounted.
void use_bipartition(const std::vector<std::int32_t> &set);

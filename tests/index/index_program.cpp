/*
 * Backs the global graph pointers with vectors owned here; use_graph refills them and must run
 * before use_bipartition, which counts over that graph.
 */
#include "index_program.h"

// The graph is never read from a file here.
void allocate_memory() {}

namespace {

std::vector<std::int64_t> lengths;
std::vector<std::vector<std::int64_t>> lists;
std::vector<std::int64_t *> table;
std::vector<std::int64_t> toS;
std::vector<std::int64_t> toVS;

} // namespace

void use_graph(const Adjacency &adj) {
    const std::int64_t n = (std::int64_t)adj.size();
    // The row pointers in table point into this copy, so adj may be a temporary.
    lists = adj;
    lengths.assign((size_t)n, 0);
    table.assign((size_t)n, nullptr);
    std::int64_t entries = 0;
    for (size_t v = 0; v < (size_t)n; v++) {
        lengths[v] = (std::int64_t)lists[v].size();
        table[v] = lists[v].data();
        entries += lengths[v];
    }
    toS.assign((size_t)n, 0);
    toVS.assign((size_t)n, 0);
    nbNodes = n;
    // Each edge stands in both ends' lists: a triangle has 6 entries, 3 edges.
    nbEdges = entries / 2;
    // Set after the assigns above, which may reallocate.
    adjacLength = lengths.data();
    adjacTable = table.data();
    degvtoS = toS.data();
    degvtoVS = toVS.data();
}

void use_bipartition(const std::vector<std::int32_t> &set) {
    count_sides(set.data());
    recount_neighbour_sides(set.data());
}

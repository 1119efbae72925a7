// The names under which mollan's tests still reach the graph factory (support/graph_factory.h),
// the same graphs and texts: to be dropped once tests/mollan uses the factory's names.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "support/graph_factory.h"

namespace reference {

using Adjacency = ::Adjacency;

inline std::string to_metis(Adjacency adj) {
    return format_metis(std::move(adj));
}

inline Adjacency grid(int rows, int cols) {
    return build_grid(rows, cols);
}

inline Adjacency ring_of_cliques(int k, int s) {
    return build_ring_of_cliques(k, s);
}

inline Adjacency random_geometric(std::int64_t n, std::uint64_t seed_value) {
    return build_random_geometric(n, seed_value);
}

inline Adjacency preferential_attachment(std::int64_t n, int k, std::uint64_t seed_value) {
    return build_preferential_attachment(n, k, seed_value);
}

} // namespace reference

// Writes the largest connected component of a generated graph of the graph factory (vertices
// renumbered in their order) in the METIS format to standard output, for measurements on graph
// families beside the benchmark instances; a component split would otherwise be a cut of
// conductance 0:
//   family_graph geometric N SEED     random geometric graph, mean degree about 8
//   family_graph scale-free N SEED    preferential attachment, 3 edges per new vertex
//   family_graph small-world N SEED   Watts-Strogatz ring lattice of degree 6, 5 % rewired
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/graph_factory.h"

namespace {

Adjacency largest_component(const Adjacency &adj) {
    const std::int64_t n = (std::int64_t)adj.size();
    std::vector<std::int64_t> component((size_t)n, -1);
    std::vector<std::int64_t> sizes;
    std::vector<std::int64_t> stack;
    for (std::int64_t s = 0; s < n; s++) {
        if (component[(size_t)s] >= 0) {
            continue;
        }
        const std::int64_t c = (std::int64_t)sizes.size();
        sizes.push_back(0);
        component[(size_t)s] = c;
        stack.push_back(s);
        while (!stack.empty()) {
            const std::int64_t v = stack.back();
            stack.pop_back();
            sizes.back()++;
            for (std::int64_t u : adj[(size_t)v]) {
                if (component[(size_t)u] < 0) {
                    component[(size_t)u] = c;
                    stack.push_back(u);
                }
            }
        }
    }
    std::int64_t largest = 0;
    for (std::int64_t c = 1; c < (std::int64_t)sizes.size(); c++) {
        if (sizes[(size_t)c] > sizes[(size_t)largest]) {
            largest = c;
        }
    }
    std::vector<std::int64_t> id((size_t)n, -1);
    std::int64_t next = 0;
    for (std::int64_t v = 0; v < n; v++) {
        if (component[(size_t)v] == largest) {
            id[(size_t)v] = next++;
        }
    }
    Adjacency kept((size_t)next);
    for (std::int64_t v = 0; v < n; v++) {
        if (id[(size_t)v] >= 0) {
            for (std::int64_t u : adj[(size_t)v]) {
                kept[(size_t)id[(size_t)v]].push_back(id[(size_t)u]);
            }
        }
    }
    return kept;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s geometric|scale-free|small-world N SEED\n", argv[0]);
        return 2;
    }
    const std::string family = argv[1];
    const long long n = atoll(argv[2]);
    const unsigned long long seed = strtoull(argv[3], nullptr, 10);
    if (n < 8) {
        fprintf(stderr, "%s: N must be at least 8\n", argv[0]);
        return 2;
    }
    Adjacency adj;
    if (family == "geometric") {
        adj = build_random_geometric(n, seed);
    } else if (family == "scale-free") {
        adj = build_preferential_attachment(n, 3, seed);
    } else if (family == "small-world") {
        adj = build_small_world(n, 6, 50, seed);
    } else {
        fprintf(stderr, "%s: unknown family %s\n", argv[0], argv[1]);
        return 2;
    }
    const std::string text = format_metis(largest_component(adj));
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0) {
        fprintf(stderr, "%s: write failed\n", argv[0]);
        return 1;
    }
    return 0;
}

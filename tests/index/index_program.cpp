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

void use_graph(std::int64_t n, const std::vector<std::pair<std::int64_t, std::int64_t>> &edges) {
    lists.assign((size_t)n, {});
    for (const auto &[a, b] : edges) {
        lists[(size_t)a].push_back(b);
        lists[(size_t)b].push_back(a);
    }
    lengths.assign((size_t)n, 0);
    table.assign((size_t)n, nullptr);
    for (size_t v = 0; v < (size_t)n; v++) {
        lengths[v] = (std::int64_t)lists[v].size();
        table[v] = lists[v].data();
    }
    toS.assign((size_t)n, 0);
    toVS.assign((size_t)n, 0);
    nbNodes = n;
    nbEdges = (std::int64_t)edges.size();
    adjacLength = lengths.data();
    adjacTable = table.data();
    degvtoS = toS.data();
    degvtoVS = toVS.data();
}

std::vector<std::pair<std::int64_t, std::int64_t>> grid_edges(int rows, int cols) {
    std::vector<std::pair<std::int64_t, std::int64_t>> edges;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            const std::int64_t v = (std::int64_t)r * cols + c;
            if (c + 1 < cols) {
                edges.push_back({v, v + 1});
            }
            if (r + 1 < rows) {
                edges.push_back({v, v + cols});
            }
        }
    }
    return edges;
}

std::vector<std::pair<std::int64_t, std::int64_t>>
random_edges(std::int64_t n, double p, std::mt19937 &gen) {
    std::bernoulli_distribution joined(p);
    std::vector<std::pair<std::int64_t, std::int64_t>> edges;
    for (std::int64_t a = 0; a < n; a++) {
        for (std::int64_t b = a + 1; b < n; b++) {
            if (joined(gen)) {
                edges.push_back({a, b});
            }
        }
    }
    return edges;
}

void use_bipartition(const std::vector<std::int32_t> &set) {
    count_sides(set.data());
    recount_neighbour_sides(set.data());
}

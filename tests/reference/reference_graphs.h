// Graphs of the reference trajectories, generated in the test so that no benchmark file is
// needed. Randomness is integer arithmetic on raw std::mt19937_64 outputs only: the
// std::*_distribution algorithms differ between standard libraries, the raw engine does not.
// Every adjacency is simple and symmetric, each list in increasing vertex order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace reference {

using Adjacency = std::vector<std::vector<std::int64_t>>;

inline void add_edge(Adjacency &adj, std::int64_t a, std::int64_t b) {
    adj[a].push_back(b);
    adj[b].push_back(a);
}

inline std::string to_metis(Adjacency adj) {
    std::int64_t entries = 0;
    for (auto &list : adj) {
        std::sort(list.begin(), list.end());
        entries += (std::int64_t)list.size();
    }
    std::string text = std::to_string(adj.size()) + " " + std::to_string(entries / 2) + "\n";
    for (const auto &list : adj) {
        for (size_t j = 0; j < list.size(); j++) {
            if (j > 0) {
                text += ' ';
            }
            text += std::to_string(list[j] + 1);
        }
        text += '\n';
    }
    return text;
}

// rows x cols grid, vertex r * cols + c.
inline Adjacency grid(int rows, int cols) {
    Adjacency adj((size_t)rows * cols);
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            std::int64_t v = (std::int64_t)r * cols + c;
            if (c + 1 < cols) {
                add_edge(adj, v, v + 1);
            }
            if (r + 1 < rows) {
                add_edge(adj, v, v + cols);
            }
        }
    }
    return adj;
}

// k cliques of s vertices in a ring, consecutive cliques joined by one edge.
inline Adjacency ring_of_cliques(int k, int s) {
    Adjacency adj((size_t)k * s);
    for (int c = 0; c < k; c++) {
        for (int a = 0; a < s; a++) {
            for (int b = a + 1; b < s; b++) {
                add_edge(adj, c * s + a, c * s + b);
            }
        }
        add_edge(adj, c * s + s - 1, ((c + 1) % k) * s);
    }
    return adj;
}

// Side of the square of random_geometric.
constexpr std::int64_t GEOMETRIC_SIDE = 1 << 20;

// n points with integer coordinates in [0, 2^20)^2 (the top 20 bits of one engine output each),
// joined when their squared distance is at most r2, chosen for a mean degree of about 8; some
// vertices stay isolated. x_out receives the x coordinates.
inline Adjacency random_geometric(std::int64_t n,
                                  std::uint64_t seed_value,
                                  std::vector<std::int64_t> *x_out = nullptr) {
    std::mt19937_64 engine(seed_value);
    std::vector<std::int64_t> x(n), y(n);
    for (std::int64_t i = 0; i < n; i++) {
        x[i] = (std::int64_t)(engine() >> 44);
        y[i] = (std::int64_t)(engine() >> 44);
    }
    // pi r^2 n / side^2 = 8, with pi as 355 / 113
    const std::int64_t r2 = GEOMETRIC_SIDE * GEOMETRIC_SIDE / n * 8 * 113 / 355;
    std::int64_t r = 1;
    while (r * r < r2) {
        r++;
    }
    const std::int64_t cells = std::max<std::int64_t>(1, GEOMETRIC_SIDE / r);
    std::vector<std::vector<std::int64_t>> bucket((size_t)(cells * cells));
    auto cell_of = [&](std::int64_t coordinate) { return std::min(cells - 1, coordinate / r); };
    for (std::int64_t i = 0; i < n; i++) {
        bucket[(size_t)(cell_of(x[i]) * cells + cell_of(y[i]))].push_back(i);
    }
    Adjacency adj((size_t)n);
    for (std::int64_t i = 0; i < n; i++) {
        const std::int64_t cx = cell_of(x[i]);
        const std::int64_t cy = cell_of(y[i]);
        for (std::int64_t gx = std::max<std::int64_t>(0, cx - 1); gx <= std::min(cells - 1, cx + 1);
             gx++) {
            for (std::int64_t gy = std::max<std::int64_t>(0, cy - 1);
                 gy <= std::min(cells - 1, cy + 1); gy++) {
                for (std::int64_t j : bucket[(size_t)(gx * cells + gy)]) {
                    const std::int64_t dx = x[i] - x[j];
                    const std::int64_t dy = y[i] - y[j];
                    if (j > i && dx * dx + dy * dy <= r2) {
                        add_edge(adj, i, j);
                    }
                }
            }
        }
    }
    if (x_out != nullptr) {
        *x_out = x;
    }
    return adj;
}

// Preferential attachment: vertices 0 .. k form a clique; every later vertex joins k distinct
// earlier vertices, each drawn as a uniform entry of the list of edge ends so far (a power-law
// degree distribution).
inline Adjacency preferential_attachment(std::int64_t n, int k, std::uint64_t seed_value) {
    std::mt19937_64 engine(seed_value);
    Adjacency adj((size_t)n);
    std::vector<std::int64_t> ends;
    for (int a = 0; a <= k; a++) {
        for (int b = a + 1; b <= k; b++) {
            add_edge(adj, a, b);
            ends.push_back(a);
            ends.push_back(b);
        }
    }
    for (std::int64_t v = k + 1; v < n; v++) {
        std::vector<std::int64_t> chosen;
        while ((int)chosen.size() < k) {
            std::int64_t u = ends[(size_t)(engine() % ends.size())];
            if (std::find(chosen.begin(), chosen.end(), u) == chosen.end()) {
                chosen.push_back(u);
            }
        }
        for (std::int64_t u : chosen) {
            add_edge(adj, v, u);
            ends.push_back(v);
            ends.push_back(u);
        }
    }
    return adj;
}

// A two-way partition file: one line per vertex, 0 or 1.
inline std::string partition_text(const std::vector<int> &side) {
    std::string text;
    for (int s : side) {
        text += s == 0 ? "0\n" : "1\n";
    }
    return text;
}

// 64-bit FNV-1a of a text.
inline std::uint64_t fnv1a(const std::string &text) {
    std::uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace reference

/*
 * Builds test graphs as 0-based neighbour lists and turns such lists, or just a grid's dimensions,
 * into METIS text with 1-based ids. Many generators go through add_edge, which writes both
 * directions at once, so the order of its calls becomes the order within the lists; the two
 * generators that use random_draw collect sets first, which drops repeats and sorts. For the
 * random graphs the sequence of draws is part of the result: one draw added, dropped or moved
 * changes everything after it. The text side shares format_header and append_list, so the grid
 * writers and the list formatters agree on layout.
 */
#include "support/graph_factory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <set>

#include "common/clock.h"

// Checks nothing: a == b would enter the vertex twice in its own list and a repeated pair would be
// listed twice, so the callers rule these out. Both ids must be below adj.size().
void add_edge(Adjacency &adj, std::int64_t a, std::int64_t b) {
    adj[(size_t)a].push_back(b);
    adj[(size_t)b].push_back(a);
}

Adjacency build_from_edges(std::int64_t n,
                           const std::vector<std::pair<std::int64_t, std::int64_t>> &edges) {
    Adjacency adj((size_t)n);
    for (const auto &[a, b] : edges) {
        add_edge(adj, a, b);
    }
    return adj;
}

namespace {

// The neighbours of vertex v of the rows x cols grid in increasing order; returns their number.
int grid_neighbours(std::int64_t v, std::int64_t rows, std::int64_t cols, std::int64_t out[4]) {
    const std::int64_t r = v / cols;
    const std::int64_t c = v % cols;
    int count = 0;
    // Testing up, left, right, down yields increasing ids without a sort. In a 3 x 4 grid v = 6
    // has r = 1 and c = 2 and gives 2, 5, 7, 10; the corner v = 0 gives 1, 4.
    if (r > 0) {
        out[count++] = v - cols;
    }
    if (c > 0) {
        out[count++] = v - 1;
    }
    if (c + 1 < cols) {
        out[count++] = v + 1;
    }
    if (r + 1 < rows) {
        out[count++] = v + cols;
    }
    return count;
}

// Horizontal edges plus vertical ones: a 3 x 4 grid has 3 * 3 + 4 * 2 = 17. The header needs the
// count before any vertex has been visited.
std::int64_t grid_edge_count(std::int64_t rows, std::int64_t cols) {
    return rows * (cols - 1) + cols * (rows - 1);
}

} // namespace

Adjacency build_grid(std::int64_t rows, std::int64_t cols) {
    Adjacency adj((size_t)(rows * cols));
    for (std::int64_t v = 0; v < rows * cols; v++) {
        std::int64_t ids[4];
        const int count = grid_neighbours(v, rows, cols, ids);
        // Each vertex fills just its own list, and the mirror entry appears when the loop reaches
        // the neighbour. Using add_edge here would enter every edge twice.
        adj[(size_t)v].assign(ids, ids + count);
    }
    return adj;
}

Adjacency build_ring_of_cliques(int count, int size) {
    Adjacency adj((size_t)count * size);
    for (int c = 0; c < count; c++) {
        for (int a = 0; a < size; a++) {
            for (int b = a + 1; b < size; b++) {
                add_edge(adj, c * size + a, c * size + b);
            }
        }
        // The modulo closes the ring: with count = 3 and size = 4, clique 2 joins vertex 11 to
        // vertex 0. A single clique would get one of its own edges a second time, so count should
        // be at least 2.
        add_edge(adj, c * size + size - 1, ((c + 1) % count) * size);
    }
    return adj;
}

Adjacency build_cliques(int count, int size, int isolated) {
    // The isolated vertices take the ids from count * size on, which the loops do not reach, so
    // their lists stay empty.
    Adjacency adj((size_t)count * size + isolated);
    for (int c = 0; c < count; c++) {
        for (int a = 0; a < size; a++) {
            for (int b = a + 1; b < size; b++) {
                add_edge(adj, c * size + a, c * size + b);
            }
        }
    }
    return adj;
}

Adjacency build_star(std::int64_t leaves) {
    Adjacency adj((size_t)leaves + 1);
    for (std::int64_t leaf = 1; leaf <= leaves; leaf++) {
        add_edge(adj, 0, leaf);
    }
    return adj;
}

Adjacency build_hubs_and_paths(int n) {
    Adjacency adj((size_t)n);
    for (int v = 1; v < n; v++) {
        add_edge(adj, v - 1, v);
    }
    for (int hub : {0, n / 2}) {
        for (int v = 2; v < n; v += 3) {
            // Skips the loop and the two path edges that are already there. For n = 12 the
            // candidates are 2, 5, 8, 11: hub 0 takes all four, hub 6 leaves out its path
            // neighbour 5. Since v starts at 2, vertex 0 is no candidate, so the hubs cannot be
            // joined to each other twice.
            if (v != hub && v != hub + 1 && v + 1 != hub) {
                add_edge(adj, hub, v);
            }
        }
    }
    return adj;
}

Adjacency
build_random_geometric(std::int64_t n, std::uint64_t seed_value, std::vector<std::int64_t> *x_out) {
    std::mt19937_64 engine(seed_value);
    std::vector<std::int64_t> x(n), y(n);
    for (std::int64_t i = 0; i < n; i++) {
        x[i] = (std::int64_t)(engine() >> 44);
        y[i] = (std::int64_t)(engine() >> 44);
    }
    // pi r^2 n / side^2 = 8, with pi as 355 / 113
    const std::int64_t r2 = GEOMETRIC_SIDE * GEOMETRIC_SIDE / n * 8 * 113 / 355;
    // Finds the smallest r with r * r >= r2 in integers, avoiding a floating-point root. Cells at
    // least r wide mean that two points within the radius lie in the same or in adjacent cells.
    // For n = 1000, r2 is 2799883129, r is 52914 and there are 19 cells a side.
    std::int64_t r = 1;
    while (r * r < r2) {
        r++;
    }
    const std::int64_t cells = std::max<std::int64_t>(1, GEOMETRIC_SIDE / r);
    std::vector<std::vector<std::int64_t>> bucket((size_t)(cells * cells));
    // The division leaves a strip beyond the last full cell, and the clamp adds it to that cell.
    // With r = 52914 the coordinate 1048575 would fall in cell 19, past the last index 18.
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
                    // Both points see each other in the scan of the 3 x 3 cells; j > i keeps one
                    // of the two sightings and also excludes the point itself.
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

Adjacency build_preferential_attachment(std::int64_t n, int k, std::uint64_t seed_value) {
    std::mt19937_64 engine(seed_value);
    Adjacency adj((size_t)n);
    // Holds both ends of each edge, so a vertex occurs as often as its degree and a uniform entry
    // favours high degrees. For k = 2 the starting triangle gives 0 1 0 2 1 2.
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
        // v enters ends only after its draws, so it cannot choose itself. The k + 1 clique
        // vertices are already there, so k distinct targets can be found.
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

Adjacency build_small_world(std::int64_t n, int k, int rewire_permille, std::uint64_t seed_value) {
    std::mt19937_64 engine(seed_value);
    Adjacency adj((size_t)n);
    auto joined = [&](std::int64_t a, std::int64_t b) {
        return std::find(adj[(size_t)a].begin(), adj[(size_t)a].end(), b) != adj[(size_t)a].end();
    };
    for (int j = 1; j <= k / 2; j++) {
        for (std::int64_t v = 0; v < n; v++) {
            std::int64_t u = (v + j) % n;
            // The draw is made for every lattice edge, even with rewire_permille 0, so the engine
            // advances the same way whether or not an edge is kept.
            if ((int)(engine() % 1000) < rewire_permille) {
                do {
                    u = (std::int64_t)(engine() % (std::uint64_t)n);
                } while (u == v || joined(v, u));
            }
            // An earlier rewiring may already have made this lattice edge; it is then skipped
            // without a replacement, and the graph can have fewer than n * (k / 2) edges.
            if (!joined(v, u)) {
                add_edge(adj, v, u);
            }
        }
    }
    return adj;
}

Adjacency build_random_tree_and_edges(int n, int extra_edges, bool isolated, std::mt19937_64 &gen) {
    Adjacency adj((size_t)n);
    auto joined = [&](int a, int b) {
        return std::find(adj[a].begin(), adj[a].end(), b) != adj[a].end();
    };
    const int linked = isolated ? n - 1 : n;
    for (int v = 1; v < linked; v++) {
        // Joining v to an earlier vertex keeps vertices 0 .. v connected; v starts at 1, so the
        // modulo is never by zero.
        const int u = (int)(gen() % (std::uint64_t)v);
        add_edge(adj, v, u);
    }
    for (int e = 0; e < extra_edges; e++) {
        const int a = (int)(gen() % (std::uint64_t)linked);
        const int b = (int)(gen() % (std::uint64_t)linked);
        // A loop or repeat uses up its attempt, so extra_edges is an upper limit on the edges
        // added.
        if (a != b && !joined(a, b)) {
            add_edge(adj, a, b);
        }
    }
    for (auto &list : adj) {
        for (size_t j = list.size(); j > 1; j--) {
            std::swap(list[j - 1], list[gen() % j]);
        }
    }
    return adj;
}

Adjacency build_random_small(std::mt19937_64 &gen) {
    const int n = 6 + (int)(gen() % 9);
    return build_random_tree_and_edges(n, (int)(gen() % (2 * n)), gen() % 4 == 0, gen);
}

namespace {

// A set iterates in increasing order, so the lists come out sorted; an empty set still adds an
// empty list, which keeps positions equal to vertex ids.
Adjacency from_sets(const std::vector<std::set<std::int64_t>> &sets) {
    Adjacency adj;
    for (const auto &s : sets) {
        adj.emplace_back(s.begin(), s.end());
    }
    return adj;
}

} // namespace

Adjacency build_random_by_draws(int n, int edges, unsigned seed_value) {
    seed_random(seed_value);
    std::vector<std::set<std::int64_t>> sets((size_t)n);
    const int drawn = n - n / 10;
    // far more draws than a working generator needs for a sparse graph
    const long long bound = 1000LL * edges + 1000;
    int made = 0;
    for (long long attempt = 0; made < edges; attempt++) {
        // With edges = 20 the process aborts after 21000 draws. This also ends a request for more
        // edges than the drawn vertices can have pairs, which would otherwise loop forever.
        if (attempt == bound) {
            fprintf(stderr, "build_random_by_draws: %lld draws of pairs gave %d of %d edges\n",
                    bound, made, edges);
            abort();
        }
        const int a = random_draw() % drawn;
        const int b = random_draw() % drawn;
        // Both sets are updated together, so a failed insert into a's set is enough to recognise a
        // known edge, and made counts new edges only.
        if (a != b && sets[(size_t)a].insert(b).second) {
            sets[(size_t)b].insert(a);
            made++;
        }
    }
    return from_sets(sets);
}

Adjacency build_two_clusters(int n, int attempts, unsigned seed_value) {
    seed_random(seed_value);
    std::vector<std::set<std::int64_t>> sets((size_t)n);
    for (int e = 0; e < attempts; e++) {
        const int a = random_draw() % (n - 1);
        const int b = random_draw() % (n - 1);
        // The third draw happens only for a pair across the clusters, so an attempt consumes two
        // or three draws. For n = 21 the clusters are 0 .. 9 and 10 .. 19.
        if ((a < n / 2) != (b < n / 2) && random_draw() % 10 != 0) {
            continue;
        }
        if (a != b) {
            sets[(size_t)a].insert(b);
            sets[(size_t)b].insert(a);
        }
    }
    return from_sets(sets);
}

Adjacency build_bernoulli(int n, double density, std::mt19937 &gen) {
    std::vector<std::pair<std::int64_t, std::int64_t>> edges;
    std::bernoulli_distribution coin(density);
    for (int u = 0; u < n; u++) {
        for (int v = u + 1; v < n; v++) {
            if (coin(gen)) {
                edges.push_back({u, v});
            }
        }
    }
    // Guarantees an edge, since plain_read_graph rejects a graph without one. n must be at least
    // 2, or this would be a loop.
    if (edges.empty()) {
        edges.push_back({0, n - 1});
    }
    return build_from_edges(n, edges);
}

namespace {

void append_number(std::string &text, std::int64_t value) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
    // to_chars writes no terminator, hence the append by range.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.append(digits, end);
}

// A vertex without neighbours still gets its newline: the position of a line names its vertex, so
// a dropped line would shift all later ones.
void append_list(std::string &text, const std::int64_t *ids, size_t count) {
    for (size_t j = 0; j < count; j++) {
        if (j > 0) {
            text += ' ';
        }
        append_number(text, ids[j] + 1);
    }
    text += '\n';
}

std::string format_header(std::int64_t n, std::int64_t edges) {
    std::string text;
    append_number(text, n);
    text += ' ';
    append_number(text, edges);
    text += '\n';
    return text;
}

} // namespace

std::string format_metis_as_listed(const Adjacency &adj) {
    std::int64_t entries = 0;
    for (const auto &list : adj) {
        entries += (std::int64_t)list.size();
    }
    // Each edge stands in two lists, so the count is right only for symmetric lists.
    std::string text = format_header((std::int64_t)adj.size(), entries / 2);
    for (const auto &list : adj) {
        append_list(text, list.data(), list.size());
    }
    return text;
}

std::string format_metis(Adjacency adj) {
    for (auto &list : adj) {
        std::sort(list.begin(), list.end());
    }
    return format_metis_as_listed(adj);
}

std::string format_metis_shuffled(Adjacency adj, std::uint64_t seed_value) {
    std::mt19937_64 engine(seed_value);
    // One engine runs through all lists, so the shuffle of a list depends on the lengths of those
    // before it.
    for (auto &list : adj) {
        for (size_t j = list.size(); j > 1; j--) {
            std::swap(list[j - 1], list[(size_t)(engine() % j)]);
        }
    }
    return format_metis_as_listed(adj);
}

std::string format_grid_metis(std::int64_t rows, std::int64_t cols) {
    std::string text = format_header(rows * cols, grid_edge_count(rows, cols));
    text.reserve((size_t)(rows * cols) * 34);
    for (std::int64_t v = 0; v < rows * cols; v++) {
        std::int64_t ids[4];
        append_list(text, ids, (size_t)grid_neighbours(v, rows, cols, ids));
    }
    return text;
}

bool write_grid_metis(FILE *out, std::int64_t rows, std::int64_t cols) {
    std::string text = format_header(rows * cols, grid_edge_count(rows, cols));
    for (std::int64_t v = 0; v < rows * cols; v++) {
        std::int64_t ids[4];
        append_list(text, ids, (size_t)grid_neighbours(v, rows, cols, ids));
        // written in pieces of about 1 MB: a large grid is never held whole
        if (text.size() >= (1 << 20)) {
            // A short write ends the work at once and leaves the pieces already written in out;
            // closing out is up to the caller.
            if (fwrite(text.data(), 1, text.size(), out) != text.size()) {
                return false;
            }
            text.clear();
        }
    }
    // Writes what remains below the threshold. If nothing remains, 0 == 0 still reports success.
    return fwrite(text.data(), 1, text.size(), out) == text.size();
}

std::string format_partition(const std::vector<int> &side) {
    std::string text;
    for (int s : side) {
        text += s == 0 ? "0\n" : "1\n";
    }
    return text;
}

// The graphs of the tests and the benchmarks, drawn in one place, and their METIS text: the two
// triangles, grids, cliques, stars, and the random generators. The output of every generator is
// fixed: the reference trajectories of tests/reference were recorded on these exact graphs (their
// digests are stored beside them), and the rule tests replay the draws of their graphs. Random
// generators use integer arithmetic on raw engine outputs only (std::mt19937_64; the program's
// own generator where noted), since the std::*_distribution algorithms differ between standard
// libraries and the raw engines do not; the one exception, build_bernoulli, says so.
//
// Needs neither GoogleTest nor a program's state: the benchmarks use it as the tests do.
#pragma once

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

// A graph as neighbour lists of 0-based vertex ids, each list in the order it was built.
using Adjacency = std::vector<std::vector<std::int64_t>>;

// Two triangles {0, 1, 2} and {3, 4, 5} joined by the edge {2, 3}, as METIS text (ids 1-based).
//   0           4        S = {0, 1, 2}: cut 1, volumes 7 and 7, conductance 1/7 (the optimum,
//   | \       / |        1428571428 in fixed point); S = {0, 1}: cut 2 over volume 4, 0.5.
//   1--2-----3--5
inline constexpr char TWO_TRIANGLES[] = "6 7\n2 3\n1 3\n1 2 4\n3 5 6\n4 6\n4 5\n";
// The same triangles without the joining edge: the split by component has conductance 0.
inline constexpr char APART_TRIANGLES[] = "6 6\n2 3\n1 3\n1 2\n5 6\n4 6\n4 5\n";

// Adds b to a's list and a to b's.
void add_edge(Adjacency &adj, std::int64_t a, std::int64_t b);

// n vertices and the given edges (each listed once, 0-based), every list in the order of the
// edges.
Adjacency build_from_edges(std::int64_t n,
                           const std::vector<std::pair<std::int64_t, std::int64_t>> &edges);

// rows x cols grid, vertex r * cols + c joined to its vertical and horizontal neighbours; each
// list in increasing order (up, left, right, down).
Adjacency build_grid(std::int64_t rows, std::int64_t cols);

// count cliques of size vertices in a ring, clique c holding c * size .. c * size + size - 1 and
// its last vertex joined to the first vertex of the next clique.
Adjacency build_ring_of_cliques(int count, int size);

// count disjoint cliques of size vertices, then isolated vertices without neighbours.
Adjacency build_cliques(int count, int size, int isolated);

// Vertex 0 joined to each of leaves further vertices.
Adjacency build_star(std::int64_t leaves);

// A path 0 - 1 - ... - n-1 and two hubs, 0 and n / 2, each joined to every third vertex from 2
// on (but for itself and its path neighbours): moves there touch far more than 64 vertices.
Adjacency build_hubs_and_paths(int n);

// Side of the square of build_random_geometric.
constexpr std::int64_t GEOMETRIC_SIDE = 1 << 20;

// n points with integer coordinates in [0, 2^20)^2 (the top 20 bits of one engine output each),
// joined when their squared distance is at most r2, chosen for a mean degree of about 8; some
// vertices stay isolated. x_out, when given, receives the x coordinates.
Adjacency build_random_geometric(std::int64_t n,
                                 std::uint64_t seed_value,
                                 std::vector<std::int64_t> *x_out = nullptr);

// Preferential attachment: vertices 0 .. k form a clique; every later vertex joins k distinct
// earlier vertices, each drawn as a uniform entry of the list of edge ends so far (a power-law
// degree distribution). k = 1 gives a random tree.
Adjacency build_preferential_attachment(std::int64_t n, int k, std::uint64_t seed_value);

// A small world (Watts and Strogatz): the ring lattice joining each vertex v to v + 1 .. v + k / 2
// (mod n), each such edge drawn in the order j = 1 .. k / 2, v = 0 .. n-1 and rewired with
// probability rewire_permille / 1000 (one engine output modulo 1000) to v and a uniform vertex (one
// output modulo n, drawn again while it is v or already a neighbour of v); an edge that is
// already there is not added twice. n must exceed k + 1.
Adjacency build_small_world(std::int64_t n, int k, int rewire_permille, std::uint64_t seed_value);

// A random simple graph of n vertices: a random tree first (vertex v joined to one of 0 .. v-1),
// so that no vertex is left alone, then extra_edges drawn pairs (repeats and loops dropped); with
// isolated set the last vertex takes no part and has no neighbour. Every list is then shuffled:
// the order in which the searches enumerate candidates. Draws from gen, which goes on from there.
Adjacency build_random_tree_and_edges(int n, int extra_edges, bool isolated, std::mt19937_64 &gen);

// The graphs of the rule tests: build_random_tree_and_edges of 6 to 14 vertices with up to 2n - 1
// extra edges drawn, one in four with an isolated vertex, all drawn from gen.
Adjacency build_random_small(std::mt19937_64 &gen);

// A random simple graph of n vertices and exactly edges edges among the first n - n / 10 (the
// rest isolated), drawn with the program's generator after seed_random(seed_value), each list in
// increasing order. The generator goes on from where the drawing ended. Ends the process when the
// draws stop giving new edges (a broken generator).
Adjacency build_random_by_draws(int n, int edges, unsigned seed_value);

// Two dense clusters, vertices 0 .. n/2-1 and n/2 .. n-2, from attempts draws of pairs among the
// first n - 1 vertices with the program's generator after seed_random(seed_value): a pair within a
// cluster is kept, one across the clusters one time in ten; vertex n - 1 stays isolated. Lists in
// increasing order.
Adjacency build_two_clusters(int n, int attempts, unsigned seed_value);

// Every pair u < v of n vertices joined with probability density (std::bernoulli_distribution,
// so the graph depends on the standard library), the edges listed in that order; at least one
// edge (0 - n-1 when none was drawn). Some vertices may have no neighbour.
Adjacency build_bernoulli(int n, double density, std::mt19937 &gen);

// METIS text of adj with every list in increasing order.
std::string format_metis(Adjacency adj);

// METIS text of adj with every list in the order it holds.
std::string format_metis_as_listed(const Adjacency &adj);

// METIS text of adj with every list shuffled by std::mt19937_64(seed_value) (Fisher-Yates from the
// end): the order in which the searches enumerate a vertex's neighbours is the order read.
std::string format_metis_shuffled(Adjacency adj, std::uint64_t seed_value);

// The METIS text of build_grid(rows, cols), byte for byte format_metis(build_grid(rows, cols)),
// made line by line without the lists (for grids too large to hold as lists): as one text, or
// written to out (returns whether every write succeeded).
std::string format_grid_metis(std::int64_t rows, std::int64_t cols);
bool write_grid_metis(FILE *out, std::int64_t rows, std::int64_t cols);

// A two-way partition file: one line per vertex, 0 or 1.
std::string format_partition(const std::vector<int> &side);

// The ADD candidates of mollan's working state grouped by what their objective depends on. A
// vertex's ADD value, and whether it is a candidate at all, depend only on the global counters
// and on its class: its side, its degree and its number of neighbours in S. A pass therefore
// evaluates one value per non-empty class instead of one per vertex, and the tie list that a
// plain scan would build (the first tieCapacity tied vertices in increasing vertex order) is
// answered from the members of the tied classes, each class kept in vertex order.
//
// Only boundary vertices (with a neighbour on the other side) are kept. Moving any other vertex
// raises the cut by its degree, and since the cut is at most the smaller volume, the objective
// after such a move is never below the current one (exactly so in floating point: division and
// product round monotonically): such a vertex can never be the move that a pass applies, and a
// pass whose best does not improve applies nothing and draws nothing.
//
// Memory is proportional to nbNodes: a class exists only while it has members (at most nbNodes
// at once), found through a hash of its key. A class keeps its members in vertex order with
// ranks: as a treap whose nodes are the vertices themselves while it is small, as a bitmap with
// counts above it (from a fixed pool of at most 256, and never more than the classes there can
// be) once it holds a 512th of the vertices, so that the updates of the large classes that
// descents from random restarts meet touch a few cache lines instead of a tree path.
//
// The buckets describe the working state only after build_class_buckets; from then on every move
// of the working state reports the moved vertex through reclassify_around. Nothing else writes
// them.
#pragma once

#include <cstdint>

// Allocates the buckets for the graph just read (called by mollan's allocate_memory), contents
// undefined until the first build; free_class_buckets releases them.
void allocate_class_buckets();
void free_class_buckets();

// Groups every boundary vertex of set (under the current degvtoS and degvtoVS) by its class:
// O(nbNodes) (counting sort by class, then one linear treap construction or bitmap per class).
void build_class_buckets(const std::int32_t *set);

// After v has joined the other side (counters and neighbour counts already updated, the buckets
// still describing the state before the move): moves v and each of its neighbours, the only
// vertices whose side or neighbour counts changed, to the buckets of their new classes, or out
// of the buckets when they are no longer boundary vertices.
void reclassify_around(const std::int32_t *set, std::int64_t v);

// The outcome of one ADD pass of the plain scan (every vertex in ascending order through the
// tie-list rule) on the working state whose objective is sol, when its best value is below sol:
// that value and the length of its tie list (the number of candidates of that value, capped at
// tieCapacity). When no candidate is below sol the scan would apply nothing: count is then 0.
struct AddPass {
    std::int64_t best;
    std::int32_t count;
};

// Evaluates every non-empty class against the current counters and notes the classes tied for
// the best value, for tied_vertex. Costs one evaluation per non-empty class.
AddPass improving_add_pass(std::int64_t sol);

// The vertex at position index (0 <= index < count) of the tie list of the latest
// improving_add_pass with a non-zero count: the index-th smallest vertex number among the
// members of the tied classes. Valid until the next move.
std::int64_t tied_vertex(std::int32_t index);

// For tests: the number of non-empty classes, of those kept as bitmaps, of the classes tied in
// the latest improving_add_pass, and whether the buckets are consistent with set, degvtoS and
// degvtoVS (exactly the boundary vertices kept, each in the bucket of its class, each bucket a
// valid treap or counted bitmap of the form its size calls for).
std::int64_t class_count();
std::int64_t bitmap_class_count();
std::int64_t tied_class_count();
bool class_buckets_consistent(const std::int32_t *set);

// For tests: lets at most `most` classes be bitmaps at once (the others stay trees however large),
// until the next allocate_class_buckets.
void limit_class_bitmaps(std::int64_t most);

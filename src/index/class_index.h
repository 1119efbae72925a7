// The class index: the ADD candidates of the working bipartition (the variables of
// common/bipartition.h) grouped by what their objective depends on. A vertex's ADD value, and
// whether it is a candidate at all, depend only on the global counters and on its class: its side,
// its degree and its number of neighbours in S. A pass therefore evaluates one value per non-empty
// class instead of one per vertex, and the tie list that a plain scan would build (the first
// TIE_CAPACITY tied vertices in increasing vertex order) is answered from the members of the tied
// classes, each class kept in vertex order.
//
// Only boundary vertices (with a neighbour on the other side) are kept. Moving any other vertex
// raises the cut by its degree, and since the cut is at most the smaller volume, the objective
// after such a move is never below the current one (exactly so in floating point: division and
// product round monotonically): such a vertex can never be the move that a pass applies, and a
// pass whose best does not improve applies nothing and draws nothing.
//
// Memory is proportional to nbNodes: a class exists only while it has members (at most nbNodes
// at once), found through a hash of its key (slot_hash.h). A class keeps its members in vertex
// order with ranks: as a treap whose nodes are the vertices themselves while it is small
// (ordered_member_set.h), as a counted bitmap (counted_bitmap.h; from a fixed pool of at most
// 256, and never more than the classes there can be) once it holds a 512th of the vertices, so that
// the updates of the large classes that descents from random restarts meet touch a few cache lines
// instead of a tree path.
//
// The index describes the working state only after build_class_index; from then on every move
// of the working state reports the moved vertex through reclassify_around. Nothing else writes
// it.
#pragma once

#include <cstdint>

// Allocates the index for the graph just read (called from a program's allocate_memory), contents
// undefined until the first build; free_class_index releases it.
void allocate_class_index();
void free_class_index();

// Groups every boundary vertex of set (under the current degvtoS and degvtoVS) by its class:
// O(nbNodes) (counting sort by class, then one linear treap construction or bitmap per class).
void build_class_index(const std::int32_t *set);

// After v has joined the other side (counters and neighbour counts already updated, the index
// still describing the state before the move): moves v and each of its neighbours, the only
// vertices whose side or neighbour counts changed, to their new classes, or out of the index
// when they are no longer boundary vertices.
void reclassify_around(const std::int32_t *set, std::int64_t v);

// The outcome of one ADD pass of the plain scan (every vertex in ascending order through the
// tie-list rule) on the working state whose objective is sol, when its best value is below sol:
// that value and the length of its tie list (the number of candidates of that value, capped at
// TIE_CAPACITY). When no candidate is below sol the scan would apply nothing: count is then 0.
struct AddPass {
    std::int64_t best;
    std::int32_t count;
};

// Evaluates every non-empty class against the current counters and notes the classes tied for
// the best value, for select_tied_vertex. Costs one evaluation per non-empty class.
AddPass evaluate_add_pass(std::int64_t sol);

// The vertex at position index (0 <= index < count) of the tie list of the latest
// evaluate_add_pass with a non-zero count: the index-th smallest vertex number among the
// members of the tied classes. Valid until the next move.
std::int64_t select_tied_vertex(std::int32_t index);

// For tests: the number of non-empty classes, of those kept as bitmaps, of the classes tied in
// the latest evaluate_add_pass, and whether the index is consistent with set, degvtoS and
// degvtoVS (exactly the boundary vertices kept, each in its class, each class a valid treap or
// counted bitmap of the form its size calls for).
std::int64_t count_classes();
std::int64_t count_bitmap_classes();
std::int64_t count_tied_classes();
bool is_class_index_consistent(const std::int32_t *set);

// For tests: lets at most `most` classes be bitmaps at once (the others stay trees however large),
// until free_class_index.
void limit_class_bitmaps(std::int64_t most);

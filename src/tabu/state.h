// Bipartition state of kelvane and morsund (with the shared names of bipartition.h). Between two
// full rebuilds (initialize) it is changed only by move_node_to_S, move_node_to_VS, swap_nodes
// and revert_node, each of which keeps every counter and the boundary set exact.
#pragma once

#include <cstdint>

#include "common/bipartition.h"
#include "common/defs.h"

// Boundary: setCut[0 .. sizeCut) lists exactly the vertices with a neighbour on the other side;
// posCut[v] is v's index there, or -1. initialize leaves it in increasing vertex order; moves
// append on insertion and move the last entry into a freed slot, and the tabu search scans it
// in that stored order.
extern std::int64_t *setCut;
extern std::int64_t *posCut;
extern std::int64_t sizeCut;

// setVS[0 .. sizeVS) lists the vertices of VS in increasing order after rebuild_state; only the
// greedy construction keeps it during its moves, every other move leaves it stale. Nothing but
// the greedy construction (which builds its own) and check_sol reads it: a caller of check_sol
// rebuilds it first (rebuild_vs_list).
extern std::int64_t *setVS;

// Tabu tenures, cleared by a phase stamp instead of a pass over all vertices: tabuTenure[v] is
// tenureBase plus the tenure v received in the current phase, and each phase raises tenureBase
// by TENURE_SPAN, which puts every entry of an earlier phase at or below the new base (tenure 0).
// A tenure is a 32-bit value, negative included; a vertex is tabu while the phase's iteration
// counter (never negative) is below its tenure.
extern std::int64_t *tabuTenure;
extern std::int64_t tenureBase;
constexpr std::int64_t TENURE_SPAN = (std::int64_t)1 << 33;

// Every tenure becomes 0 (the start of a tabu phase).
void clear_tenures();

inline bool is_tabu(std::int64_t v, std::int32_t iter) {
    return tabuTenure[v] > tenureBase + iter;
}

inline void set_tenure(std::int64_t v, std::int32_t tenure) {
    tabuTenure[v] = tenureBase + tenure;
}

// v's tenure in the current phase (0 when v has not moved in it).
inline std::int32_t tabu_tenure(std::int64_t v) {
    const std::int64_t tenure = tabuTenure[v] - tenureBase;
    return tenure >= INT32_MIN ? (std::int32_t)tenure : 0;
}

// Vertex ages (weiNodes), kept in constant time per move: instead of aging every vertex on each
// move and zeroing all ages at each clearing, a move stamps the moved vertex and a clearing
// stamps the clock. The age of v (the number of moves since v's own last move, or since the last
// clearing) is node_age(v), the same value at every point where a search reads it.
extern std::int64_t moveCounter;   // moves (set_node_weight calls) since the start
extern std::int64_t *moveStamp;    // per vertex, moveCounter right after its last move
extern std::int64_t ageClearStamp; // moveCounter at the last clear_node_weights

// Failure texts of initialize, which differ between kelvane and morsund; defined per program.
extern const char *const initializeVolumeError;
extern const char *const initializeSolError;

inline std::int32_t node_age(std::int64_t v) {
    std::int64_t since = moveStamp[v] > ageClearStamp ? moveStamp[v] : ageClearStamp;
    return (std::int32_t)(moveCounter - since);
}

// Every age becomes 0.
inline void clear_node_weights() {
    ageClearStamp = moveCounter;
}

// Every other vertex ages by one move; v's age becomes 0.
inline void set_node_weight(const std::int64_t &v) {
    moveCounter++;
    moveStamp[v] = moveCounter;
}

// Allocates the per-vertex arrays of the state (none cleared, ages at 0); releases them. The
// move journal is allocated beside them (allocate_search_memory).
void allocate_partition_state();
void free_partition_state();

// Rebuilds every counter, setVS and the boundary set from set. Ends the process when a side has
// volume 0 (initializeVolumeError). A rebuild of setFlag itself stands for a setFlag written
// wholesale: the next copy into globalsetFlag copies every entry.
void rebuild_state(const std::int32_t *set);

// rebuild_state, then verifies that sol is the objective of set (initializeSolError otherwise).
void initialize(const std::int32_t *set, const std::int64_t &sol);

// Verifies that sol is the objective of the kept counters; on a mismatch prints both values and
// ends the process with initializeSolError, as initialize does.
void verify_objective(const std::int64_t &sol);

// setVS[0 .. sizeVS) becomes the vertices with set[i] != 0, in increasing order.
void rebuild_vs_list(const std::int32_t *set);

// Puts setCut into increasing vertex order, the order a rebuild gives, and posCut to match, at a
// cost of what the boundary holds.
void sort_boundary();

// globalsetFlag becomes a copy of setFlag. Costs the entries that changed since the last copy:
// every move and revert of a vertex on setFlag notes it; a rebuild of setFlag, a call of
// note_setflag_rewritten or more changes than journal_capacity() make the next copy a whole one.
void copy_run_best_membership();

// setFlag has been written other than by the moves (a start copied into it): the next copy into
// globalsetFlag takes every entry. Every writer of whole memberships into setFlag calls it, or
// rebuilds setFlag, before the run best is next recorded.
void note_setflag_rewritten();

// Moves v (in VS, resp. S) to the other side, keeping every counter and the boundary set.
void move_node_to_S(std::int32_t *set, std::int64_t v);
void move_node_to_VS(std::int32_t *set, std::int64_t v);

// Exchanges a (in S) and its neighbour b (in VS); the side sizes stay.
void swap_nodes(std::int32_t *set, std::int64_t a, std::int64_t b);

// Takes v of setFlag back to the other side without aging any vertex: the counters, the
// neighbour counts, the boundary set and the membership become those of the move, the ages stay
// (undoing a move is no move: a rebuild would not touch them either).
void revert_node(std::int64_t v);

// Capacity of the journals of moves on setFlag (the move journal, the entries changed since the
// last copy into globalsetFlag): half the vertices, and at least 2.
std::int64_t journal_capacity();

// Boundary upkeep for a vertex about to move; reads only the state before the move.
void cut_set_update(const std::int32_t *set, const std::int64_t &move_node);

inline void cut_set_insert(std::int64_t x) {
    setCut[sizeCut] = x;
    posCut[x] = sizeCut;
    sizeCut++;
}

inline void cut_set_remove(std::int64_t x) {
    std::int64_t p = posCut[x];
    std::int64_t last = setCut[sizeCut - 1];
    setCut[p] = last;
    posCut[last] = p;
    posCut[x] = -1;
    sizeCut--;
}

// Debugging validator of the whole state against a recomputation from set; on no program path.
void check_sol(const std::int32_t *set, const std::int64_t &sol);

// Bipartition state of kelvane and morsund (with the shared names of bipartition.h). Between two
// full rebuilds (initialize) it is changed only by move_node_to_S, move_node_to_VS and
// swap_nodes, each of which keeps every counter and the boundary set exact.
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

// setVS[0 .. sizeVS) lists the vertices of VS in increasing order after initialize; only the
// greedy construction keeps it during its moves, every other move leaves it stale.
extern std::int64_t *setVS;

// Tabu tenures: vertex v is tabu while the phase's iteration counter is below tabuTenure[v].
extern std::int32_t *tabuTenure;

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

// Allocates the per-vertex arrays of the state (none cleared, ages at 0); releases them.
void allocate_partition_state();
void release_partition_state();

// Rebuilds every counter, setVS and the boundary set from set. Ends the process when a side has
// volume 0 (initializeVolumeError).
void rebuild_state(const std::int32_t *set);

// rebuild_state, then verifies that sol is the objective of set (initializeSolError otherwise).
void initialize(const std::int32_t *set, const std::int64_t &sol);

// Moves v (in VS, resp. S) to the other side, keeping every counter and the boundary set.
void move_node_to_S(std::int32_t *set, std::int64_t v);
void move_node_to_VS(std::int32_t *set, std::int64_t v);

// Exchanges a (in S) and its neighbour b (in VS); the side sizes stay.
void swap_nodes(std::int32_t *set, std::int64_t a, std::int64_t b);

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

// The graph reader of kelvane and morsund: 64-bit ids.
void read_graph(const char *filename);

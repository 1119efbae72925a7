// mollan's working bipartition state and its memetic variables. The bipartition counters carry
// the shared names of common/bipartition.h and are defined here. Unlike kelvane's state there is
// no boundary set, no list of VS vertices and no vertex ages: a move of mollan's operators keeps
// only the membership array, the two volumes, the two sizes, the cut and the neighbour counts.
// Any array that is to be improved is first brought into this one working state by initial_sol.
#pragma once

#include <cstdint>

#include "common/bipartition.h"
#include "common/graph.h"

// Fixed parameters of the memetic algorithm; no argument sets them.
constexpr std::int32_t p = 100;               // population size
constexpr std::int32_t tournamentSize = 2;    // parent selections per generation
constexpr std::int32_t restartLength = 1;     // restart limit of LS and RLS
constexpr std::int32_t maxRLSDepth = 1000000; // alternations without improvement ending RLS

// Population: member i is popPool[i] (nbNodes entries) with objective popSol[i]. Every member
// has two sides of positive volume and popSol[i] is the objective of popPool[i].
extern std::int32_t **popPool;
extern std::int64_t *popSol;
extern double ps; // probability that a vertex is drawn into VS by the current population draw

// The two parents; crossover turns them into the two offspring in place.
extern std::int32_t *mom;
extern std::int32_t *dad;
extern std::int64_t solMom; // objective of mom
extern std::int64_t solDad; // objective of dad

// mollan's reader: 32-bit ids, "Error in reading file1\n" when the file cannot be opened.
void read_graph(const char *filename);

// allocate_memory (declared in common/graph.h, called by the reader) allocates every per-vertex
// array and the population, contents undefined. free_memory releases them and the graph and
// leaves every pointer null and every counter 0.
void free_memory();

// Bytes of everything allocate_memory allocates beside the graph, at its largest (the state, the
// population, the candidate index): what a polish of the run's best must fit beside.
long long state_memory_bytes();

// Overwrites set[0 .. nbNodes) in ascending order with random_draw() % 2, one draw per vertex. The
// result may leave a side with volume 0.
void restart_set(std::int32_t *set);

// Rebuilds the working state from set and writes its objective into sol (the previous value of
// sol is not read). A side of volume 0 ends the process with status 255.
void initial_sol(const std::int32_t *set, std::int64_t &sol);

// The candidate index of the working state: the ADD candidates grouped by class
// (index/class_index.h) and the sorted boundary (index/boundary_bitmap.h). initial_sol leaves both
// stale; an operator brings the part it needs up to date (O(nbNodes), at most once per rebuild) and
// the moves below keep every part that is up to date so from then on.
bool is_class_index_current();
void prepare_class_index(const std::int32_t *set);
void prepare_boundary(const std::int32_t *set);

// The moves of mollan's operators, the only changes of the working state between two rebuilds.
// Each updates set[v], the counters, the neighbour counts and the candidate index together, at
// the cost of the degrees of the moved vertices. move_to_S takes a vertex of VS, move_to_VS one
// of S; swap_ends exchanges a (in S) with its neighbour b (in VS).
extern std::int64_t appliedMoves; // moves applied since the program started (ADD or SWAP)
void move_to_S(std::int32_t *set, std::int64_t v);
void move_to_VS(std::int32_t *set, std::int64_t v);
void swap_ends(std::int32_t *set, std::int64_t a, std::int64_t b);

// Whether both sides of set have positive volume (so initial_sol accepts it).
bool sides_have_volume(const std::int32_t *set);

// Copies a whole membership array (nbNodes entries).
inline void copy_membership(std::int32_t *to, const std::int32_t *from) {
    for (std::int64_t i = 0; i < nbNodes; i++) {
        to[i] = from[i];
    }
}

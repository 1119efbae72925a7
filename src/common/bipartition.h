// Bipartition variables that all three programs keep under the same names. They are declared
// here and defined once per program: by common_state in kelvane and morsund, by mollan_core in
// mollan. Membership arrays hold 0 for a vertex of S and 1 for a vertex of VS.
#pragma once

#include <cstdint>

// Counters of the working membership array
extern std::int64_t volumeS, volumeVS; // sum of adjacLength over each side
extern std::int64_t sizeS, sizeVS;     // number of vertices on each side
extern std::int64_t cG;                // neighbour entries i -> k with i in S and k in VS
extern std::int64_t *degvtoS;          // per vertex, neighbours in S
extern std::int64_t *degvtoVS;         // per vertex, neighbours in VS

// Current solution and the run's best
extern std::int32_t *setFlag;       // the search's membership array
extern std::int64_t localBestSol;   // objective of setFlag between components
extern std::int32_t *globalsetFlag; // membership of globalBestSol
extern std::int64_t globalBestSol;  // best objective of the current run

// Recounts degvtoS and degvtoVS of every vertex from the membership array set (a neighbour with
// entry 0 counts toward S, any other toward VS): the neighbour-count step of every full rebuild.
void recount_neighbour_sides(const std::int32_t *set);

// Recounts volumeS, volumeVS, sizeS, sizeVS and cG from the membership array set (entry 0: S,
// any other: VS; each cut edge counted once, from its end in S): the first step of every full
// rebuild and of the result validator.
void count_sides(const std::int32_t *set);

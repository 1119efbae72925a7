// Bipartition variables that all three programs keep under the same names, defined here once.
// Each program's state allocates the arrays and keeps the counters: the tabu state of kelvane
// and morsund (tabu/state.h), mollan's reduced state (mollan/state.h). Membership arrays hold 0
// for a vertex of S and 1 for a vertex of VS.
#pragma once

#include <cstdint>

#include "common/defs.h"
#include "common/graph.h"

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

// The figures of a bipartition of the loaded graph, recounted from its membership array.
struct PartitionCounts {
    std::int64_t size[2];   // vertices in S (0) and in VS (1)
    std::int64_t volume[2]; // sum of adjacLength over each side
    std::int64_t cut;       // edges between the sides
};

// The one recount of sides, volumes and cut from the membership array set (entries 0 or 1;
// each cut edge counted once, from its end in S). Reads nothing but set and the graph.
PartitionCounts count_partition(const std::int32_t *set);

// Sets volumeS, volumeVS, sizeS, sizeVS and cG to count_partition(set): the first step of every
// full rebuild and of the result validator.
void count_sides(const std::int32_t *set);

// Counter-level steps of the moves, shared by kelvane's and morsund's state and by mollan's.
// Each reads the counters as they are before the move; none touches a neighbour.

// The cut and the two volumes after moving v (of degree `degree`) to the other side.
struct MoveCounts {
    std::int64_t cut;
    std::int64_t volumeS;
    std::int64_t volumeVS;
};

inline MoveCounts move_counts(const std::int32_t *set, std::int64_t v, std::int64_t degree) {
    if (set[v] == 1) {
        return {cG - degvtoS[v] + degvtoVS[v], volumeS + degree, volumeVS - degree};
    }
    return {cG + degvtoS[v] - degvtoVS[v], volumeS - degree, volumeVS + degree};
}

// The objective after moving v (of degree `degree`) to the other side. The move must leave both
// sides with positive volume (move_keeps_sides).
inline std::int64_t eval_move(const std::int32_t *set, std::int64_t v, std::int64_t degree) {
    const MoveCounts c = move_counts(set, v, degree);
    return objective_value(c.cut, c.volumeS, c.volumeVS);
}

// Whether a candidate bipartition with cut `cut` and smaller side volume `smaller` (cut <=
// smaller, as in every bipartition) is certainly worse than a best value `best` of its tie list:
// its exact conductance is at least two fixed-point units above best, and objective_value, whose
// double computation is off by far less than one unit, cannot bring it down to best. Exact
// integer arithmetic without the division; it needs the graph's total volume to be at most
// CERTAIN_VOLUME_LIMIT, so that both products fit in 64 bits.
constexpr std::int64_t CERTAIN_VOLUME_LIMIT = 1800000000;

inline bool certainly_worse(std::int64_t cut, std::int64_t smaller, std::int64_t best) {
    return cut * MAX_INT >= (best + 2) * smaller;
}

// Whether moving v leaves both sides non-empty and of positive volume.
inline bool move_keeps_sides(const std::int32_t *set, std::int64_t v, std::int64_t degree) {
    if (set[v] == 1) {
        return sizeVS > 1 && volumeVS - degree > 0;
    }
    return sizeS > 1 && volumeS - degree > 0;
}

// The cut after exchanging a (in S) with its neighbour b (in VS): the +2 is the edge between
// them, which stays cut (once a has left S, b counts one neighbour fewer in S, one more in VS).
inline std::int64_t swap_cut(std::int64_t a, std::int64_t b) {
    return cG + degvtoS[a] - degvtoVS[a] + degvtoVS[b] - degvtoS[b] + 2;
}

// The objective after exchanging a (in S) with its neighbour b (in VS). Both volumes stay
// positive: each side gains the degree of a vertex that has at least this edge.
inline std::int64_t eval_swap(std::int64_t a, std::int64_t b) {
    return objective_value(swap_cut(a, b), volumeS + adjacLength[b] - adjacLength[a],
                           volumeVS + adjacLength[a] - adjacLength[b]);
}

// The counters of moving v from VS to S (resp. S to VS): volumes, cut, sizes.
inline void count_move_to_S(std::int64_t v) {
    const std::int64_t d = adjacLength[v];
    volumeS += d;
    volumeVS -= d;
    cG = cG - degvtoS[v] + degvtoVS[v];
    sizeS++;
    sizeVS--;
}

inline void count_move_to_VS(std::int64_t v) {
    const std::int64_t d = adjacLength[v];
    volumeS -= d;
    volumeVS += d;
    cG = cG + degvtoS[v] - degvtoVS[v];
    sizeS--;
    sizeVS++;
}

// An exchange of the two ends of a cut edge: a (in S) goes to VS, b (in VS) to S.
struct Exchange {
    std::int64_t a;
    std::int64_t b;
};

// The counters of exchanging a (in S) with its neighbour b (in VS); the sizes stay.
inline void count_swap(std::int64_t a, std::int64_t b) {
    volumeS += adjacLength[b] - adjacLength[a];
    volumeVS += adjacLength[a] - adjacLength[b];
    cG = swap_cut(a, b);
}

// The neighbour counts after v has joined S (resp. VS).
inline void shift_neighbours_to_S(std::int64_t v) {
    const std::int64_t *neighbours = adjacTable[v];
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        degvtoS[neighbours[j]]++;
        degvtoVS[neighbours[j]]--;
    }
}

inline void shift_neighbours_to_VS(std::int64_t v) {
    const std::int64_t *neighbours = adjacTable[v];
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        degvtoS[neighbours[j]]--;
        degvtoVS[neighbours[j]]++;
    }
}

// Capacity of every tie list; later ties are dropped.
constexpr std::int32_t TIE_CAPACITY = 10000;

// A list of equally good candidates, scanned in a fixed order: a strictly better value restarts
// it with the candidate, an equal one is appended while fewer than TIE_CAPACITY are held. A local
// of the call that uses it (fixed size, nothing allocated).
template <typename Entry> struct TieList {
    std::int64_t best = MAX_INT;
    std::int32_t count = 0;
    Entry entries[TIE_CAPACITY];

    void reset() {
        best = MAX_INT;
        count = 0;
    }

    void offer(std::int64_t value, const Entry &entry) {
        if (value < best) {
            best = value;
            entries[0] = entry;
            count = 1;
        } else if (value == best && count < TIE_CAPACITY) {
            entries[count++] = entry;
        }
    }
};

// Flow polish of a bipartition: repeated MQI (max-flow quotient-cut improvement) steps on either
// side, each from one s-t minimum cut. A step works on one side A: with phi = cut / vol(A) it
// finds the subset T of A that minimises cut(T) - phi vol(T) and, when T is neither empty nor
// A and the fixed-point objective (objective_value) of T against the rest strictly falls, A
// becomes T (the rest of A joins the other side). Such a T has cut(T) / vol(T) < phi, which
// lowers the true conductance whichever side A is: if A is the smaller side, vol(T) <= vol(A)
// is still the smaller volume; if A is the larger one, cut(T) < cut vol(T) / vol(A) <= cut
// (vol - vol(T)) / vol(B), B the other side, because vol(T) <= vol(A). The fixed-point rule
// keeps a value from ever rising even where the double arithmetic rounds.
//
// Reads the graph (graph.h) and a membership array (0: S, 1: VS), writes the membership array;
// keeps no other state between calls and draws no random number. Work per step grows with the
// side it works on and its edges; the O(n) bookkeeping and the network are allocated once per
// call (the network for the larger side, grown when a side outgrows it).
#pragma once

#include <cstdint>

// What a polish did: the objective before and after (objective_value of the membership array)
// and the number of steps kept.
struct PolishResult {
    std::int64_t objectiveBefore;
    std::int64_t objective;
    std::int64_t steps;
};

// Called after each kept step with the objective the step reached (may be null). The programs
// read their run clock here.
using PolishObserver = void (*)(std::int64_t objective);

// Polishes membership: steps on the smaller-volume side (side 0 on a tie) while they are kept,
// then on the other side, alternating whenever a step is not kept, until a step on each side in
// turn leaves the partition as it is. Both sides must have positive volume (otherwise nothing
// is done and both objectives are -1). The result's objective never exceeds objectiveBefore.
PolishResult polish_partition(std::int32_t *membership, PolishObserver on_improvement);

// Steps on side `side` (0 or 1) alone while they are kept: the side ends as the subset of its
// vertices of least cut(T) / vol(T), up to the fixed point's resolution (MQI's guarantee: a
// better subset of the side is a subset of each T found).
PolishResult
polish_side(std::int32_t *membership, std::int32_t side, PolishObserver on_improvement);

// Bookkeeping per vertex of the graph: the side order (4 bytes), the network index (4) and the
// cut side (1).
constexpr long long POLISH_BYTES_PER_GRAPH_VERTEX = 9;

// Bytes of the flow network per vertex of the side a step works on, and per neighbour entry of
// its vertices inside the side (an edge inside the side counts at both ends), at their largest.
// Per vertex: the terminal capacities and the sink arc's flow (24), the row start (4), the warm
// start's excess, distance and queue entry (16); LEMON's SmartDigraph node (8), its terminal arc
// with capacity and flow (32), Preflow's excess (8) and elevator (32), the first phase's queue
// and flags (5). Per entry: the edge as added (8 of its 16), the row arc's head, reverse,
// capacity and flow (24), LEMON's arc (16), its capacity (8) and its flow (8). A vertex of
// degree 4 inside the side: 129 + 4 x 64 = 385 bytes.
constexpr long long POLISH_BYTES_PER_SIDE_VERTEX = 24 + 4 + 16 + 8 + 32 + 8 + 32 + 5;
constexpr long long POLISH_BYTES_PER_SIDE_ENTRY = 8 + 24 + 16 + 8 + 8;

// The largest number of bytes a polish of the loaded graph can take: the bookkeeping and a
// network for a side of n - 1 vertices holding every edge.
long long polish_memory_bytes();

// Ends the process with one line on stderr and status 255 when polish_memory_bytes() does not
// fit in memory_budget_bytes() beside the graph and bytes_in_use bytes of the caller's, or when
// the graph is beyond the flow network's 32-bit numbering of nodes and arcs. The programs call
// it before their first run.
void check_polish_memory(long long bytes_in_use);

// The flow library the polish is built on, for messages and reports.
const char *polish_flow_library();

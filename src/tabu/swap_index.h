// The cut-edge index of a SWAP exploration: the cut edges of setFlag grouped by what an
// exchange's objective depends on, so that a pass evaluates one value per class instead of one
// per cut edge, and answers exactly what the exploration's plain pass answers.
//
// The exchange of a (in S) with its neighbour b (in VS) gives the cut cG + 2 + sigma and the
// volumes volumeS + delta and volumeVS - delta, with sigma = degvtoS[a] - degvtoVS[a] +
// degvtoVS[b] - degvtoS[b] and delta = d(b) - d(a): the same integers as eval_swap's, so the
// value of a class (delta, sigma) is bit for bit the value of each of its edges. The plain pass
// visits every cut edge once from its lower-numbered end x, at index j of x's neighbour list, in
// increasing (x, j); each class keeps its edges as an ordered set of (x, j) with ranks, so that
// the tie at index r of the pass's list, the r-th tied edge in that order, is found by rank
// over the tied classes.
//
// An exchange changes the classes of the edges at the pair and at their neighbours (their
// counts of neighbours in S change) and the cut status of the edges at the pair only: before
// it, start_indexed_swap takes those edges out; after it, finish_indexed_swap puts the ones now
// cut back in. Cost: the degrees of the pair and of its neighbours, times a logarithm.
//
// The index describes setFlag only between build_swap_index and the end of the exploration, and
// only when every move of setFlag in between goes through start_indexed_swap and
// finish_indexed_swap. Nothing is allocated after allocate_swap_index but the scratch of the
// exchanged pair's neighbourhood, which grows by doubling.
#pragma once

#include <cstdint>

#include "common/bipartition.h"

// Bytes per vertex of what allocate_swap_index allocates: edge nodes of 24 bytes and a 32-bit
// free-list entry each, for a seventh of the vertices (and at least SWAP_INDEX_MIN_NODES).
// Beside it, a fixed table of SWAP_INDEX_CLASSES classes. An exploration whose cut does not fit
// keeps the plain pass.
constexpr long long SWAP_INDEX_BYTES_PER_VERTEX = 4;
constexpr std::int64_t SWAP_INDEX_MIN_NODES = 1 << 14;
constexpr std::int64_t SWAP_INDEX_CLASSES = 1 << 12;

// When an exploration uses the index (decided at its start, from cG): from SWAP_INDEX_FROM cut
// edges, when they fit the nodes. Measured with BM_SwapIndexCrossover on column splits of grids
// 100 wide: at a cut of 25 edges the index costs 0.38 us a pass against 0.45 to 0.76 us for the
// plain pass, at 100 0.43 against 1.6 to 2.6 us, at 1,000 1.4 against 32 us (explorations of 50
// passes, their build and close included); with BM_SwapPassOn the index costs a sixth to a
// tenth of the plain pass on 3elt, 4elt, delaunay_n15, a geometric graph of 10^5 vertices and a
// power-law graph of 2 x 10^4, two thirds on add20. Below some 25 cut edges the pass is too
// cheap to measure the difference; an exchange at a hub costs the hub's neighbourhood times a
// logarithm where the plain pass costs the cut. Tests may change swapIndexFrom; at 0 the index
// is used whenever its build fits.
constexpr std::int64_t SWAP_INDEX_FROM = 50;
extern std::int64_t swapIndexFrom;

void allocate_swap_index();
void free_swap_index();

// Whether an exploration starting now on setFlag uses the index.
bool swap_index_pays();

// Indexes every cut edge of setFlag. Returns false, leaving no index, when they do not fit.
bool build_swap_index();

// Before journaled_swap(a, b) on setFlag: takes out the edges whose class the exchange changes.
void start_indexed_swap(std::int64_t a, std::int64_t b);

// After journaled_swap(a, b): puts those that are cut back into their new classes. Returns false
// when the index ran out of room; it then no longer describes the state, and the exploration
// goes on with the plain pass.
bool finish_indexed_swap();

// The plain pass's tie list at the current counters: its best value and its length, capped at
// TIE_CAPACITY. Notes the tied classes for select_swap.
struct SwapTies {
    std::int64_t best;
    std::int32_t count;
};
SwapTies evaluate_swaps();

// The entry at index (0 <= index < count) of the list of the latest evaluate_swaps.
Exchange select_swap(std::int32_t index);

// For tests: keeps at most `most` edge nodes (the index then runs out of room sooner), until the
// next allocate_swap_index.
void limit_swap_index_room(std::int64_t most);

// For tests: whether the index holds exactly the cut edges of setFlag, each in the set of its
// class, every set a valid ordered set with valid sizes and counts.
bool is_swap_index_consistent();

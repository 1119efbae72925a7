/*
 * Maintains a sorted copy of the boundary across the exchanges of a SWAP exploration. An update
 * collects the vertices whose status may have changed, sorts them and merges them with the old
 * list into the spare array, which then trades places with the list. posCut decides whether a
 * touched vertex belongs, so update_sorted_boundary has to run after swap_nodes has brought posCut
 * up to date.
 */
#include "tabu/sorted_boundary.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/state.h"

namespace {

// Grows an array of `used` valid entries to at least `need` entries (doubling, so that a whole
// exploration allocates a logarithmic number of times).
void grow(std::int64_t *&array, std::int64_t used, std::int64_t need, std::int64_t &capacity) {
    const std::int64_t larger = MAX(need, 2 * capacity);
    auto *fresh = checked_alloc<std::int64_t>(larger, "the SWAP exploration");
    // With used 0 the old contents are simply dropped; the caller overwrites them.
    if (used > 0) {
        memcpy(fresh, array, (size_t)used * sizeof(std::int64_t));
    }
    free(array);
    array = fresh;
    capacity = larger;
}

} // namespace

void build_sorted_boundary(SortedBoundary &b) {
    b.capacity = MAX(2 * sizeCut, (std::int64_t)64);
    b.list = checked_alloc<std::int64_t>(b.capacity, "the SWAP exploration");
    b.spare = checked_alloc<std::int64_t>(b.capacity, "the SWAP exploration");
    b.touchedCapacity = 64;
    b.touched = checked_alloc<std::int64_t>(b.touchedCapacity, "the SWAP exploration");
    b.size = sizeCut;
    if (sizeCut > 0) {
        memcpy(b.list, setCut, (size_t)sizeCut * sizeof(std::int64_t));
    }
    std::sort(b.list, b.list + b.size);
}

void update_sorted_boundary(SortedBoundary &b, std::int64_t s, std::int64_t u) {
    const std::int64_t need = 2 + adjacLength[s] + adjacLength[u];
    if (need > b.touchedCapacity) {
        grow(b.touched, 0, need, b.touchedCapacity);
    }
    std::int64_t touched = 0;
    b.touched[touched++] = s;
    b.touched[touched++] = u;
    for (std::int64_t j = 0; j < adjacLength[s]; j++) {
        b.touched[touched++] = adjacTable[s][j];
    }
    for (std::int64_t j = 0; j < adjacLength[u]; j++) {
        b.touched[touched++] = adjacTable[u][j];
    }
    std::sort(b.touched, b.touched + touched);
    // s and u are neighbours and may share others, so the collected vertices hold duplicates that
    // could enter the list twice.
    touched = std::unique(b.touched, b.touched + touched) - b.touched;
    if (b.size + touched > b.capacity) {
        grow(b.list, b.size, b.size + touched, b.capacity);
        // Starting from 0 makes the new spare exactly as large as list, which the pointer swap
        // below relies on.
        std::int64_t spare_capacity = 0;
        grow(b.spare, 0, b.capacity, spare_capacity);
    }
    // A vertex outside touched kept its status (it and all its neighbours kept their sides);
    // a touched one is in the boundary exactly when posCut says so.
    std::int64_t i = 0;
    std::int64_t k = 0;
    std::int64_t out = 0;
    while (i < b.size || k < touched) {
        if (k == touched || (i < b.size && b.list[i] < b.touched[k])) {
            b.spare[out++] = b.list[i++];
            continue;
        }
        // List 2, 5, 9 with touched 5, 7, where only 7 is in the boundary now, gives 2, 7, 9.
        const std::int64_t x = b.touched[k++];
        if (i < b.size && b.list[i] == x) {
            i++;
        }
        if (posCut[x] != -1) {
            b.spare[out++] = x;
        }
    }
    std::swap(b.list, b.spare);
    b.size = out;
}

void free_sorted_boundary(SortedBoundary &b) {
    free(b.list);
    free(b.spare);
    free(b.touched);
    b = SortedBoundary();
}

/*
 * Holds the bipartition state and keeps its counters, neighbour counts and boundary set exact
 * through single moves, swaps and reverts, without recounting the graph. A move first adjusts the
 * global counters, then the boundary, then the age stamp and the neighbour counts, and writes the
 * membership last, because the boundary step reads the state before the move. Moves on setFlag are
 * also listed, so that copying it into globalsetFlag can be limited to the changed entries.
 * allocate_partition_state leaves the side counters and the boundary unset; rebuild_state has to
 * fill them before the first move.
 */
#include "tabu/state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "common/fatal.h"
#include "common/graph.h"

std::int64_t *setCut = nullptr;
std::int64_t *posCut = nullptr;
std::int64_t sizeCut = 0;
std::int64_t *setVS = nullptr;
std::int64_t *tabuTenure = nullptr;
std::int64_t tenureBase = 0;
std::int64_t moveCounter = 0;
std::int64_t *moveStamp = nullptr;
std::int64_t ageClearStamp = 0;

namespace {

// The vertices moved on setFlag since the last copy into globalsetFlag (repeats included), or
// copyWholeRunBest when that copy must take every entry (after a rebuild of setFlag, or more
// moves than the list holds).
std::int64_t *changedSinceCopy = nullptr;
std::int64_t changedCount = 0;
// True at first because globalsetFlag holds nothing yet to which single entries could be applied.
bool copyWholeRunBest = true;

inline void note_setflag_change(const std::int32_t *set, std::int64_t v) {
    // Moves on another membership array do not concern globalsetFlag, and once a whole copy is due
    // the list has no use.
    if (set != setFlag || copyWholeRunBest) {
        return;
    }
    if (changedCount == journal_capacity()) {
        copyWholeRunBest = true;
        return;
    }
    changedSinceCopy[changedCount++] = v;
}

} // namespace

std::int64_t journal_capacity() {
    return MAX(nbNodes / 2, (std::int64_t)2);
}

namespace {

// The searches read the per-vertex arrays at scattered vertices (the boundary, the neighbours of
// a move): on large graphs each read would otherwise also cost a page-table walk. Arrays of 2 MB
// and more are allocated on 2 MB boundaries and marked for transparent huge pages (the system
// may decline; nothing depends on it but speed). Released with free, like every array.
template <typename T> T *state_array(std::int64_t count, const char *what) {
    const std::size_t huge = (std::size_t)1 << 21;
    const std::size_t bytes = (std::size_t)count * sizeof(T);
    // The division keeps both the byte count and its rounding up from overflowing; other sizes,
    // and a failed aligned allocation, go to checked_alloc. 3,000,000 bytes round up to 4,194,304.
    if (count > 0 && (std::size_t)count <= SIZE_MAX / 2 / sizeof(T) && bytes >= huge) {
        const std::size_t rounded = (bytes + huge - 1) & ~(huge - 1);
        void *block = nullptr;
        if (posix_memalign(&block, huge, rounded) == 0) {
            madvise(block, rounded, MADV_HUGEPAGE);
            return static_cast<T *>(block);
        }
    }
    return checked_alloc<T>(count, what);
}

} // namespace

void allocate_partition_state() {
    setFlag = state_array<std::int32_t>(nbNodes, "setFlag");
    globalsetFlag = checked_alloc<std::int32_t>(nbNodes, "globalsetFlag");
    degvtoS = state_array<std::int64_t>(nbNodes, "degvtoS");
    degvtoVS = state_array<std::int64_t>(nbNodes, "degvtoVS");
    setVS = checked_alloc<std::int64_t>(nbNodes, "setVS");
    setCut = checked_alloc<std::int64_t>(nbNodes, "setCut");
    posCut = state_array<std::int64_t>(nbNodes, "posCut");
    moveStamp = state_array<std::int64_t>(nbNodes, "weiNodes");
    tabuTenure = state_array<std::int64_t>(nbNodes, "tabuTenure");
    changedSinceCopy = checked_alloc<std::int64_t>(journal_capacity(), "globalsetFlag");
    // Aligned memory arrives uninitialised, and the stamps and tenures have to start no higher
    // than their clocks, both 0 here, for ages and tenures to read as 0.
    for (std::int64_t i = 0; i < nbNodes; i++) {
        moveStamp[i] = 0;
        tabuTenure[i] = 0;
    }
    moveCounter = 0;
    ageClearStamp = 0;
    tenureBase = 0;
    changedCount = 0;
    copyWholeRunBest = true;
}

void free_partition_state() {
    free(setFlag);
    free(globalsetFlag);
    free(degvtoS);
    free(degvtoVS);
    free(setVS);
    free(setCut);
    free(posCut);
    free(moveStamp);
    free(tabuTenure);
    free(changedSinceCopy);
    setFlag = nullptr;
    globalsetFlag = nullptr;
    degvtoS = nullptr;
    degvtoVS = nullptr;
    setVS = nullptr;
    setCut = nullptr;
    posCut = nullptr;
    moveStamp = nullptr;
    tabuTenure = nullptr;
    changedSinceCopy = nullptr;
    changedCount = 0;
    copyWholeRunBest = true;
    tenureBase = 0;
    volumeS = volumeVS = sizeS = sizeVS = cG = sizeCut = 0;
    localBestSol = globalBestSol = 0;
    moveCounter = ageClearStamp = 0;
}

void rebuild_vs_list(const std::int32_t *set) {
    std::int64_t listed = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] != 0) {
            setVS[listed++] = i;
        }
    }
}

void note_setflag_rewritten() {
    copyWholeRunBest = true;
}

void rebuild_state(const std::int32_t *set) {
    if (set == setFlag) {
        note_setflag_rewritten();
    }
    count_sides(set);
    rebuild_vs_list(set);
    if (volumeS == 0 || volumeVS == 0) {
        printf("volumeS=%lld, volumeVS=%lld\n", (long long)volumeS, (long long)volumeVS);
        fatal(initializeVolumeError);
    }
    recount_neighbour_sides(set);
    sizeCut = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        posCut[i] = -1;
        for (std::int64_t j = 0; j < adjacLength[i]; j++) {
            if (set[adjacTable[i][j]] != set[i]) {
                setCut[sizeCut] = i;
                posCut[i] = sizeCut;
                sizeCut++;
                // One neighbour across is enough; going on could list i again.
                break;
            }
        }
    }
}

void verify_objective(const std::int64_t &sol) {
    std::int64_t check = objective_value(cG, volumeS, volumeVS);
    if (check != sol) {
        printf("sol=%.10lf, check_sol=%.10lf\n", (double)sol / 1e10, (double)check / 1e10);
        fatal(initializeSolError);
    }
}

void initialize(const std::int32_t *set, const std::int64_t &sol) {
    rebuild_state(set);
    verify_objective(sol);
}

void sort_boundary() {
    std::sort(setCut, setCut + sizeCut);
    for (std::int64_t t = 0; t < sizeCut; t++) {
        posCut[setCut[t]] = t;
    }
}

void clear_tenures() {
    // Far from overflow in any run (2^29 phases); then every entry is cleared once.
    if (tenureBase > INT64_MAX / 2) {
        for (std::int64_t i = 0; i < nbNodes; i++) {
            tabuTenure[i] = 0;
        }
        tenureBase = 0;
    }
    tenureBase += TENURE_SPAN;
}

void copy_run_best_membership() {
    if (copyWholeRunBest) {
        memcpy(globalsetFlag, setFlag, (size_t)nbNodes * sizeof(std::int32_t));
    } else {
        for (std::int64_t k = 0; k < changedCount; k++) {
            // Reading setFlag now, and not the side at the time of the move, makes repeats
            // harmless: a vertex moved twice is copied twice with its final side.
            const std::int64_t v = changedSinceCopy[k];
            globalsetFlag[v] = setFlag[v];
        }
    }
    changedCount = 0;
    copyWholeRunBest = false;
}

// The boundary can change only at v and its neighbours, so those are all it looks at. The counts
// still include v on its old side, which is why a neighbour's first contact across shows as 0 and
// its last one as 1. It has to run before shift_neighbours_to_S or shift_neighbours_to_VS.
void cut_set_update(const std::int32_t *set, const std::int64_t &move_node) {
    const std::int64_t v = move_node;
    const bool leaves_vs = set[v] == 1;
    // counts toward the side v leaves (own) and the side it joins (other)
    const std::int64_t *own = leaves_vs ? degvtoVS : degvtoS;
    const std::int64_t *other = leaves_vs ? degvtoS : degvtoVS;
    const std::int32_t own_side = set[v];
    const std::int64_t degree = adjacLength[v];
    const std::int64_t *neighbours = adjacTable[v];
    // v has no neighbour across, so its neighbours are all on its own side and will have v across
    // after the move. An isolated v stays out of the boundary.
    if (other[v] == 0) {
        if (degree > 0) {
            cut_set_insert(v);
        }
        for (std::int64_t j = 0; j < degree; j++) {
            std::int64_t k = neighbours[j];
            // k counts v on v's own side, so 0 here means the counts no longer match the
            // membership.
            if (own[k] == 0) {
                fatal("Error in cut_set_update()\n");
            }
            if (other[k] == 0) {
                cut_set_insert(k);
            }
        }
    } else {
        if (own[v] == 0) {
            // All neighbours of v are across, so v joins them and leaves the boundary.
            cut_set_remove(v);
        }
        for (std::int64_t j = 0; j < degree; j++) {
            std::int64_t k = neighbours[j];
            if (set[k] == own_side) {
                if (other[k] == 0) {
                    cut_set_insert(k);
                }
            } else if (own[k] == 1) {
                // k is on the side v joins, and v was its only neighbour across.
                cut_set_remove(k);
            }
        }
    }
}

namespace {

// Steps after the counters: boundary upkeep, aging, neighbour counts, membership.
inline void finish_move_to_S(std::int32_t *set, std::int64_t v) {
    cut_set_update(set, v);
    set_node_weight(v);
    shift_neighbours_to_S(v);
    set[v] = 0;
    note_setflag_change(set, v);
}

inline void finish_move_to_VS(std::int32_t *set, std::int64_t v) {
    cut_set_update(set, v);
    set_node_weight(v);
    shift_neighbours_to_VS(v);
    set[v] = 1;
    note_setflag_change(set, v);
}

} // namespace

void move_node_to_S(std::int32_t *set, std::int64_t v) {
    count_move_to_S(v);
    finish_move_to_S(set, v);
}

void move_node_to_VS(std::int32_t *set, std::int64_t v) {
    count_move_to_VS(v);
    finish_move_to_VS(set, v);
}

// The counters are settled for the pair at once, then the two halves run in turn, the second on
// the state the first left. Each half is a move of its own for the ages: afterwards a has age 1
// and b age 0.
void swap_nodes(std::int32_t *set, std::int64_t a, std::int64_t b) {
    count_swap(a, b);
    finish_move_to_VS(set, a);
    finish_move_to_S(set, b);
}

void revert_node(std::int64_t v) {
    if (setFlag[v] == 1) {
        count_move_to_S(v);
        cut_set_update(setFlag, v);
        shift_neighbours_to_S(v);
        setFlag[v] = 0;
    } else {
        count_move_to_VS(v);
        cut_set_update(setFlag, v);
        shift_neighbours_to_VS(v);
        setFlag[v] = 1;
    }
    // Reverts are noted too, or globalsetFlag would miss the return to the old side if a copy was
    // taken in between.
    note_setflag_change(setFlag, v);
}

/*
 * Holds the bipartition state as process-wide variables and keeps it exact while vertices change
 * sides. allocate_partition_state comes after the graph is loaded, since it sizes the arrays by
 * nbNodes; rebuild_state or initialize then derives the counts and the boundary from a membership
 * array. From there a move updates the side counters, the boundary, the age stamp, the neighbour
 * counts and lastly the membership, in that order.
 */
#include "common/state.h"

#include <cstdio>
#include <cstdlib>

#include "common/fatal.h"
#include "common/graph.h"

std::int64_t volumeS = 0;
std::int64_t volumeVS = 0;
std::int64_t sizeS = 0;
std::int64_t sizeVS = 0;
std::int64_t cG = 0;
std::int64_t *degvtoS = nullptr;
std::int64_t *degvtoVS = nullptr;
std::int32_t *setFlag = nullptr;
std::int64_t localBestSol = 0;
std::int32_t *globalsetFlag = nullptr;
std::int64_t globalBestSol = 0;

std::int64_t *setCut = nullptr;
std::int64_t *posCut = nullptr;
std::int64_t sizeCut = 0;
std::int64_t *setVS = nullptr;
std::int32_t *tabuTenure = nullptr;
std::int64_t moveCounter = 0;
std::int64_t *moveStamp = nullptr;
std::int64_t ageClearStamp = 0;

void read_graph(const char *filename) {
    // per vertex: the graph (16), two membership arrays (8), six 64-bit arrays (48), tenures (4)
    // and morsund's METIS partition (4): 80 bytes
    static const GraphReadMode mode = {64, "Error in read_graph()-1\n", 80};
    load_graph(filename, mode);
}

void allocate_partition_state() {
    setFlag = checked_alloc<std::int32_t>(nbNodes, "setFlag");
    globalsetFlag = checked_alloc<std::int32_t>(nbNodes, "globalsetFlag");
    degvtoS = checked_alloc<std::int64_t>(nbNodes, "degvtoS");
    degvtoVS = checked_alloc<std::int64_t>(nbNodes, "degvtoVS");
    setVS = checked_alloc<std::int64_t>(nbNodes, "setVS");
    setCut = checked_alloc<std::int64_t>(nbNodes, "setCut");
    posCut = checked_alloc<std::int64_t>(nbNodes, "posCut");
    moveStamp = checked_alloc<std::int64_t>(nbNodes, "weiNodes");
    tabuTenure = checked_alloc<std::int32_t>(nbNodes, "tabuTenure");
    // With stamps, move counter and clear stamp all at 0, node_age returns 0 for every vertex. The
    // other arrays get no values here, so rebuild_state must run before a move.
    for (std::int64_t i = 0; i < nbNodes; i++) {
        moveStamp[i] = 0;
    }
    moveCounter = 0;
    ageClearStamp = 0;
}

void release_partition_state() {
    free(setFlag);
    free(globalsetFlag);
    free(degvtoS);
    free(degvtoVS);
    free(setVS);
    free(setCut);
    free(posCut);
    free(moveStamp);
    free(tabuTenure);
    // Null pointers make a second release do nothing, as free ignores null.
    setFlag = nullptr;
    globalsetFlag = nullptr;
    degvtoS = nullptr;
    degvtoVS = nullptr;
    setVS = nullptr;
    setCut = nullptr;
    posCut = nullptr;
    moveStamp = nullptr;
    tabuTenure = nullptr;
    volumeS = volumeVS = sizeS = sizeVS = cG = sizeCut = 0;
    localBestSol = globalBestSol = 0;
    moveCounter = ageClearStamp = 0;
}

void rebuild_state(const std::int32_t *set) {
    count_sides(set);
    std::int64_t listed = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] != 0) {
            setVS[listed++] = i;
        }
    }
    if (volumeS == 0 || volumeVS == 0) {
        printf("volumeS=%lld, volumeVS=%lld\n", (long long)volumeS, (long long)volumeVS);
        fatal(initializeVolumeError);
    }
    recount_neighbour_sides(set);
    sizeCut = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        // Assume not on the boundary until a neighbour on the other side turns up. For the path
        // 0-1-2 with set {0, 0, 1} the result is setCut {1, 2} and posCut {-1, 0, 1}.
        posCut[i] = -1;
        for (std::int64_t j = 0; j < adjacLength[i]; j++) {
            if (set[adjacTable[i][j]] != set[i]) {
                setCut[sizeCut] = i;
                posCut[i] = sizeCut;
                sizeCut++;
                // One crossing edge is enough; going on would list i again for each further one.
                break;
            }
        }
    }
}

void initialize(const std::int32_t *set, const std::int64_t &sol) {
    rebuild_state(set);
    std::int64_t check = objective_value(cG, volumeS, volumeVS);
    // Compared exactly, without the tolerance of check_result, because both are integers.
    if (check != sol) {
        printf("sol=%.10lf, check_sol=%.10lf\n", (double)sol / 1e10, (double)check / 1e10);
        fatal(initializeSolError);
    }
}

void cut_set_update(const std::int32_t *set, const std::int64_t &move_node) {
    const std::int64_t v = move_node;
    const bool leaves_vs = set[v] == 1;
    // counts toward the side v leaves (own) and the side it joins (other)
    const std::int64_t *own = leaves_vs ? degvtoVS : degvtoS;
    const std::int64_t *other = leaves_vs ? degvtoS : degvtoVS;
    const std::int32_t own_side = set[v];
    const std::int64_t degree = adjacLength[v];
    const std::int64_t *neighbours = adjacTable[v];
    // v has no neighbour across, so all its neighbours are on the side it leaves. After the move
    // each of its edges crosses, and v joins the boundary unless it is isolated.
    if (other[v] == 0) {
        if (degree > 0) {
            cut_set_insert(v);
        }
        for (std::int64_t j = 0; j < degree; j++) {
            std::int64_t k = neighbours[j];
            // v itself is a neighbour of k on the side being left, so a count of 0 means the
            // counts no longer match the membership.
            if (own[k] == 0) {
                fatal("Error in cut_set_update()\n");
            }
            // cut_set_insert does not look for duplicates; a k that already has a neighbour across
            // is listed and must be skipped.
            if (other[k] == 0) {
                cut_set_insert(k);
            }
        }
    } else {
        // Every neighbour is on the side v joins, so no edge of v crosses after the move.
        if (own[v] == 0) {
            cut_set_remove(v);
        }
        for (std::int64_t j = 0; j < degree; j++) {
            std::int64_t k = neighbours[j];
            if (set[k] == own_side) {
                if (other[k] == 0) {
                    cut_set_insert(k);
                }
            } else if (own[k] == 1) {
                cut_set_remove(k);
            }
        }
    }
}

namespace {

// Steps after the counters: boundary upkeep, aging, neighbour counts, membership.
inline void finish_move_to_S(std::int32_t *set, std::int64_t v) {
    // Must come before the next two updates of counts and membership, because it tells the old
    // sides apart by set[v] and the old neighbour counts.
    cut_set_update(set, v);
    set_node_weight(v);
    shift_neighbours_to_S(v);
    set[v] = 0;
}

inline void finish_move_to_VS(std::int32_t *set, std::int64_t v) {
    cut_set_update(set, v);
    set_node_weight(v);
    shift_neighbours_to_VS(v);
    set[v] = 1;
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

// count_swap settles the counters for both moves at once, and the two finishing steps then run in
// turn, the second seeing a already in VS. A swap counts as two moves for the ages: from
// moveCounter 10, a is stamped 11 and b 12, leaving a at age 1 and b at 0.
void swap_nodes(std::int32_t *set, std::int64_t a, std::int64_t b) {
    count_swap(a, b);
    finish_move_to_VS(set, a);
    finish_move_to_S(set, b);
}

#include "mollan/state.h"

#include <cstdio>
#include <cstdlib>

#include "common/clock.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "index/boundary_bitmap.h"
#include "index/class_index.h"

std::int32_t **popPool = nullptr;
std::int64_t *popSol = nullptr;
double ps = 0.0;
std::int32_t *mom = nullptr;
std::int32_t *dad = nullptr;
std::int64_t solMom = 0;
std::int64_t solDad = 0;
std::int64_t appliedMoves = 0;

namespace {

// Bytes per vertex of everything allocated per vertex beside the graph: setFlag, globalsetFlag,
// mom, dad and the p members (32-bit), degvtoS and degvtoVS (64-bit), the working copy of a
// local search and the driver's copy of the best bipartition (32-bit each); the class index at
// its largest: a tree node (three 32-bit fields), a slot, a path and a sort entry for the
// builds (32-bit each), one class slot (a 64-bit key and eleven 32-bit fields), up to four hash
// entries (64-bit key, 32-bit slot) and the pool of at most 256 class bitmaps with their counts
// (34 bytes), a degree's group number and at most two groups (a 64-bit stamp, two 32-bit
// fields each); the boundary bitmap (a bit and its summaries: a byte).
constexpr long long MOLLAN_STATE_BYTES_PER_VERTEX =
    (4 + p) * 4 + 2 * 8 + 2 * 4 + 3 * 4 + 3 * 4 + (8 + 11 * 4) + 4 * (8 + 4) + 34 + 4 + 2 * 16 + 1;

// Whether each part of the candidate index describes the working state: false from each
// rebuild until an operator needs it.
bool classIndexCurrent = false;
bool boundaryCurrent = false;

// After v has joined the other side: the index entries of v and of its neighbours, the only
// vertices whose side or neighbour counts changed.
void update_index_after_move(const std::int32_t *set, std::int64_t v) {
    const std::int64_t *neighbours = adjacTable[v];
    if (classIndexCurrent) {
        reclassify_around(set, v);
    }
    if (boundaryCurrent) {
        update_boundary_bitmap(set, v);
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            update_boundary_bitmap(set, neighbours[j]);
        }
    }
}

} // namespace

void read_graph(const char *filename) {
    static const GraphReadMode mode = {32, "Error in reading file1\n",
                                       MOLLAN_STATE_BYTES_PER_VERTEX, 0, true};
    load_graph(filename, mode);
}

void allocate_memory() {
    setFlag = checked_alloc<std::int32_t>(nbNodes, "setFlag");
    globalsetFlag = checked_alloc<std::int32_t>(nbNodes, "globalsetFlag");
    mom = checked_alloc<std::int32_t>(nbNodes, "mom");
    dad = checked_alloc<std::int32_t>(nbNodes, "dad");
    degvtoS = checked_alloc<std::int64_t>(nbNodes, "degvtoS");
    degvtoVS = checked_alloc<std::int64_t>(nbNodes, "degvtoVS");
    popSol = checked_alloc<std::int64_t>(p, "popSol");
    popPool = checked_alloc<std::int32_t *>(p, "popPool");
    for (std::int32_t i = 0; i < p; i++) {
        popPool[i] = checked_alloc<std::int32_t>(nbNodes, "popPool");
    }
    allocate_class_index();
    allocate_boundary_bitmap();
    classIndexCurrent = boundaryCurrent = false;
}

long long state_memory_bytes() {
    return nbNodes * MOLLAN_STATE_BYTES_PER_VERTEX;
}

void free_memory() {
    if (popPool != nullptr) {
        for (std::int32_t i = 0; i < p; i++) {
            free(popPool[i]);
            popPool[i] = nullptr;
        }
    }
    free(popPool);
    free(popSol);
    free(setFlag);
    free(globalsetFlag);
    free(mom);
    free(dad);
    free(degvtoS);
    free(degvtoVS);
    popPool = nullptr;
    popSol = nullptr;
    setFlag = nullptr;
    globalsetFlag = nullptr;
    mom = nullptr;
    dad = nullptr;
    degvtoS = nullptr;
    degvtoVS = nullptr;
    free_class_index();
    free_boundary_bitmap();
    classIndexCurrent = boundaryCurrent = false;
    volumeS = volumeVS = sizeS = sizeVS = cG = 0;
    localBestSol = globalBestSol = solMom = solDad = 0;
    ps = 0.0;
    free_graph();
}

void restart_set(std::int32_t *set) {
    for (std::int64_t i = 0; i < nbNodes; i++) {
        set[i] = random_draw() % 2;
    }
}

bool sides_have_volume(const std::int32_t *set) {
    // arithmetic on the side rather than a branch: on random arrays a branch would be
    // mispredicted for every other vertex
    std::int64_t volume_s = 0;
    std::int64_t volume = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        const std::int64_t in_s = set[i] == 0 ? 1 : 0;
        volume_s += in_s * adjacLength[i];
        volume += adjacLength[i];
    }
    return volume_s > 0 && volume - volume_s > 0;
}

void initial_sol(const std::int32_t *set, std::int64_t &sol) {
    // The counts of count_sides and recount_neighbour_sides in one pass without branches on
    // the sides (membership entries are 0 or 1, so the neighbours of a vertex that are not in S
    // are in VS). The failure below is decided on the same volumes; the neighbour counts already
    // written by then do not matter, as the process ends.
    std::int64_t volume_s = 0;
    std::int64_t volume = 0;
    std::int64_t size_s = 0;
    std::int64_t cut = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        const std::int64_t *neighbours = adjacTable[i];
        const std::int64_t degree = adjacLength[i];
        std::int64_t to_s = 0;
        for (std::int64_t j = 0; j < degree; j++) {
            to_s += set[neighbours[j]] == 0 ? 1 : 0;
        }
        degvtoS[i] = to_s;
        degvtoVS[i] = degree - to_s;
        const std::int64_t in_s = set[i] == 0 ? 1 : 0;
        volume_s += in_s * degree;
        volume += degree;
        size_s += in_s;
        cut += in_s * (degree - to_s);
    }
    volumeS = volume_s;
    volumeVS = volume - volume_s;
    sizeS = size_s;
    sizeVS = nbNodes - size_s;
    cG = cut;
    if (volumeS == 0 || volumeVS == 0) {
        printf("volumeS = %lld, volumeVS = %lld\n", (long long)volumeS, (long long)volumeVS);
        fatal("Error initial solution in initial_sol()\n");
    }
    sol = objective_value(cG, volumeS, volumeVS);
    classIndexCurrent = boundaryCurrent = false;
}

bool is_class_index_current() {
    return classIndexCurrent;
}

void prepare_class_index(const std::int32_t *set) {
    if (!classIndexCurrent) {
        build_class_index(set);
        classIndexCurrent = true;
    }
}

void prepare_boundary(const std::int32_t *set) {
    if (!boundaryCurrent) {
        build_boundary_bitmap(set);
        boundaryCurrent = true;
    }
}

void move_to_S(std::int32_t *set, std::int64_t v) {
    appliedMoves++;
    count_move_to_S(v);
    shift_neighbours_to_S(v);
    set[v] = 0;
    update_index_after_move(set, v);
}

void move_to_VS(std::int32_t *set, std::int64_t v) {
    appliedMoves++;
    count_move_to_VS(v);
    shift_neighbours_to_VS(v);
    set[v] = 1;
    update_index_after_move(set, v);
}

void swap_ends(std::int32_t *set, std::int64_t a, std::int64_t b) {
    appliedMoves++;
    // the counters as they are before the swap, then a leaves S and b leaves VS
    count_swap(a, b);
    shift_neighbours_to_VS(a);
    set[a] = 1;
    update_index_after_move(set, a);
    shift_neighbours_to_S(b);
    set[b] = 0;
    update_index_after_move(set, b);
}

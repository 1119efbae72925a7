#include "mollan/state.h"

#include <cstdio>
#include <cstdlib>

#include "common/clock.h"
#include "common/defs.h"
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

std::int32_t **popPool = nullptr;
std::int64_t *popSol = nullptr;
double ps = 0.0;
std::int32_t *mom = nullptr;
std::int32_t *dad = nullptr;
std::int64_t solMom = 0;
std::int64_t solDad = 0;

namespace {

// Bytes per vertex of everything allocated per vertex beside the graph: setFlag, globalsetFlag,
// mom, dad and the p members (32-bit), degvtoS and degvtoVS (64-bit), the working copy of a
// local search and the driver's copy of the best bipartition (32-bit each).
constexpr long long stateBytesPerVertex = (4 + p) * 4 + 2 * 8 + 2 * 4;

} // namespace

void read_graph(const char *filename) {
    static const GraphReadMode mode = {32, "Error in reading file1\n", stateBytesPerVertex};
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
    std::int64_t volume_s = 0;
    std::int64_t volume_vs = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] == 0) {
            volume_s += adjacLength[i];
        } else {
            volume_vs += adjacLength[i];
        }
    }
    return volume_s > 0 && volume_vs > 0;
}

void initial_sol(const std::int32_t *set, std::int64_t &sol) {
    count_sides(set);
    if (volumeS == 0 || volumeVS == 0) {
        printf("volumeS = %lld, volumeVS = %lld\n", (long long)volumeS, (long long)volumeVS);
        fatal("Error initial solution in initial_sol()\n");
    }
    recount_neighbour_sides(set);
    sol = objective_value(cG, volumeS, volumeVS);
}

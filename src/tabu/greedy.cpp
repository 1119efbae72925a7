#include "tabu/greedy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/state.h"

#include "tabu/tabu.h"

namespace {
// A sample of a construction step: a position in setVS and the vertex found there.
struct Sample {
    std::int64_t pos;
    std::int64_t node;
};
} // namespace

void generate_initialize(std::int32_t *set, std::int64_t &sol) {
    const std::int64_t v = rand_index(nbNodes);
    for (std::int64_t i = 0; i < nbNodes; i++) {
        set[i] = 1;
    }
    set[v] = 0;
    volumeS = adjacLength[v];
    cG = adjacLength[v];
    sizeS = 1;
    sol = MAX_INT;
    set_node_weight(v);
    recount_neighbour_sides(set);
    volumeVS = 0;
    sizeVS = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] == 1) {
            volumeVS += adjacLength[i];
            setVS[sizeVS++] = i;
        }
    }
    sizeCut = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        posCut[i] = -1;
        for (std::int64_t j = 0; j < adjacLength[i]; j++) {
            if (set[adjacTable[i][j]] != set[i]) {
                cut_set_insert(i);
                break;
            }
        }
    }
}

namespace {

// The start taken when no construction moved a vertex: the last single-vertex start if its
// vertex has neighbours, otherwise the lowest vertex that has some, alone in S.
void take_single_vertex_start(const std::int32_t *last_start) {
    std::int64_t chosen = -1;
    for (std::int64_t i = 0; i < nbNodes && chosen < 0; i++) {
        if (last_start[i] == 0 && adjacLength[i] > 0) {
            chosen = i;
        }
    }
    for (std::int64_t i = 0; i < nbNodes && chosen < 0; i++) {
        if (adjacLength[i] > 0) {
            chosen = i;
        }
    }
    for (std::int64_t i = 0; i < nbNodes; i++) {
        setFlag[i] = 1;
    }
    setFlag[chosen] = 0;
    std::int64_t total = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        total += adjacLength[i];
    }
    const std::int64_t d = adjacLength[chosen];
    localBestSol = objective_value(d, d, total - d);
    globalBestSol = localBestSol;
    globalTime = diff_time(startTime);
    trace_run_best();
    memcpy(globalsetFlag, setFlag, (size_t)nbNodes * 4);
    w = 0;
}

} // namespace

void generate_elite_sol() {
    auto *set = checked_alloc<std::int32_t>(nbNodes, "the greedy construction");
    auto *initial_set = checked_alloc<std::int32_t>(nbNodes, "the greedy construction");
    std::int64_t initial_best = MAX_INT;
    std::int64_t sol = MAX_INT;
    TieList<Sample> adding;
    for (std::int32_t nb_sol = 0; nb_sol < 10; nb_sol++) {
        generate_initialize(set, sol);
        // Not reset between steps: after a move sol equals the list's best, so a step either
        // finds a sample strictly below it (and restarts the list) or ends the construction.
        adding.reset();
        for (;;) {
            const std::int64_t samples = sizeVS;
            for (std::int64_t s = 0; s < samples; s++) {
                const std::int64_t add_pos = rand_index(sizeVS);
                const std::int64_t u = setVS[add_pos];
                // u moves from VS to S; a side of volume 0 (the start vertex may have no
                // neighbour) is no bipartition
                if (volumeS + adjacLength[u] <= 0 || volumeVS - adjacLength[u] <= 0) {
                    continue;
                }
                adding.offer(eval_move(set, u, adjacLength[u]), Sample{add_pos, u});
            }
            if (adding.best >= sol || adding.count <= 0) {
                break;
            }
            const Sample chosen = adding.entries[random_draw() % adding.count];
            const std::int64_t add_pos = chosen.pos;
            const std::int64_t add_node = chosen.node;
            sol = adding.best;
            setVS[add_pos] = setVS[sizeVS - 1];
            move_node_to_S(set, add_node);
            if (sol < initial_best) {
                initial_best = sol;
                memcpy(initial_set, set, (size_t)nbNodes * 4);
            }
        }
        printf("%d - initial_best = %.10lf\n", nb_sol, (double)initial_best / 1e10);
        if (initial_best < localBestSol) {
            localBestSol = initial_best;
            memcpy(setFlag, initial_set, (size_t)nbNodes * 4);
        }
        if (time_is_up()) {
            break;
        }
    }
    if (initial_best == MAX_INT) {
        take_single_vertex_start(set);
    } else {
        record_run_best();
    }
    initialize(setFlag, localBestSol);
    free(set);
    free(initial_set);
}

void Tavrix() {
    start_run();
    generate_elite_sol();
    const std::int64_t sol = localBestSol;
    printf("\n");
    printf("finish initializing\n");
    fflush(stdout);
    printf("localBestSol = %.10lf\n\n", (double)localBestSol / 1e10);
    search_until_time_limit(sol);
}

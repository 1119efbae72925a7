#include "kelvane/greedy.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/state.h"
#include "tabu/tabu.h"

namespace {

// The objective of moving u (in VS, of degree d) to S: eval_move's value, with degvtoVS[u] read
// as d - degvtoS[u] (each neighbour entry counts on exactly one side), which saves a sample two
// cache lines: degvtoVS[u] and set[u], which is 1 for every vertex listed in setVS.
inline std::int64_t eval_move_to_S(std::int64_t u, std::int64_t d) {
    return objective_value(cG + d - 2 * degvtoS[u], volumeS + d, volumeVS - d);
}

} // namespace

// The samples of a step are drawn ahead of their evaluation: while sample i is evaluated,
// sample i + 2 * LEAD is drawn and its slot of setVS prefetched, and the vertex of sample
// i + LEAD is read there and its degree and counter prefetched. The cache misses of 2 * LEAD
// samples overlap instead of following one another, and an evaluation finds its lines on the
// way. The draws and the offers are those of one sample at a time (evaluating draws nothing),
// and no draw goes beyond the step's sizeVS samples.
void sample_additions(TieList<AddingSample> &adding) {
    constexpr std::int64_t LEAD = 16;
    constexpr std::int64_t RING = 64; // holds samples i .. i + 2 * LEAD; a power of two
    std::int64_t positions[RING];
    std::int64_t nodes[RING];
    const std::int64_t samples = sizeVS;
    for (std::int64_t j = 0; j < samples && j < 2 * LEAD; j++) {
        positions[j] = rand_index(sizeVS);
        __builtin_prefetch(&setVS[positions[j]]);
    }
    for (std::int64_t j = 0; j < samples && j < LEAD; j++) {
        nodes[j] = setVS[positions[j]];
        __builtin_prefetch(&adjacLength[nodes[j]]);
        __builtin_prefetch(&degvtoS[nodes[j]]);
    }
    for (std::int64_t i = 0; i < samples; i++) {
        if (i + 2 * LEAD < samples) {
            const std::int64_t j = (i + 2 * LEAD) % RING;
            positions[j] = rand_index(sizeVS);
            __builtin_prefetch(&setVS[positions[j]]);
        }
        if (i + LEAD < samples) {
            const std::int64_t j = (i + LEAD) % RING;
            nodes[j] = setVS[positions[j]];
            __builtin_prefetch(&adjacLength[nodes[j]]);
            __builtin_prefetch(&degvtoS[nodes[j]]);
        }
        const std::int64_t u = nodes[i % RING];
        const std::int64_t d = adjacLength[u];
        // u moves from VS to S; a side of volume 0 (the start vertex may have no neighbour) is
        // no bipartition
        if (volumeS + d <= 0 || volumeVS - d <= 0) {
            continue;
        }
        adding.offer(eval_move_to_S(u, d), AddingSample{positions[i % RING], u});
    }
}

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
    // its conductance may be 1, no better than the run's best of MAX_INT: taken all the same
    note_setflag_rewritten();
    take_run_best();
}

} // namespace

void generate_elite_sol() {
    auto *set = checked_alloc<std::int32_t>(nbNodes, "the greedy construction");
    auto *initial_set = checked_alloc<std::int32_t>(nbNodes, "the greedy construction");
    std::int64_t initial_best = MAX_INT;
    std::int64_t sol = MAX_INT;
    TieList<AddingSample> adding;
    for (std::int32_t nb_sol = 0; nb_sol < 10; nb_sol++) {
        generate_initialize(set, sol);
        // Not reset between steps: after a move sol equals the list's best, so a step either
        // finds a sample strictly below it (and restarts the list) or ends the construction.
        adding.reset();
        // Once a construction beats initial_best, each of its later moves does too (sol falls at
        // every move), so initial_set is copied in full once per construction and from then on
        // follows set move by move.
        bool mirrored = false;
        for (;;) {
            sample_additions(adding);
            if (adding.best >= sol || adding.count <= 0) {
                break;
            }
            const AddingSample chosen = adding.entries[random_draw() % adding.count];
            const std::int64_t add_pos = chosen.pos;
            const std::int64_t add_node = chosen.node;
            sol = adding.best;
            setVS[add_pos] = setVS[sizeVS - 1];
            move_node_to_S(set, add_node);
            if (sol < initial_best) {
                initial_best = sol;
                if (mirrored) {
                    initial_set[add_node] = 0;
                } else {
                    memcpy(initial_set, set, (size_t)nbNodes * 4);
                    mirrored = true;
                }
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

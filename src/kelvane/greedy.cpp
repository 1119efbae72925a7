#include "kelvane/greedy.h"

#include <algorithm>
#include <cstdint>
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

bool greedyPlainSampling = false;

namespace {

// Linked-position sampling. Only a sample with a neighbour in S can change what a step
// decides: moving a vertex u of VS without one (degvtoS[u] = 0, degree d) gives the cut cG + d
// over min(volumeS + d, volumeVS - d), never below cG over min(volumeS, volumeVS) since the cut
// is at most either volume, so its objective (a monotone computation of that ratio) is at
// least the step's sol: sol is the current objective, or MAX_INT before the first move, and
// such a ratio is then at least 1. A step moves only when some sample falls strictly below
// sol; that sample restarts the tie list, and a sample of value sol or more can neither enter
// the restarted list nor restart it. A step that moves nothing ends the construction, whatever
// its list holds. So the step skips every sample whose position holds no such vertex, after
// drawing it: the draws, the tie list that leads to a move and the move stay those of
// sample_additions, and a sample costs its draw and one bit of a table that stays in cache,
// instead of three scattered reads of the vertex arrays.
//
// The scratch of one generate_elite_sol call: setVS positions of the vertices of VS (kept as
// the construction's moves relocate them) and a bit per position, set when the vertex there has
// a neighbour in S. It takes the room of the copy of the best construction, which the call then
// keeps in setFlag itself (see generate_elite_sol).
std::int32_t *vsPosition = nullptr;
std::uint64_t *linkedPositions = nullptr;

inline bool is_linked(std::int64_t pos) {
    return (linkedPositions[pos >> 6] >> (pos & 63)) & 1;
}

inline void set_linked(std::int64_t pos, bool linked) {
    const std::uint64_t bit = (std::uint64_t)1 << (pos & 63);
    linkedPositions[pos >> 6] =
        linked ? linkedPositions[pos >> 6] | bit : linkedPositions[pos >> 6] & ~bit;
}

// After generate_initialize: the positions of the increasing setVS and the start vertex's
// neighbours marked.
void start_linked_positions(const std::int32_t *set) {
    for (std::int64_t p = 0; p < sizeVS; p++) {
        vsPosition[setVS[p]] = (std::int32_t)p;
    }
    for (std::int64_t k = 0; k < (nbNodes + 63) / 64; k++) {
        linkedPositions[k] = 0;
    }
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (set[v] == 0) {
            for (std::int64_t j = 0; j < adjacLength[v]; j++) {
                set_linked(vsPosition[adjacTable[v][j]], true);
            }
        }
    }
}

// One step's sampling, equal in its effect to sample_additions (see above).
void sample_linked_additions(TieList<AddingSample> &adding) {
    // positions drawn LEAD samples ahead of their test, their bits prefetched meanwhile (the
    // draws stay in sample order; a test draws nothing)
    constexpr std::int64_t LEAD = 32;
    constexpr std::int64_t RING = 64; // a power of two above LEAD
    std::int64_t positions[RING];
    const std::int64_t samples = sizeVS;
    const IndexRange range = index_range(sizeVS);
    for (std::int64_t j = 0; j < samples && j < LEAD; j++) {
        positions[j] = rand_index_in(range);
        __builtin_prefetch(&linkedPositions[positions[j] >> 6]);
    }
    for (std::int64_t i = 0; i < samples; i++) {
        if (i + LEAD < samples) {
            const std::int64_t j = (i + LEAD) % RING;
            positions[j] = rand_index_in(range);
            __builtin_prefetch(&linkedPositions[positions[j] >> 6]);
        }
        const std::int64_t pos = positions[i % RING];
        if (!is_linked(pos)) {
            continue;
        }
        const std::int64_t u = setVS[pos];
        const std::int64_t d = adjacLength[u];
        if (volumeS + d <= 0 || volumeVS - d <= 0) {
            continue;
        }
        adding.offer(eval_move_to_S(u, d), AddingSample{pos, u});
    }
}

// The construction's move of add_node (at add_pos in setVS) to S, setVS kept as the moves of
// the construction keep it and, when linked, the positions and their bits.
void move_construction_node(std::int32_t *set,
                            std::int64_t add_pos,
                            std::int64_t add_node,
                            bool linked) {
    const std::int64_t last = sizeVS - 1;
    const std::int64_t relocated = setVS[last];
    setVS[add_pos] = relocated;
    if (linked) {
        vsPosition[relocated] = (std::int32_t)add_pos;
        set_linked(add_pos, is_linked(last));
        set_linked(last, false);
    }
    move_node_to_S(set, add_node);
    if (linked) {
        const std::int64_t *neighbours = adjacTable[add_node];
        for (std::int64_t j = 0; j < adjacLength[add_node]; j++) {
            const std::int64_t k = neighbours[j];
            if (set[k] == 1 && degvtoS[k] == 1) { // its first neighbour in S
                set_linked(vsPosition[k], true);
            }
        }
    }
}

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
    // The neighbour counts and the boundary of v alone in S, without reading every list: in a
    // simple symmetric adjacency v is listed once by each of its neighbours and by no other
    // vertex, and the boundary is v (when it has neighbours) and its neighbours.
    for (std::int64_t i = 0; i < nbNodes; i++) {
        degvtoS[i] = 0;
        degvtoVS[i] = adjacLength[i];
    }
    const std::int64_t *neighbours = adjacTable[v];
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        degvtoS[neighbours[j]] = 1;
        degvtoVS[neighbours[j]]--;
    }
    volumeVS = 0;
    sizeVS = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] == 1) {
            volumeVS += adjacLength[i];
            setVS[sizeVS++] = i;
        }
    }
    for (std::int64_t i = 0; i < nbNodes; i++) {
        posCut[i] = -1;
    }
    sizeCut = 0;
    if (adjacLength[v] > 0) {
        setCut[sizeCut++] = v;
    }
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        setCut[sizeCut++] = neighbours[j];
    }
    std::sort(setCut, setCut + sizeCut); // the increasing order of a scan over all vertices
    for (std::int64_t t = 0; t < sizeCut; t++) {
        posCut[setCut[t]] = t;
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
    // The best construction's copy is setFlag itself when nothing is kept there yet (the run's
    // start: localBestSol is MAX_INT, and setFlag is written only once a construction beats
    // it, which is then every time initial_best falls). Its room goes to the linked-position
    // sampling's scratch (32-bit positions: fewer than 2^31 vertices).
    const bool linked = !greedyPlainSampling && localBestSol == MAX_INT && nbNodes < INT32_MAX;
    std::int32_t *initial_set = setFlag;
    void *scratch = nullptr;
    if (linked) {
        const long long words = (nbNodes + 63) / 64;
        scratch = checked_alloc_bytes(1, (nbNodes + 1) * 4 + words * 8, "the greedy construction");
        vsPosition = static_cast<std::int32_t *>(scratch);
        linkedPositions = reinterpret_cast<std::uint64_t *>(vsPosition + nbNodes + (nbNodes & 1));
    } else {
        initial_set = checked_alloc<std::int32_t>(nbNodes, "the greedy construction");
    }
    std::int64_t initial_best = MAX_INT;
    std::int64_t sol = MAX_INT;
    TieList<AddingSample> adding;
    for (std::int32_t nb_sol = 0; nb_sol < 10; nb_sol++) {
        generate_initialize(set, sol);
        if (linked) {
            start_linked_positions(set);
        }
        // Not reset between steps: after a move sol equals the list's best, so a step either
        // finds a sample strictly below it (and restarts the list) or ends the construction.
        adding.reset();
        // Once a construction beats initial_best, each of its later moves does too (sol falls at
        // every move), so initial_set is copied in full once per construction and from then on
        // follows set move by move.
        bool mirrored = false;
        for (;;) {
            if (linked) {
                sample_linked_additions(adding);
            } else {
                sample_additions(adding);
            }
            if (adding.best >= sol || adding.count <= 0) {
                break;
            }
            const AddingSample chosen = adding.entries[random_draw() % adding.count];
            const std::int64_t add_pos = chosen.pos;
            const std::int64_t add_node = chosen.node;
            sol = adding.best;
            move_construction_node(set, add_pos, add_node, linked);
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
            if (initial_set != setFlag) {
                memcpy(setFlag, initial_set, (size_t)nbNodes * 4);
            }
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
    if (initial_set != setFlag) {
        free(initial_set);
    }
    free(scratch);
    vsPosition = nullptr;
    linkedPositions = nullptr;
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

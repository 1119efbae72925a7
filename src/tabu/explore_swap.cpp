#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/state.h"

#include "tabu/tabu.h"

namespace {
std::int64_t moving_listS[TIE_CAPACITY];
std::int64_t moving_listVS[TIE_CAPACITY];
} // namespace

void local_optimal_exploring_SWAP(const std::int32_t &strength) {
    auto *set = checked_alloc<std::int32_t>(nbNodes, "the SWAP exploration");
    memcpy(set, setFlag, (size_t)nbNodes * 4);
    std::int64_t sol = localBestSol;
    std::int32_t count = 0;
    while (count < strength) {
        std::int64_t best_sol = MAX_INT;
        std::int32_t nb_best_sol = 0;
        // Every cut edge once, from its lower-numbered end. Both would-be volumes stay positive:
        // each side gains the degree of a vertex that has at least this edge.
        for (std::int64_t x = 0; x < nbNodes; x++) {
            const std::int64_t *neighbours = adjacTable[x];
            for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                const std::int64_t y = neighbours[j];
                if (y <= x || set[y] == set[x]) {
                    continue;
                }
                const std::int64_t s = set[x] == 0 ? x : y;
                const std::int64_t u = set[x] == 0 ? y : x;
                const std::int64_t eval_sol =
                    objective_value(cG + degvtoS[s] - degvtoVS[s] + degvtoVS[u] - degvtoS[u] + 2,
                                    volumeS + adjacLength[u] - adjacLength[s],
                                    volumeVS + adjacLength[s] - adjacLength[u]);
                if (eval_sol < best_sol) {
                    best_sol = eval_sol;
                    moving_listS[0] = s;
                    moving_listVS[0] = u;
                    nb_best_sol = 1;
                } else if (eval_sol == best_sol && nb_best_sol < TIE_CAPACITY) {
                    moving_listS[nb_best_sol] = s;
                    moving_listVS[nb_best_sol] = u;
                    nb_best_sol++;
                }
            }
        }
        if (nb_best_sol > 0) {
            const std::int32_t index = random_draw() % nb_best_sol;
            swap_nodes(set, moving_listS[index], moving_listVS[index]);
            sol = objective_value(cG, volumeS, volumeVS);
        }
        if (sol < localBestSol) {
            localBestSol = sol;
            memcpy(setFlag, set, (size_t)nbNodes * 4);
            count = 0;
        } else {
            count++;
        }
        if (diff_time(startTime) > runTime) {
            break;
        }
    }
    record_run_best();
    initialize(setFlag, localBestSol);
    free(set);
}

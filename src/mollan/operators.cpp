#include "mollan/operators.h"

#include <cstdlib>

#include "common/clock.h"
#include "common/defs.h"
#include "common/graph.h"

#include "mollan/state.h"

namespace {

// The run's time limit has passed.
bool time_is_up() {
    return diff_time(startTime) > (double)runTime;
}

void move_to_s(std::int32_t *set, std::int64_t v) {
    const std::int64_t degree = adjacLength[v];
    volumeS += degree;
    volumeVS -= degree;
    cG = cG - degvtoS[v] + degvtoVS[v];
    sizeS++;
    sizeVS--;
    for (std::int64_t j = 0; j < degree; j++) {
        const std::int64_t u = adjacTable[v][j];
        degvtoS[u]++;
        degvtoVS[u]--;
    }
    set[v] = 0;
}

void move_to_vs(std::int32_t *set, std::int64_t v) {
    const std::int64_t degree = adjacLength[v];
    volumeS -= degree;
    volumeVS += degree;
    cG = cG + degvtoS[v] - degvtoVS[v];
    sizeS--;
    sizeVS++;
    for (std::int64_t j = 0; j < degree; j++) {
        const std::int64_t u = adjacTable[v][j];
        degvtoS[u]--;
        degvtoVS[u]++;
    }
    set[v] = 1;
}

} // namespace

void move_operator_ADD(std::int32_t *set, std::int64_t &sol) {
    // Fixed capacity, local to the call: nothing is allocated while descending.
    std::int64_t adding_list[tieListCapacity];
    for (;;) {
        std::int64_t best_sol = MAX_INT;
        std::int32_t nb_best_sol = 0;
        for (std::int64_t k = 0; k < nbNodes; k++) {
            const std::int64_t degree = adjacLength[k];
            std::int64_t total_degreeS;
            std::int64_t total_degreeVS;
            std::int64_t eval_cG;
            // A move that would leave its side without volume (every other vertex there has no
            // neighbour) has no conductance: no candidate.
            if (set[k] == 1 && sizeVS > 1 && volumeVS - degree > 0) {
                total_degreeS = volumeS + degree;
                total_degreeVS = volumeVS - degree;
                eval_cG = cG - degvtoS[k] + degvtoVS[k];
            } else if (set[k] == 0 && sizeS > 1 && volumeS - degree > 0) {
                total_degreeS = volumeS - degree;
                total_degreeVS = volumeVS + degree;
                eval_cG = cG + degvtoS[k] - degvtoVS[k];
            } else {
                continue;
            }
            const std::int64_t eval_sol = objective_value(eval_cG, total_degreeS, total_degreeVS);
            if (eval_sol < best_sol) {
                best_sol = eval_sol;
                adding_list[0] = k;
                nb_best_sol = 1;
            } else if (eval_sol == best_sol && nb_best_sol < tieListCapacity) {
                adding_list[nb_best_sol++] = k;
            }
        }
        if (nb_best_sol == 0 || best_sol >= sol) {
            return;
        }
        const std::int64_t move_node = adding_list[random_draw() % nb_best_sol];
        sol = best_sol;
        if (set[move_node] == 1) {
            move_to_s(set, move_node);
        } else {
            move_to_vs(set, move_node);
        }
        if (time_is_up()) {
            return;
        }
    }
}

void move_operator_SWAP(std::int32_t *set, std::int64_t &sol) {
    std::int64_t moving_listS[tieListCapacity];
    std::int64_t moving_listVS[tieListCapacity];
    for (;;) {
        std::int64_t best_sol = MAX_INT;
        std::int32_t nb_best_sol = 0;
        for (std::int64_t x = 0; x < nbNodes; x++) {
            for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                const std::int64_t y = adjacTable[x][j];
                if (set[x] == set[y] || y < x) {
                    continue;
                }
                const std::int64_t a = set[x] == 0 ? x : y;
                const std::int64_t b = set[x] == 0 ? y : x;
                // a and b are adjacent, so both volumes stay positive: b brings at least one.
                const std::int64_t eval_degreeS = volumeS + adjacLength[b] - adjacLength[a];
                const std::int64_t eval_degreeVS = volumeVS + adjacLength[a] - adjacLength[b];
                const std::int64_t eval_cG =
                    cG + degvtoS[a] - degvtoVS[a] + degvtoVS[b] - degvtoS[b] + 2;
                const std::int64_t eval_sol = objective_value(eval_cG, eval_degreeS, eval_degreeVS);
                if (eval_sol < best_sol) {
                    best_sol = eval_sol;
                    moving_listS[0] = a;
                    moving_listVS[0] = b;
                    nb_best_sol = 1;
                } else if (eval_sol == best_sol && nb_best_sol < tieListCapacity) {
                    moving_listS[nb_best_sol] = a;
                    moving_listVS[nb_best_sol] = b;
                    nb_best_sol++;
                }
            }
        }
        if (nb_best_sol == 0 || best_sol >= sol) {
            return;
        }
        const std::int32_t index = random_draw() % nb_best_sol;
        const std::int64_t a = moving_listS[index];
        const std::int64_t b = moving_listVS[index];
        // Counts as they are before the swap. The +2: once a has left S, b counts one neighbour
        // fewer in S and one more in VS.
        volumeS += adjacLength[b] - adjacLength[a];
        volumeVS += adjacLength[a] - adjacLength[b];
        cG = cG + degvtoS[a] - degvtoVS[a] + degvtoVS[b] - degvtoS[b] + 2;
        for (std::int64_t j = 0; j < adjacLength[a]; j++) {
            const std::int64_t u = adjacTable[a][j];
            degvtoS[u]--;
            degvtoVS[u]++;
        }
        set[a] = 1;
        for (std::int64_t j = 0; j < adjacLength[b]; j++) {
            const std::int64_t u = adjacTable[b][j];
            degvtoS[u]++;
            degvtoVS[u]--;
        }
        set[b] = 0;
        sol = objective_value(cG, volumeS, volumeVS);
        if (time_is_up()) {
            return;
        }
    }
}

#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/state.h"

#include "tabu/tabu.h"

namespace {

// Tenure factors per period: 10 times the largest power of two dividing p + 1.
const std::int32_t B[15] = {10, 20, 10, 40, 10, 20, 10, 80, 10, 20, 10, 40, 10, 20, 10};

std::int64_t adding_list[TIE_CAPACITY];
std::int64_t tabu_adding_list[TIE_CAPACITY];

// Enters v into a tie list: a strictly better value restarts it, an equal one is appended.
inline void offer(std::int64_t v,
                  std::int64_t eval_sol,
                  std::int64_t &best,
                  std::int32_t &count,
                  std::int64_t *list) {
    if (eval_sol < best) {
        best = eval_sol;
        list[0] = v;
        count = 1;
    } else if (eval_sol == best && count < TIE_CAPACITY) {
        list[count++] = v;
    }
}

} // namespace

void cut_neighboring_tabu_search() {
    const std::int32_t periods = 15;
    const std::int32_t p_interval = D / periods;
    std::int32_t A[15];
    for (std::int32_t k = 0; k < periods; k++) {
        A[k] = alfa;
    }
    std::int32_t p = 0;
    std::int32_t t = 0;
    auto *set = checked_alloc<std::int32_t>(nbNodes, "the tabu phase");
    memcpy(set, setFlag, (size_t)nbNodes * 4);
    std::int64_t sol = localBestSol;
    std::int32_t iter = 0;
    memset(tabuTenure, 0, (size_t)nbNodes * 4);

    while (iter < D) {
        std::int64_t best_sol = MAX_INT;
        std::int64_t tabu_best_sol = MAX_INT;
        std::int32_t nb_best = 0;
        std::int32_t tabu_nb_best = 0;
        // sizeCut changes with each move: read it again every iteration.
        for (std::int64_t i = 0; i < sizeCut; i++) {
            const std::int64_t v = setCut[i];
            const std::int64_t degree = adjacLength[v];
            if (!move_keeps_sides(set, v, degree)) {
                continue;
            }
            const std::int64_t eval_sol = eval_move(set, v, degree);
            if (tabuTenure[v] > iter) {
                offer(v, eval_sol, tabu_best_sol, tabu_nb_best, tabu_adding_list);
            } else {
                offer(v, eval_sol, best_sol, nb_best, adding_list);
            }
        }
        if (nb_best == 0 && tabu_nb_best == 0) {
            break; // no vertex can move, and scanning again cannot find one
        }
        std::int64_t v;
        if ((tabu_nb_best > 0 && tabu_best_sol < sol && tabu_best_sol < globalBestSol) ||
            nb_best == 0) {
            v = tabu_adding_list[random_draw() % tabu_nb_best];
            sol = tabu_best_sol;
        } else {
            v = adding_list[random_draw() % nb_best];
            sol = best_sol;
        }
        if (set[v] == 1) {
            move_node_to_S(set, v);
        } else {
            move_node_to_VS(set, v);
        }
        tabuTenure[v] = (std::int32_t)((std::int64_t)iter + (std::int64_t)A[p] * B[p]);
        t++;
        if (t > p_interval) {
            p = (p + 1) % periods;
            t = 0;
        }
        if (sol < localBestSol) {
            localBestSol = sol;
            memcpy(setFlag, set, (size_t)nbNodes * 4);
            iter = 0;
        } else {
            iter++;
        }
        if (diff_time(startTime) > runTime) {
            break;
        }
    }
    initialize(setFlag, localBestSol);
    free(set);
}

#include "mollan/operators.h"

#include <cstdlib>

#include "common/clock.h"
#include "common/defs.h"
#include "common/graph.h"

#include "mollan/state.h"

namespace {

// An exchange: a (in S) goes to VS, b (in VS) to S.
struct Exchange {
    std::int64_t a;
    std::int64_t b;
};

} // namespace

void move_operator_ADD(std::int32_t *set, std::int64_t &sol) {
    // Fixed capacity, local to the call: nothing is allocated while descending.
    TieList<std::int64_t> adding_list;
    for (;;) {
        adding_list.reset();
        for (std::int64_t k = 0; k < nbNodes; k++) {
            const std::int64_t degree = adjacLength[k];
            // A move that would leave its side without volume (every other vertex there has no
            // neighbour) has no conductance: no candidate.
            if (move_keeps_sides(set, k, degree)) {
                adding_list.offer(eval_move(set, k, degree), k);
            }
        }
        if (adding_list.count == 0 || adding_list.best >= sol) {
            return;
        }
        const std::int64_t move_node = adding_list.entries[random_draw() % adding_list.count];
        sol = adding_list.best;
        if (set[move_node] == 1) {
            count_move_to_S(move_node);
            shift_neighbours_to_S(move_node);
            set[move_node] = 0;
        } else {
            count_move_to_VS(move_node);
            shift_neighbours_to_VS(move_node);
            set[move_node] = 1;
        }
        if (time_is_up()) {
            return;
        }
    }
}

void move_operator_SWAP(std::int32_t *set, std::int64_t &sol) {
    TieList<Exchange> moving_list;
    for (;;) {
        moving_list.reset();
        for (std::int64_t x = 0; x < nbNodes; x++) {
            for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                const std::int64_t y = adjacTable[x][j];
                if (set[x] == set[y] || y < x) {
                    continue;
                }
                const Exchange e = set[x] == 0 ? Exchange{x, y} : Exchange{y, x};
                moving_list.offer(eval_swap(e.a, e.b), e);
            }
        }
        if (moving_list.count == 0 || moving_list.best >= sol) {
            return;
        }
        const Exchange e = moving_list.entries[random_draw() % moving_list.count];
        // Counts as they are before the swap, then a leaves S and b leaves VS.
        count_swap(e.a, e.b);
        shift_neighbours_to_VS(e.a);
        set[e.a] = 1;
        shift_neighbours_to_S(e.b);
        set[e.b] = 0;
        sol = objective_value(cG, volumeS, volumeVS);
        if (time_is_up()) {
            return;
        }
    }
}

#include <cstdlib>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/move_journal.h"
#include "tabu/sorted_boundary.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

void local_optimal_exploring_SWAP(const std::int32_t &strength) {
    // The walk works on setFlag itself; the journal takes it back to the walk's best at the end.
    const std::int32_t *set = setFlag;
    start_move_journal();
    SortedBoundary boundary;
    build_sorted_boundary(boundary);
    std::int64_t sol = localBestSol;
    std::int32_t count = 0;
    TieList<Exchange> moving_list;
    while (count < strength) {
        moving_list.reset();
        // Every cut edge once, from its lower-numbered end, in the order of a scan over all
        // vertices: only boundary vertices have cut edges, and they are visited in increasing
        // order.
        for (std::int64_t b = 0; b < boundary.size; b++) {
            const std::int64_t x = boundary.list[b];
            const std::int32_t side = set[x];
            const std::int64_t *neighbours = adjacTable[x];
            for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                const std::int64_t y = neighbours[j];
                if (y <= x || set[y] == side) {
                    continue;
                }
                const Exchange e = side == 0 ? Exchange{x, y} : Exchange{y, x};
                moving_list.offer(eval_swap(e.a, e.b), e);
            }
        }
        if (moving_list.count > 0) {
            const Exchange e = moving_list.entries[random_draw() % moving_list.count];
            journaled_swap(e.a, e.b);
            update_sorted_boundary(boundary, e.a, e.b);
            sol = objective_value(cG, volumeS, volumeVS);
        }
        if (sol < localBestSol) {
            localBestSol = sol;
            mark_move_journal();
            count = 0;
        } else {
            count++;
        }
        if (time_is_up()) {
            break;
        }
    }
    free_sorted_boundary(boundary);
    // back to the best before it is offered: record_run_best copies setFlag
    rewind_move_journal();
    record_run_best();
    end_on_best();
}

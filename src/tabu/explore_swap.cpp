#include <cstdlib>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/move_journal.h"
#include "tabu/sorted_boundary.h"
#include "tabu/state.h"
#include "tabu/swap_index.h"
#include "tabu/tabu.h"

namespace {

// One plain pass: the tie list of every cut edge once, from its lower-numbered end, in the order
// of a scan over all vertices (only boundary vertices have cut edges, and they are visited in
// increasing order).
void scan_swaps(const SortedBoundary &boundary, TieList<Exchange> &moving_list) {
    const std::int32_t *set = setFlag;
    moving_list.reset();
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
}

} // namespace

void local_optimal_exploring_SWAP(const std::int32_t &strength) {
    // The walk works on setFlag itself; the journal takes it back to the walk's best at the end.
    start_move_journal();
    // On a large cut the index answers each pass (the same list, the same drawn entry); the plain
    // pass takes over for good if the index runs out of room.
    bool indexed = swap_index_pays() && build_swap_index();
    SortedBoundary boundary;
    if (!indexed) {
        build_sorted_boundary(boundary);
    }
    std::int64_t sol = localBestSol;
    std::int32_t count = 0;
    TieList<Exchange> moving_list;
    while (count < strength) {
        if (indexed) {
            const SwapTies ties = evaluate_swaps();
            if (ties.count > 0) {
                const Exchange e = select_swap(random_draw() % ties.count);
                start_indexed_swap(e.a, e.b);
                journaled_swap(e.a, e.b);
                if (!finish_indexed_swap()) {
                    indexed = false;
                    build_sorted_boundary(boundary);
                }
                sol = objective_value(cG, volumeS, volumeVS);
            }
        } else {
            scan_swaps(boundary, moving_list);
            if (moving_list.count > 0) {
                const Exchange e = moving_list.entries[random_draw() % moving_list.count];
                journaled_swap(e.a, e.b);
                update_sorted_boundary(boundary, e.a, e.b);
                sol = objective_value(cG, volumeS, volumeVS);
            }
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

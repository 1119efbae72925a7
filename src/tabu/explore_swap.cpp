#include <cstdlib>
#include <cstring>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/state.h"

#include "tabu/tabu.h"

namespace {
// An exchange: s (in S) goes to VS, u (in VS) to S.
struct Exchange {
    std::int64_t s;
    std::int64_t u;
};
} // namespace

void local_optimal_exploring_SWAP(const std::int32_t &strength) {
    auto *set = checked_alloc<std::int32_t>(nbNodes, "the SWAP exploration");
    memcpy(set, setFlag, (size_t)nbNodes * 4);
    std::int64_t sol = localBestSol;
    std::int32_t count = 0;
    TieList<Exchange> moving_list;
    while (count < strength) {
        moving_list.reset();
        // Every cut edge once, from its lower-numbered end.
        for (std::int64_t x = 0; x < nbNodes; x++) {
            const std::int64_t *neighbours = adjacTable[x];
            for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                const std::int64_t y = neighbours[j];
                if (y <= x || set[y] == set[x]) {
                    continue;
                }
                const Exchange e = set[x] == 0 ? Exchange{x, y} : Exchange{y, x};
                moving_list.offer(eval_swap(e.s, e.u), e);
            }
        }
        if (moving_list.count > 0) {
            const Exchange e = moving_list.entries[random_draw() % moving_list.count];
            swap_nodes(set, e.s, e.u);
            sol = objective_value(cG, volumeS, volumeVS);
        }
        if (sol < localBestSol) {
            localBestSol = sol;
            memcpy(setFlag, set, (size_t)nbNodes * 4);
            count = 0;
        } else {
            count++;
        }
        if (time_is_up()) {
            break;
        }
    }
    record_run_best();
    initialize(setFlag, localBestSol);
    free(set);
}

#include <cstdlib>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/state.h"
#include "tabu/tabu.h"

void local_optimal_escaping(const std::int32_t &strength) {
    // With both sides of positive volume, a side of two or more vertices always holds a vertex
    // that can move; only with one vertex per side (two vertices in all) can none move, and the
    // draws would never end.
    if (sizeS <= 1 && sizeVS <= 1) {
        return;
    }
    std::int32_t count = 0;
    while (count < strength) {
        const std::int64_t add_node = rand_index(nbNodes);
        const std::int64_t degree = adjacLength[add_node];
        if (!move_keeps_sides(setFlag, add_node, degree)) {
            continue; // alone on its side (or its side's last volume): draw again, uncounted
        }
        if (setFlag[add_node] == 1) {
            move_node_to_S(setFlag, add_node);
        } else {
            move_node_to_VS(setFlag, add_node);
        }
        localBestSol = objective_value(cG, volumeS, volumeVS);
        count++;
        if (time_is_up()) {
            break;
        }
    }
}

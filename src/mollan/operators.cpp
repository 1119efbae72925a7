#include "mollan/operators.h"

#include <cstdlib>

#include "common/clock.h"
#include "common/defs.h"
#include "common/graph.h"

#include "index/boundary_bitmap.h"
#include "index/class_index.h"
#include "mollan/state.h"

namespace {

// Degrees below which a scan memoises the value of each class it meets (side, degree,
// neighbours in S): most vertices of sparse graphs, whose values would otherwise cost a
// division each.
constexpr std::int64_t MEMO_DEGREES = 8;

// One ADD pass as a scan of every vertex in ascending order through the tie list; returns the
// vertex to move, or -1 when the pass applies nothing.
std::int64_t choose_add_by_scan(const std::int32_t *set, std::int64_t sol, std::int64_t &best) {
    // Fixed capacity, local to the call: nothing is allocated while descending.
    TieList<std::int64_t> adding_list;
    // value of each class in this pass: -1 not yet evaluated, -2 no candidate
    std::int64_t memo[2 * MEMO_DEGREES * (MEMO_DEGREES + 1)];
    for (std::int64_t &value : memo) {
        value = -1;
    }
    for (std::int64_t k = 0; k < nbNodes; k++) {
        const std::int64_t degree = adjacLength[k];
        std::int64_t *known = nullptr;
        if (degree < MEMO_DEGREES) {
            known = &memo[((set[k] == 0 ? 0 : MEMO_DEGREES) + degree) * (MEMO_DEGREES + 1) +
                          degvtoS[k]];
            if (*known >= 0) {
                adding_list.offer(*known, k);
                continue;
            }
            if (*known == -2) {
                continue;
            }
        }
        // A move that would leave its side without volume (every other vertex there has no
        // neighbour) has no conductance: no candidate.
        if (!move_keeps_sides(set, k, degree)) {
            if (known != nullptr) {
                *known = -2;
            }
            continue;
        }
        const std::int64_t value = eval_move(set, k, degree);
        if (known != nullptr) {
            *known = value;
        }
        adding_list.offer(value, k);
    }
    if (adding_list.count == 0 || adding_list.best >= sol) {
        return -1;
    }
    best = adding_list.best;
    return adding_list.entries[random_draw() % adding_list.count];
}

// The same pass answered from the vertex classes: the same decision, tie count and vertex at
// the drawn index (index/class_index.h).
std::int64_t choose_add_by_class(std::int64_t sol, std::int64_t &best) {
    const AddPass pass = evaluate_add_pass(sol);
    if (pass.count == 0) {
        return -1;
    }
    best = pass.best;
    return select_tied_vertex(random_draw() % pass.count);
}

} // namespace

void move_operator_ADD(std::int32_t *set, std::int64_t &sol) {
    // The first pass after a rebuild scans: when it applies nothing, which is frequent in the
    // memetic loop, the classes are never built. Later passes use them.
    for (bool first = true;; first = false) {
        if (!first) {
            prepare_class_index(set);
        }
        std::int64_t best = 0;
        const std::int64_t move_node = is_class_index_current()
                                           ? choose_add_by_class(sol, best)
                                           : choose_add_by_scan(set, sol, best);
        if (move_node < 0) {
            return;
        }
        sol = best;
        if (set[move_node] == 1) {
            move_to_S(set, move_node);
        } else {
            move_to_VS(set, move_node);
        }
        if (time_is_up()) {
            return;
        }
    }
}

void scan_cut_edges(const std::int32_t *set, TieList<Exchange> &moving_list) {
    moving_list.reset();
    // Every cut edge has a boundary vertex as its lower end: walking the boundary in ascending
    // order meets the cut edges as a scan of all vertices would.
    for (std::int64_t x = find_next_boundary_vertex(0); x < nbNodes;
         x = find_next_boundary_vertex(x + 1)) {
        for (std::int64_t j = 0; j < adjacLength[x]; j++) {
            const std::int64_t y = adjacTable[x][j];
            if (set[x] == set[y] || y < x) {
                continue;
            }
            const Exchange e = set[x] == 0 ? Exchange{x, y} : Exchange{y, x};
            moving_list.offer(eval_swap(e.a, e.b), e);
        }
    }
}

void move_operator_SWAP(std::int32_t *set, std::int64_t &sol) {
    prepare_boundary(set);
    TieList<Exchange> moving_list;
    for (;;) {
        scan_cut_edges(set, moving_list);
        if (moving_list.count == 0 || moving_list.best >= sol) {
            return;
        }
        const Exchange e = moving_list.entries[random_draw() % moving_list.count];
        swap_ends(set, e.a, e.b);
        sol = objective_value(cG, volumeS, volumeVS);
        if (time_is_up()) {
            return;
        }
    }
}

#include <cstdlib>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/move_journal.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

namespace {

// One partition step on the pivot wei[l] with a moving hole: entries greater than the pivot end
// up before it, the others after it. Returns the pivot's final position.
std::int32_t
partition_on_first(std::int32_t *nod, std::int32_t *wei, std::int32_t l, std::int32_t r) {
    std::int32_t i = l;
    std::int32_t j = r;
    const std::int32_t x = wei[l];
    const std::int32_t y = nod[l];
    while (i < j) {
        while (i < j && wei[j] <= x) {
            j--;
        }
        if (i < j) {
            wei[i] = wei[j];
            nod[i] = nod[j];
            i++;
        }
        while (i < j && wei[i] > x) {
            i++;
        }
        if (i < j) {
            wei[j] = wei[i];
            nod[j] = nod[i];
            j--;
        }
    }
    wei[i] = x;
    nod[i] = y;
    return i;
}

} // namespace

void quick_sort(std::int32_t *nod, std::int32_t *wei, std::int32_t l, std::int32_t r) {
    if (l >= r) {
        return;
    }
    // suffix_max[k] = max(wei[k..r]) of the range being sorted
    auto *suffix_max = checked_alloc<std::int32_t>((long long)r - l + 2, "quick_sort");
    std::int32_t stack[2 * 64];
    std::int32_t depth = 0;
    for (;;) {
        while (l < r) {
            // A pivot not below any later entry stays in place and leaves the rest of the range
            // untouched; the literal partition would scan the whole range to find that out, once
            // per such pivot (quadratic on runs of equal ages).
            suffix_max[r - l] = wei[r];
            for (std::int32_t k = r - 1; k > l; k--) {
                suffix_max[k - l] = MAX(wei[k], suffix_max[k + 1 - l]);
            }
            const std::int32_t base = l;
            while (l < r && wei[l] >= suffix_max[l + 1 - base]) {
                l++;
            }
            if (l >= r) {
                break;
            }
            const std::int32_t i = partition_on_first(nod, wei, l, r);
            // Continue with the smaller part and keep the larger one for later.
            if (i - l < r - i) {
                stack[depth++] = i + 1;
                stack[depth++] = r;
                r = i - 1;
            } else {
                stack[depth++] = l;
                stack[depth++] = i - 1;
                l = i + 1;
            }
        }
        if (depth == 0) {
            break;
        }
        r = stack[--depth];
        l = stack[--depth];
    }
    free(suffix_max);
}

void local_optimal_exploring_ADD(const std::int32_t &strength) {
    const std::int32_t n = strength;
    auto *nod = checked_alloc<std::int32_t>(n, "the ADD sample");
    auto *wei = checked_alloc<std::int32_t>(n, "the ADD sample");
    for (std::int32_t i = 0; i < n; i++) {
        nod[i] = (std::int32_t)rand_index(nbNodes);
        wei[i] = node_age(nod[i]);
    }
    quick_sort(nod, wei, 0, n - 1);
    // The walk works on setFlag itself; the journal takes it back to the walk's best at the end.
    const std::int32_t *set = setFlag;
    start_move_journal();
    std::int32_t count = 0;
    while (count < strength) {
        const std::int64_t add_node = nod[count];
        const std::int64_t degree = adjacLength[add_node];
        // A vertex that cannot move (alone on its side, or carrying its side's last volume) is
        // skipped as a non-improving flip: the state and its objective stay as they are.
        if (move_keeps_sides(set, add_node, degree)) {
            journaled_move(add_node);
            const std::int64_t sol = objective_value(cG, volumeS, volumeVS);
            if (sol < localBestSol) {
                localBestSol = sol;
                mark_move_journal();
                count = 0;
            } else {
                count++;
            }
        } else {
            count++;
        }
        if (time_is_up()) {
            break;
        }
    }
    // back to the best before it is offered: record_run_best copies setFlag
    rewind_move_journal();
    record_run_best();
    end_on_best();
    free(nod);
    free(wei);
}

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/move_journal.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

namespace {

// Tenure factors per period: 10 times the largest power of two dividing p + 1.
const std::int32_t B[15] = {10, 20, 10, 40, 10, 20, 10, 80, 10, 20, 10, 40, 10, 20, 10};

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
    // The phase works on setFlag itself; the journal takes it back to the phase's best at the end.
    const std::int32_t *set = setFlag;
    start_move_journal();
    std::int64_t sol = localBestSol;
    std::int32_t iter = 0;
    clear_tenures();

    TieList<std::int64_t> adding_list;      // non-tabu candidates
    TieList<std::int64_t> tabu_adding_list; // tabu candidates
    // Most candidates are clearly worse than the best of their list; an exact test without the
    // division skips them (measured 1.2 to 1.6 times more moves per second on meshes, the same on
    // grids, whose candidates mostly tie).
    const bool pretest = volumeS + volumeVS <= CERTAIN_VOLUME_LIMIT;
    while (iter < D) {
        adding_list.reset();
        tabu_adding_list.reset();
        // sizeCut changes with each move: read it again every iteration.
        for (std::int64_t i = 0; i < sizeCut; i++) {
            const std::int64_t v = setCut[i];
            // the degree from the neighbour counts (they add up to it), which the evaluation
            // reads anyway: one scattered array fewer per candidate
            const std::int64_t degree = degvtoS[v] + degvtoVS[v];
            if (!move_keeps_sides(set, v, degree)) {
                continue;
            }
            TieList<std::int64_t> &list = is_tabu(v, iter) ? tabu_adding_list : adding_list;
            const MoveCounts c = move_counts(set, v, degree);
            if (pretest && certainly_worse(c.cut, MIN(c.volumeS, c.volumeVS), list.best)) {
                continue;
            }
            list.offer(objective_value(c.cut, c.volumeS, c.volumeVS), v);
        }
        if (adding_list.count == 0 && tabu_adding_list.count == 0) {
            break; // no vertex can move, and scanning again cannot find one
        }
        // Aspiration: a tabu candidate is taken when it beats both the current solution and the
        // run's best, or when no candidate is free.
        const bool aspiration = tabu_adding_list.count > 0 && tabu_adding_list.best < sol &&
                                tabu_adding_list.best < globalBestSol;
        const TieList<std::int64_t> &chosen =
            aspiration || adding_list.count == 0 ? tabu_adding_list : adding_list;
        const std::int64_t v = chosen.entries[random_draw() % chosen.count];
        sol = chosen.best;
        journaled_move(v);
        set_tenure(v, (std::int32_t)((std::int64_t)iter + (std::int64_t)A[p] * B[p]));
        t++;
        if (t > p_interval) {
            p = (p + 1) % periods;
            t = 0;
        }
        if (sol < localBestSol) {
            localBestSol = sol;
            mark_move_journal();
            iter = 0;
        } else {
            iter++;
        }
        if (time_is_up()) {
            break;
        }
    }
    rewind_move_journal();
    end_on_best();
}

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/candidate_index.h"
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
    // On a large boundary the candidate index answers what the scan would, at a cost of the
    // classes instead of the boundary; it is kept through the phase unless it runs out of room.
    bool indexed = D > 0 && candidate_index_pays();
    if (indexed) {
        build_candidate_index();
    }
    while (iter < D) {
        TieSummary free_list;
        TieSummary tabu_list;
        if (indexed) {
            evaluate_candidates(free_list, tabu_list);
        } else {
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
            free_list = {adding_list.best, adding_list.count};
            tabu_list = {tabu_adding_list.best, tabu_adding_list.count};
        }
        if (free_list.count == 0 && tabu_list.count == 0) {
            break; // no vertex can move, and scanning again cannot find one
        }
        // Aspiration: a tabu candidate is taken when it beats both the current solution and the
        // run's best, or when no candidate is free.
        const bool aspiration =
            tabu_list.count > 0 && tabu_list.best < sol && tabu_list.best < globalBestSol;
        const bool take_tabu = aspiration || free_list.count == 0;
        const TieSummary &chosen = take_tabu ? tabu_list : free_list;
        const std::int32_t index = random_draw() % chosen.count;
        const std::int64_t v = indexed
                                   ? select_candidate(take_tabu, index)
                                   : (take_tabu ? tabu_adding_list : adding_list).entries[index];
        sol = chosen.best;
        if (indexed) {
            start_indexed_move(v);
        }
        journaled_move(v);
        set_tenure(v, (std::int32_t)((std::int64_t)iter + (std::int64_t)A[p] * B[p]));
        t++;
        if (t > p_interval) {
            p = (p + 1) % periods;
            t = 0;
        }
        const bool improved = sol < localBestSol;
        if (improved) {
            localBestSol = sol;
            mark_move_journal();
            iter = 0;
        } else {
            iter++;
        }
        if (indexed && !finish_indexed_move(v, improved)) {
            clear_candidate_index(); // out of room: the scan takes over for the rest of the phase
            indexed = false;
        }
        if (time_is_up()) {
            break;
        }
    }
    if (indexed) {
        clear_candidate_index();
    }
    rewind_move_journal();
    end_on_best();
}

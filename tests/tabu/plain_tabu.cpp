/*
 * Runs a tabu phase, two explorations and a random escape over the global bipartition state, each
 * evaluating candidates either by recounting or from the state's counters. The phase and the
 * explorations move a private membership, and those moves also update the global counters and
 * boundary, while setFlag and localBestSol hold the best found so far. Between the first move and
 * the closing initialize, the counters therefore describe the private copy, not setFlag. On entry
 * setFlag, localBestSol and the counters must agree. The escape moves setFlag itself, so it needs
 * no rebuild.
 */
#include "tabu/plain_tabu.h"

#include <algorithm>
#include <gtest/gtest.h>

#include "tabu/run_best.h"
#include "tabu/search_parameters.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

#include "support/test_support.h"

namespace {

// 10 times the largest power of two dividing p + 1.
std::int32_t tenure_factor(std::int32_t p) {
    // p must not be negative: p = -1 would make q 0, which stays even for ever. For p = 3, q runs
    // 4, 2, 1 and f becomes 40; for p = 14, q = 15 is odd and f stays 10.
    std::int32_t f = 10;
    for (std::int32_t q = p + 1; q % 2 == 0; q /= 2) {
        f *= 2;
    }
    return f;
}

// Moves v of set to the other side with the state's moves.
void flip(Members &set, std::int64_t v) {
    if (set[(size_t)v] == 1) {
        move_node_to_S(set.data(), v);
    } else {
        move_node_to_VS(set.data(), v);
    }
}

bool keeps_sides(const Members &set, std::int64_t v, Evaluation evaluation) {
    // The counter branch is right only if set is the membership the latest moves were applied to;
    // the recount needs set alone.
    return evaluation == Evaluation::RECOUNT ? can_flip(set, v)
                                             : move_keeps_sides(set.data(), v, adjacLength[v]);
}

// The objective of set as the moves have left it.
std::int64_t objective_now(const Members &set, Evaluation evaluation) {
    // With COUNTERS, set is not read: the value is that of the last move made, whichever
    // membership it was applied to.
    return evaluation == Evaluation::RECOUNT ? recount_objective(set)
                                             : objective_value(cG, volumeS, volumeVS);
}

} // namespace

void record_run_best_plainly() {
    // An equal value is no improvement, so the earlier time and membership stay. setFlag is what
    // gets copied, so callers must have the membership of localBestSol there first.
    if (localBestSol < globalBestSol) {
        globalBestSol = localBestSol;
        globalTime = diff_time(startTime);
        std::copy(setFlag, setFlag + nbNodes, globalsetFlag);
        w = 0;
    } else {
        w += 1;
    }
}

PlainPhaseReport run_plain_tabu_phase(Evaluation evaluation) {
    PlainPhaseReport report;
    report.tenures.assign((size_t)nbNodes, 0);
    const std::int32_t p_interval = D / 15;
    std::int32_t p = 0, t = 0, iter = 0;
    Members set = copy_members();
    std::int64_t sol = localBestSol;
    while (iter < D) {
        Ties<std::int64_t> free_ties, tabu_ties;
        for (std::int64_t i = 0; i < sizeCut; i++) {
            const std::int64_t v = setCut[i];
            // This also keeps recount_objective's -1 for a side of volume 0 out of the ties, where
            // it would beat any real objective.
            if (!keeps_sides(set, v, evaluation)) {
                continue;
            }
            const std::int64_t value = evaluation == Evaluation::RECOUNT
                                           ? recount_after_flip(set, v)
                                           : eval_move(set.data(), v, adjacLength[v]);
            (report.tenures[(size_t)v] > iter ? tabu_ties : free_ties).offer(value, v);
        }
        if (free_ties.entries.empty() && tabu_ties.entries.empty()) {
            break; // no vertex can move
        }
        // sol is the value after the previous move, not the best of the phase, so after a
        // worsening move a tabu candidate can beat sol and still fail against globalBestSol.
        const bool tabu_beats_sol = !tabu_ties.entries.empty() && tabu_ties.best < sol;
        const bool aspiration = tabu_beats_sol && tabu_ties.best < globalBestSol;
        if (!free_ties.entries.empty()) {
            report.aspirations += aspiration ? 1 : 0;
            report.refusedByRunBest += tabu_beats_sol && !aspiration ? 1 : 0;
            report.refusedBySol += !tabu_ties.entries.empty() && !tabu_beats_sol &&
                                           tabu_ties.best < globalBestSol &&
                                           tabu_ties.best < free_ties.best
                                       ? 1
                                       : 0;
        } else {
            report.onlyTabu++;
        }
        const Ties<std::int64_t> &chosen =
            aspiration || free_ties.entries.empty() ? tabu_ties : free_ties;
        const std::int64_t v = chosen.draw();
        sol = chosen.best;
        flip(set, v);
        if (evaluation == Evaluation::RECOUNT) {
            EXPECT_EQ(recount_objective(set), sol);
        }
        // With iter 5, alfa 1 and p 0 the tenure is 15: v is tabu while iter is below 15. Tenures
        // are kept when an improvement sets iter back to 0, so the wait then starts again from 0.
        report.tenures[(size_t)v] =
            (std::int32_t)((std::int64_t)iter + (std::int64_t)alfa * tenure_factor(p));
        // With D = 30, p_interval is 2 and p advances on every third move. Neither p nor t is
        // reset by an improvement.
        if (++t > p_interval) {
            p = (p + 1) % 15;
            t = 0;
        }
        if (sol < localBestSol) {
            localBestSol = sol;
            std::copy(set.begin(), set.end(), setFlag);
            iter = 0;
        } else {
            iter++;
        }
        if (time_is_up()) {
            break;
        }
    }
    // The counters still follow the last move of set; the rebuild brings them back to the best
    // membership in setFlag.
    initialize(setFlag, localBestSol);
    return report;
}

int run_plain_exploring_add(std::int32_t strength, Evaluation evaluation) {
    std::vector<std::int32_t> nod((size_t)std::max(strength, 1)),
        wei((size_t)std::max(strength, 1));
    // Draws are with replacement, so a vertex can appear twice in nod and be flipped back within
    // one walk.
    for (std::int32_t i = 0; i < strength; i++) {
        nod[(size_t)i] = (std::int32_t)rand_index(nbNodes);
        wei[(size_t)i] = node_age(nod[(size_t)i]);
    }
    quick_sort(nod.data(), wei.data(), 0, strength - 1);
    Members set = copy_members();
    int restarts = 0;
    std::int32_t count = 0;
    while (count < strength) {
        const std::int64_t v = nod[(size_t)count];
        if (keeps_sides(set, v, evaluation)) {
            flip(set, v);
            const std::int64_t sol = objective_now(set, evaluation);
            if (sol < localBestSol) {
                // An improvement at count 0 also restarts the walk but is not counted. Restarts
                // end because each one needs a strictly lower localBestSol.
                restarts += count > 0 ? 1 : 0;
                localBestSol = sol;
                std::copy(set.begin(), set.end(), setFlag);
                count = 0;
            } else {
                count++;
            }
        } else {
            count++; // a vertex that cannot move counts as a flip without improvement
        }
        if (time_is_up()) {
            break;
        }
    }
    record_run_best_plainly();
    initialize(setFlag, localBestSol);
    return restarts;
}

void run_plain_exploring_swap(std::int32_t strength, Evaluation evaluation) {
    Members set = copy_members();
    std::int64_t sol = localBestSol;
    std::int32_t count = 0;
    while (count < strength) {
        Ties<Exchange> ties;
        for (std::int64_t x = 0; x < nbNodes; x++) {
            for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                const std::int64_t y = adjacTable[x][j];
                // An edge is listed from both ends; taking it only where y > x offers it once, so
                // no exchange gets double weight in the draw.
                if (y <= x || set[(size_t)y] == set[(size_t)x]) {
                    continue;
                }
                // The end in S always comes first, as a. No side test is needed: an exchange keeps
                // both sizes, and each end has at least the cut edge, so both volumes stay
                // positive.
                const Exchange e = set[(size_t)x] == 0 ? Exchange{x, y} : Exchange{y, x};
                if (evaluation == Evaluation::RECOUNT) {
                    Members trial = set;
                    trial[(size_t)e.a] = 1;
                    trial[(size_t)e.b] = 0;
                    ties.offer(recount_objective(trial), e);
                } else {
                    ties.offer(eval_swap(e.a, e.b), e);
                }
            }
        }
        // Without a cut edge sol stays as it was, and the pass counts as one without improvement,
        // so the loop still ends.
        if (!ties.entries.empty()) {
            const Exchange e = ties.draw();
            swap_nodes(set.data(), e.a, e.b);
            sol = objective_now(set, evaluation);
        }
        if (sol < localBestSol) {
            localBestSol = sol;
            std::copy(set.begin(), set.end(), setFlag);
            count = 0;
        } else {
            count++;
        }
        if (time_is_up()) {
            break;
        }
    }
    record_run_best_plainly();
    initialize(setFlag, localBestSol);
}

int run_plain_escaping(std::int32_t strength, Evaluation evaluation) {
    int redraws = 0;
    const std::int64_t in_s = std::count(setFlag, setFlag + nbNodes, 0);
    // with one vertex per side neither can move, and a draw would be repeated for ever
    if (in_s <= 1 && nbNodes - in_s <= 1) {
        return redraws;
    }
    // a movable vertex is drawn within a few draws of nbNodes: far fewer than this bound
    LoopBound draws{"run_plain_escaping: no movable vertex drawn", 100000 + 1000 * nbNodes};
    for (std::int32_t count = 0; count < strength;) {
        draws.count_pass();
        const std::int64_t v = rand_index(nbNodes);
        if (!keeps_sides(copy_members(), v, evaluation)) {
            redraws++;
            continue;
        }
        if (setFlag[v] == 1) {
            move_node_to_S(setFlag, v);
        } else {
            move_node_to_VS(setFlag, v);
        }
        // Overwritten even when the objective got worse, so that localBestSol matches the moved
        // setFlag.
        localBestSol = objective_now(copy_members(), evaluation);
        count++;
        if (time_is_up()) {
            break;
        }
    }
    return redraws;
}

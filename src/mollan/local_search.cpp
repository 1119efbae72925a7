#include "mollan/local_search.h"

#include <cstdlib>

#include "common/clock.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "mollan/operators.h"
#include "mollan/state.h"

void random_restart(std::int32_t *set, std::int64_t &sol) {
    // A side of volume 0 would end the process in initial_sol (on 10 vertices about once per 500
    // restarts); such a draw is replaced by the next one.
    do {
        restart_set(set);
    } while (!sides_have_volume(set));
    initial_sol(set, sol);
}

void record_run_best_of(const std::int32_t *set, std::int64_t sol) {
    if (sol < globalBestSol) {
        globalBestSol = sol;
        globalTime = diff_time(startTime);
        trace_run_best();
        copy_membership(globalsetFlag, set);
    }
}

void LS(std::int32_t *member, std::int64_t &member_sol) {
    auto *set = checked_alloc<std::int32_t>(nbNodes, "LS");
    copy_membership(set, member);
    std::int64_t sol = member_sol;
    std::int32_t count = 0;
    while (count < restartLength) {
        move_operator_ADD(set, sol);
        if (sol < member_sol) {
            member_sol = sol;
            copy_membership(member, set);
            count = 0;
        } else {
            count++;
        }
        random_restart(set, sol);
        if (time_is_up()) {
            break;
        }
    }
    record_run_best_of(member, member_sol);
    free(set);
}

void RLS(std::int32_t *member, std::int64_t &member_sol) {
    auto *set = checked_alloc<std::int32_t>(nbNodes, "RLS");
    copy_membership(set, member);
    std::int64_t sol = member_sol;
    for (std::int32_t count = 0; count < restartLength;) {
        std::int32_t no_improved = 0;
        while (no_improved < maxRLSDepth) {
            const std::int64_t sol_before = sol;
            move_operator_ADD(set, sol);
            move_operator_SWAP(set, sol);
            if (sol < member_sol) {
                member_sol = sol;
                copy_membership(member, set);
                no_improved = 0;
            } else {
                no_improved++;
            }
            if (time_is_up()) {
                break;
            }
            // Every applied move strictly lowers sol, so an unchanged sol means no move was
            // applied: set is a local optimum of both operators and the remaining alternations
            // would draw nothing and change nothing.
            if (sol == sol_before) {
                break;
            }
        }
        random_restart(set, sol);
        if (time_is_up()) {
            break;
        }
        count++;
    }
    record_run_best_of(member, member_sol);
    free(set);
}

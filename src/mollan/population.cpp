/*
 * Evolves a pool of p bipartitions towards a low objective. Mollan fills the pool once, then each
 * generation copies two tournament winners into mom and dad, crosses them in place, improves both
 * and lets them displace the worst members. The counters of the working state describe one array
 * at a time, so initial_sol has to run on an array before LS or RLS gets it. The pool's best
 * leaves through setFlag and localBestSol, which the loop offers to the run's best.
 */
#include "mollan/population.h"

#include <cstdio>
#include <cstdlib>

#include "common/clock.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "mollan/local_search.h"
#include "mollan/state.h"

namespace {

// One population draw into set: each vertex goes to VS when rand_double() - ps < EPSILON.
void draw_member(std::int32_t *set) {
    for (std::int64_t i = 0; i < nbNodes; i++) {
        const double k = rand_double();
        set[i] = k - ps < EPSILON ? 1 : 0;
    }
}

// The worst members in ascending order (at most TIE_CAPACITY of them); returns their count.
std::int32_t find_worst(std::int32_t *worst_index, std::int64_t &worst_sol) {
    // Objectives of 0 enter through the tie branch, so the list is not empty as long as no
    // objective is negative. With objectives 5, 9, 9, 7 it goes from {0} to {1} to {1, 2}, and the
    // count is 2.
    worst_sol = 0;
    std::int32_t worst_nb = 0;
    for (std::int32_t i = 0; i < p; i++) {
        if (popSol[i] > worst_sol) {
            worst_sol = popSol[i];
            worst_index[0] = i;
            worst_nb = 1;
        } else if (popSol[i] == worst_sol && worst_nb < TIE_CAPACITY) {
            worst_index[worst_nb++] = i;
        }
    }
    return worst_nb;
}

void replace_worst(const std::int32_t *offspring, std::int64_t offspring_sol) {
    std::int32_t worst_index[p < TIE_CAPACITY ? p : TIE_CAPACITY];
    std::int64_t worst_sol = 0;
    const std::int32_t worst_nb = find_worst(worst_index, worst_sol);
    // An offspring that only equals the worst changes nothing and uses up no random number.
    if (offspring_sol < worst_sol) {
        const std::int32_t remove_node = worst_index[random_draw() % worst_nb];
        copy_membership(popPool[remove_node], offspring);
        popSol[remove_node] = offspring_sol;
    }
}

// Compares objectives, not memberships: a different bipartition with the same objective counts as
// a duplicate too.
bool duplicates_member(std::int64_t sol) {
    for (std::int32_t i = 0; i < p; i++) {
        if (popSol[i] == sol) {
            return true;
        }
    }
    return false;
}

} // namespace

void generate_pop() {
    // Draws go to a scratch array first: a draw with a side of volume 0 must not overwrite the
    // member's last valid array.
    auto *drawn = checked_alloc<std::int32_t>(nbNodes, "generate_pop");
    std::int64_t best_sol = MAX_INT;
    for (std::int32_t num_pop = 0; num_pop < p; num_pop++) {
        std::int32_t *member = popPool[num_pop];
        ps = 0.5;
        std::int32_t improve_count = 0;
        bool has_valid_draw = false;
        for (;;) {
            draw_member(drawn);
            const bool valid = sides_have_volume(drawn);
            if (valid) {
                // Each valid draw overwrites the previous one, so the member ends as its last
                // valid draw. After an invalid later draw the test below reads the objective of
                // the earlier one.
                copy_membership(member, drawn);
                initial_sol(member, popSol[num_pop]);
                LS(member, popSol[num_pop]);
                has_valid_draw = true;
            } else if (!has_valid_draw) {
                continue; // the first draw is repeated at the same ps, uncounted, until valid
            }
            // The counted draws use 0.5, 0.25, 0.125, 0.0625 and 0.03125 at most, so VS gets
            // smaller on average with each redraw.
            ps /= 2;
            improve_count++;
            if (!(popSol[num_pop] > best_sol && improve_count <= 4 &&
                  diff_time(startTime) < (double)runTime)) {
                break;
            }
        }
        if (popSol[num_pop] < best_sol) {
            best_sol = popSol[num_pop];
        }
    }
    free(drawn);
}

void choose_parent() {
    std::int32_t t = 1000; // matches no member while p <= 1000
    for (std::int32_t num = 0; num < tournamentSize; num++) {
        std::int32_t m = 0;
        std::int32_t n = 0;
        // m and n start equal, which forces a first draw. In the second round t is mom's member:
        // with t = 7, the pair 7 and 12 is rejected and both numbers are drawn again.
        while (m == n || m == t || n == t) {
            m = random_draw() % p;
            n = random_draw() % p;
        }
        const std::int32_t winner = popSol[m] > popSol[n] ? n : m;
        if (num == 0) {
            copy_membership(mom, popPool[winner]);
            t = winner;
        } else {
            copy_membership(dad, popPool[winner]);
        }
    }
}

void crossover() {
    std::int64_t pos = 0;
    while (pos == 0) {
        pos = rand_index(nbNodes);
    }
    for (std::int64_t i = 0; i < pos; i++) {
        const std::int32_t part = mom[i];
        mom[i] = dad[i];
        dad[i] = part;
    }
}

void update_pop() {
    // Both duplicate tests come before either replacement.
    const bool flag0 = duplicates_member(solMom);
    const bool flag1 = duplicates_member(solDad);
    if (!flag0) {
        replace_worst(mom, solMom);
    }
    if (!flag1) {
        // The worst is searched afresh, so dad can evict the offspring just stored: objectives 10,
        // 8, 8 become 9, 8, 8 with solMom = 9, and solDad = 7 then replaces the 9.
        replace_worst(dad, solDad);
    }
    std::int64_t best_sol = MAX_INT;
    std::int32_t index = 0;
    for (std::int32_t i = 0; i < p; i++) {
        if (popSol[i] < best_sol) {
            best_sol = popSol[i];
            index = i;
        }
    }
    copy_membership(setFlag, popPool[index]);
    localBestSol = popSol[index];
}

void Mollan() {
    globalBestSol = MAX_INT;
    read_run_clock(&startTime);
    generate_pop();
    printf("finish initializing\n");
    fflush(stdout);
    printf("globalBestSol=%.10f, globalTime=%lf\n\n", (double)globalBestSol / 1e10, globalTime);
    while (diff_time(startTime) < (double)runTime) {
        choose_parent();
        // Repeated on the crossed arrays until both offspring can be rebuilt.
        do {
            // A crossover can empty a side: 0011 and 1100 with pos = 2 become 1111 and 0000.
            // Crossing these again with pos = 3 gives 0001 and 1110.
            crossover();
        } while (!sides_have_volume(mom) || !sides_have_volume(dad));
        initial_sol(mom, solMom);
        RLS(mom, solMom);
        initial_sol(dad, solDad);
        RLS(dad, solDad);
        // Rebuilding for dad replaced mom's counters, so mom needs a second rebuild before LS, and
        // then dad does for the same reason.
        initial_sol(mom, solMom);
        LS(mom, solMom);
        initial_sol(dad, solDad);
        LS(dad, solDad);
        update_pop();
        record_run_best_of(setFlag, localBestSol);
    }
}

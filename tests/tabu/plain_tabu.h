// One plain rendering of each tabu component, the oracle of the rule tests (tabu_rules_test)
// and of the fast-path tests (fast_paths_test): each rule of the component written out as it
// reads, without the engine's move journal, sorted boundary, tenure stamps or pre-test. Every
// move is one of the state's own moves (so that the boundary keeps the stored order the engine
// scans and the ages count the same moves), every unit of work is followed by the time test as in
// the engine, and the draws from the run's generator are those the engine must make. The phase
// and the explorations work on a private copy of setFlag, copy it into setFlag at each
// improvement and end with a full rebuild (initialize(setFlag, localBestSol)); the explorations
// offer their best to the run; the escaping moves setFlag itself, as the engine does.
//
// Each candidate's value comes from the evaluation the caller chooses: RECOUNT recounts the
// bipartition after the move from the membership and the adjacency alone, independent of every
// counter of the state (graphs of a few vertices); COUNTERS reads it from the state's counters
// through eval_move and eval_swap (graphs of hundreds of vertices over long sequences, where a
// recount per candidate would cost a pass over the graph).
#pragma once

#include <cstdint>
#include <vector>

#include "common/bipartition.h"
#include "common/clock.h"
#include "common/defs.h"
#include "common/graph.h"

using Members = std::vector<std::int32_t>;

// The objective of a membership, recounted from the adjacency (each cut edge once, from its end
// in S); -1 when a side has volume 0.
inline std::int64_t recount_objective(const Members &m) {
    std::int64_t volume[2] = {0, 0};
    std::int64_t cut = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        volume[m[i] == 0 ? 0 : 1] += adjacLength[i];
        for (std::int64_t j = 0; m[i] == 0 && j < adjacLength[i]; j++) {
            cut += m[adjacTable[i][j]] != 0 ? 1 : 0;
        }
    }
    if (volume[0] == 0 || volume[1] == 0) {
        return -1;
    }
    return objective_value(cut, volume[0], volume[1]);
}

// Whether flipping v leaves both sides non-empty and of positive volume, recounted from m.
inline bool can_flip(const Members &m, std::int64_t v) {
    std::int64_t size = 0;
    std::int64_t volume = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (m[i] == m[v]) {
            size++;
            volume += adjacLength[i];
        }
    }
    return size > 1 && volume - adjacLength[v] > 0;
}

inline std::int64_t recount_after_flip(Members m, std::int64_t v) {
    m[v] = 1 - m[v];
    return recount_objective(m);
}

// A tie list as every best-move choice keeps it: a strictly better value starts it anew, an
// equal one is appended while fewer than 10000 are held; draw takes one entry with one draw.
template <typename Entry> struct Ties {
    std::int64_t best = MAX_INT;
    std::vector<Entry> entries;
    void offer(std::int64_t value, Entry e) {
        if (value < best) {
            best = value;
            entries.assign(1, e);
        } else if (value == best && entries.size() < 10000) {
            entries.push_back(e);
        }
    }
    Entry draw() const {
        return entries[(size_t)(random_draw() % (int)entries.size())];
    }
};

inline Members copy_members() {
    return Members(setFlag, setFlag + nbNodes);
}

inline Members copy_run_best_members() {
    return Members(globalsetFlag, globalsetFlag + nbNodes);
}

enum class Evaluation { RECOUNT, COUNTERS };

// The offer of localBestSol / setFlag to the run's best, with a copy of every entry: a strict
// improvement records value, time and membership and sets w to 0; anything else adds one to w.
void record_run_best_plainly();

// What the plain tabu phase leaves beside the state: every vertex's tenure in the phase (0 when
// it did not move), and how often each branch of the choice between the tabu and the free
// candidates was taken.
struct PlainPhaseReport {
    std::vector<std::int32_t> tenures;
    int aspirations = 0;      // a tabu candidate taken because it beats sol and the run best
    int refusedByRunBest = 0; // one that beats sol but not the run best, left for a free one
    int refusedBySol = 0;     // one that beats the run best and the free best, but not sol
    int onlyTabu = 0;         // no free candidate: the best tabu one is taken
};

// One tabu phase from setFlag and localBestSol: the best move over the boundary vertices (in
// setCut's stored order) that can move, tabu ones only by aspiration (better than sol and the
// run's best) or when no other can move; tenure iter + alfa x 10 x (the largest power of two
// dividing p + 1) in period p, the 15 periods taking D / 15 + 1 moves each; D moves without
// improvement end it, as do no movable vertex and the time limit. Leaves the run's best alone.
PlainPhaseReport run_plain_tabu_phase(Evaluation evaluation);

// The ADD exploration: strength sampled vertices sorted oldest first by quick_sort, flipped one
// after another; an improvement starts the walk again at the oldest, strength flips without one
// end it (a vertex that cannot move counts as a flip without improvement); the best is offered
// to the run. Returns the improvements found past the oldest.
int run_plain_exploring_add(std::int32_t strength, Evaluation evaluation);

// The SWAP exploration: every pass applies a best exchange of the two ends of a cut edge (every
// cut edge once, from its lower-numbered end, in vertex order), even a worsening one; strength
// passes without improvement end it; the best is offered to the run.
void run_plain_exploring_swap(std::int32_t strength, Evaluation evaluation);

// The random escaping: strength vertices drawn and moved on setFlag itself, a draw of a vertex
// that cannot move repeated and not counted (none drawn when no vertex can move: one per side);
// localBestSol becomes the objective reached. Returns the repeated draws.
int run_plain_escaping(std::int32_t strength, Evaluation evaluation);

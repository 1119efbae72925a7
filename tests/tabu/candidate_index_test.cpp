// The tabu phase's candidate index against the phase's scan of setCut: after every move of long
// random move sequences (random tenures, resets of the iteration counter, moves of candidates,
// of other boundary vertices and of vertices off the boundary), the index's best value and tie
// count of the free and of the tabu candidates, and the tie at every index, equal the tie lists
// that a plain scan written as the phase's builds; the index stays consistent with the state.
// Whole tabu phases with the index make the same moves, draws and clock readings as with the
// scan.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/bipartition.h"
#include "common/clock.h"
#include "common/graph.h"

#include "tabu/candidate_index.h"
#include "tabu/move_journal.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

using Members = std::vector<std::int32_t>;

// graph_factory's random tree and edges on the first n - isolated vertices, then `isolated`
// vertices without neighbours.
Adjacency random_graph(int n, int extra_edges, int isolated, std::mt19937_64 &gen) {
    Adjacency adj = build_random_tree_and_edges(n - isolated, extra_edges, false, gen);
    adj.resize((size_t)n);
    return adj;
}

// A grid of cols columns and rows rows (vertex r * cols + c).
Adjacency grid(int cols, int rows) {
    return build_grid(rows, cols);
}

// Vertex 0 joined to each of n - 1 leaves; leaves also joined in pairs when paired is set.
Adjacency star(int n, bool paired) {
    Adjacency adj = build_star(n - 1);
    for (int v = 1; paired && v + 1 < n; v += 2) {
        add_edge(adj, v, v + 1);
    }
    return adj;
}

// The phase's two tie lists at iteration counter iter, built as cut_neighboring_tabu_search
// builds them (pre-test included).
struct ScanLists {
    std::unique_ptr<TieList<std::int64_t>> free = std::make_unique<TieList<std::int64_t>>();
    std::unique_ptr<TieList<std::int64_t>> tabu = std::make_unique<TieList<std::int64_t>>();
};

void scan_candidates(std::int32_t iter, ScanLists &lists) {
    const std::int32_t *set = setFlag;
    TieList<std::int64_t> &adding_list = *lists.free;
    TieList<std::int64_t> &tabu_adding_list = *lists.tabu;
    adding_list.reset();
    tabu_adding_list.reset();
    const bool pretest = volumeS + volumeVS <= CERTAIN_VOLUME_LIMIT;
    for (std::int64_t i = 0; i < sizeCut; i++) {
        const std::int64_t v = setCut[i];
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
}

class CandidateIndex : public ::testing::Test {
  protected:
    void TearDown() override {
        free_memory();
    }

    void load(const Adjacency &adj, const Members &start) {
        free_memory();
        load_graph_text(
            format_metis_as_listed(adj)); // the reader allocates the index with the state
        ASSERT_TRUE(candidate_index_fits());
        std::copy(start.begin(), start.end(), setFlag);
        rebuild_state(setFlag);
        ASSERT_TRUE(candidate_index_exact());
        clear_tenures();
        start_move_journal();
        build_candidate_index();
        iter = 0;
    }

    // Expects the index to answer what the scan answers at the current counter: both bests and
    // counts, and the tie at every index (at most `probes` indices of a list, spread over it,
    // its first and last included).
    void expect_same_lists(std::mt19937_64 &gen, std::int32_t probes) {
        scan_candidates(iter, scan);
        TieSummary lists[2];
        evaluate_candidates(lists[0], lists[1]);
        const TieList<std::int64_t> *expected[2] = {scan.free.get(), scan.tabu.get()};
        for (int status = 0; status < 2; status++) {
            SCOPED_TRACE(status == 0 ? "free list" : "tabu list");
            ASSERT_EQ(lists[status].best, expected[status]->best);
            ASSERT_EQ(lists[status].count, expected[status]->count);
            const std::int32_t count = expected[status]->count;
            for (std::int32_t k = 0; k < std::min(count, probes); k++) {
                const std::int32_t index = count <= probes || k == 0 ? k
                                           : k == 1                  ? count - 1
                                                    : (std::int32_t)(gen() % (std::uint64_t)count);
                ASSERT_EQ(select_candidate(status == 1, index), expected[status]->entries[index])
                    << "index " << index << " of " << count;
            }
        }
    }

    // One move of v at the current counter with the given tenure; improved resets the counter.
    void move(std::int64_t v, std::int32_t tenure, bool improved) {
        start_indexed_move(v);
        journaled_move(v);
        set_tenure(v, tenure);
        ASSERT_TRUE(finish_indexed_move(v, improved));
        iter = improved ? 0 : iter + 1;
    }

    // A vertex to move: mostly an entry of one of the scan's lists (what the phase moves), else
    // a random boundary vertex or any vertex; one whose move keeps both sides.
    std::int64_t pick(std::mt19937_64 &gen) {
        for (;;) {
            const std::uint64_t kind = gen() % 10;
            std::int64_t v;
            if (kind < 6 && (scan.free->count > 0 || scan.tabu->count > 0)) {
                const TieList<std::int64_t> &list =
                    scan.free->count > 0 && (scan.tabu->count == 0 || gen() % 3 != 0) ? *scan.free
                                                                                      : *scan.tabu;
                v = list.entries[gen() % (std::uint64_t)list.count];
            } else if (kind < 9 && sizeCut > 0) {
                v = setCut[gen() % (std::uint64_t)sizeCut];
            } else {
                v = (std::int64_t)(gen() % (std::uint64_t)nbNodes);
            }
            if (move_keeps_sides(setFlag, v, adjacLength[v])) {
                return v;
            }
        }
    }

    // A tenure like the phase's (the counter plus a multiple of 10), or one at or below the
    // counter, or far above it.
    std::int32_t tenure_for(std::mt19937_64 &gen) {
        switch (gen() % 8) {
        case 0:
            return iter - (std::int32_t)(gen() % 5);
        case 1:
            return iter + 1 + (std::int32_t)(gen() % 3);
        case 2:
            return iter + 100000;
        default:
            return iter + 10 * (std::int32_t)(1 + gen() % 8);
        }
    }

    // moves random moves, comparing after each; a reset every reset_every moves on average.
    void run_moves(std::mt19937_64 &gen, int moves, int reset_every, std::int32_t probes) {
        for (int m = 0; m < moves; m++) {
            SCOPED_TRACE("move " + std::to_string(m));
            expect_same_lists(gen, probes);
            if (HasFatalFailure()) {
                return;
            }
            const std::int64_t v = pick(gen);
            const bool improved = gen() % (std::uint64_t)reset_every == 0;
            move(v, tenure_for(gen), improved);
            if (HasFatalFailure()) {
                return;
            }
            // a broken index may not show in the lists before its next move takes a vertex out
            // of the wrong set: small graphs are checked after every move
            if (nbNodes <= 2000 || improved || m % 97 == 0) {
                ASSERT_TRUE(is_candidate_index_consistent());
            }
        }
        expect_same_lists(gen, probes);
        ASSERT_TRUE(is_candidate_index_consistent());
    }

    ScanLists scan;
    std::int32_t iter = 0;
};

Members random_members(std::int64_t n, std::mt19937_64 &gen) {
    Members m((size_t)n);
    for (auto &side : m) {
        side = (std::int32_t)(gen() % 2);
    }
    m[0] = 0;
    m[1] = 1;
    return m;
}

// Random graphs with vertices of degree 0, of several densities, from random memberships.
TEST_F(CandidateIndex, RandomGraphsFollowTheScanAfterEveryMove) {
    std::mt19937_64 gen(4101);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = 20 + (int)(gen() % 300);
        const Adjacency adj =
            random_graph(n, (int)(gen() % (std::uint64_t)(4 * n)), (int)(gen() % 6), gen);
        load(adj, random_members(n, gen));
        run_moves(gen, 400, 2 + (int)(gen() % 30), 10000);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Shapes with many equal values: grids (column splits, alternating columns, a checkerboard whose
// inner vertices of both sides tie, far more of them than TIE_CAPACITY, and random memberships)
// and stars.
TEST_F(CandidateIndex, MeshesAndStarsWithManyTiesFollowTheScan) {
    struct Case {
        const char *name;
        std::function<Adjacency()> graph;
        std::function<Members(std::mt19937_64 &)> start;
        int moves;
        std::int32_t probes;
    };
    const auto columns = [](int cols, int rows, int width) {
        return [=](std::mt19937_64 &) {
            Members m((size_t)cols * (size_t)rows);
            for (size_t v = 0; v < m.size(); v++) {
                m[v] = (std::int32_t)((int)(v % (size_t)cols) / width % 2);
            }
            return m;
        };
    };
    const auto checkerboard = [](int cols, int rows) {
        return [=](std::mt19937_64 &) {
            Members m((size_t)cols * (size_t)rows);
            for (size_t v = 0; v < m.size(); v++) {
                m[v] = (std::int32_t)(((int)(v % (size_t)cols) + (int)(v / (size_t)cols)) % 2);
            }
            return m;
        };
    };
    const auto random_start = [](std::int64_t n) {
        return [=](std::mt19937_64 &gen) { return random_members(n, gen); };
    };
    const auto star_start = [](int n, int in_s) {
        return [=](std::mt19937_64 &) {
            Members m((size_t)n, 1);
            for (int v = 0; v <= in_s; v++) {
                m[(size_t)v] = 0;
            }
            return m;
        };
    };
    const std::vector<Case> cases = {
        {"grid 30 x 20, column split", [] { return grid(30, 20); }, columns(30, 20, 15), 600,
         10000},
        {"grid 100 x 300, column split", [] { return grid(100, 300); }, columns(100, 300, 50), 300,
         10000},
        {"grid 100 x 300, alternating columns", [] { return grid(100, 300); }, columns(100, 300, 1),
         300, 40},
        {"grid 100 x 300, checkerboard", [] { return grid(100, 300); }, checkerboard(100, 300), 300,
         40},
        {"grid 40 x 40, random", [] { return grid(40, 40); }, random_start(1600), 600, 200},
        {"star of 4001, centre in S", [] { return star(4001, false); }, star_start(4001, 500), 300,
         40},
        {"paired star of 401", [] { return star(401, true); }, random_start(401), 800, 10000},
    };
    std::mt19937_64 gen(4102);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.graph(), c.start(gen));
        run_moves(gen, c.moves, 25, c.probes);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// What a phase leaves: the membership and objective of its best, its moves (the move counter
// and every vertex's age), every tenure, the clock readings and the next draw.
struct PhaseOutcome {
    Members members;
    std::int64_t best;
    std::int64_t moves;
    std::vector<std::int32_t> ages;
    std::vector<std::int32_t> tenures;
    long long readings;
    int nextDraw;

    bool operator==(const PhaseOutcome &) const = default;
};

// One phase from start with the run's best at run_best, using the index from boundaries of
// index_from vertices (0: always; INT64_MAX: never).
PhaseOutcome
run_phase(const Members &start, std::int64_t run_best, unsigned seed, std::int64_t index_from) {
    std::copy(start.begin(), start.end(), setFlag);
    rebuild_state(setFlag);
    localBestSol = objective_value(cG, volumeS, volumeVS);
    globalBestSol = run_best;
    clear_node_weights();
    use_scripted_clock(10000000); // 10 ms per reading
    read_run_clock(&startTime);
    seed_random(seed);
    candidateIndexFrom = index_from;
    candidateIndexPerGroup = 0;
    const std::int64_t before = moveCounter;
    cut_neighboring_tabu_search();
    candidateIndexFrom = CANDIDATE_INDEX_FROM;
    candidateIndexPerGroup = CANDIDATE_INDEX_PER_GROUP;
    PhaseOutcome out{Members(setFlag, setFlag + nbNodes),
                     localBestSol,
                     moveCounter - before,
                     {},
                     {},
                     clock_readings(),
                     random_draw()};
    for (std::int64_t v = 0; v < nbNodes; v++) {
        out.ages.push_back(node_age(v));
        out.tenures.push_back(tabu_tenure(v));
    }
    return out;
}

class IndexedPhase : public ::testing::Test {
  protected:
    void TearDown() override {
        free_memory();
        use_real_clock();
        runClockReader = clock_gettime;
    }

    // The phase with the index and with the scan, from the same start, run best and seed.
    void expect_same_phase(const Members &start, std::int64_t run_best, unsigned seed) {
        const PhaseOutcome scanned = run_phase(start, run_best, seed, INT64_MAX);
        const PhaseOutcome indexed = run_phase(start, run_best, seed, 0);
        EXPECT_GT(scanned.moves, 0);
        EXPECT_EQ(indexed.moves, scanned.moves);
        EXPECT_EQ(indexed.best, scanned.best);
        EXPECT_EQ(indexed.readings, scanned.readings);
        EXPECT_EQ(indexed.nextDraw, scanned.nextDraw);
        EXPECT_TRUE(indexed == scanned) << "the memberships, ages or tenures differ";
    }
};

// Random graphs and starts, tenure multipliers from negative to huge, depths from 0 to 400, the
// run's best above, at or below the start (aspiration taken or refused), some phases ended by
// the clock; then phases on which the index runs out of room and the scan takes over.
TEST_F(IndexedPhase, PhasesWithTheIndexRepeatThePhasesOfTheScan) {
    std::mt19937_64 gen(4103);
    const std::int32_t multipliers[] = {-3, 0, 1, 2, 3, 10, 1 << 28};
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = 20 + (int)(gen() % 400);
        free_memory();
        load_graph_text(format_metis_as_listed(
            random_graph(n, (int)(gen() % (std::uint64_t)(3 * n)), (int)(gen() % 4), gen)));
        ASSERT_TRUE(candidate_index_fits());
        const Members start = random_members(n, gen);
        alfa = multipliers[gen() % 7];
        D = (std::int32_t)(gen() % 400);
        runTime = gen() % 4 == 0 ? 1 : 1000;
        std::copy(start.begin(), start.end(), setFlag);
        rebuild_state(setFlag);
        const std::int64_t sol = objective_value(cG, volumeS, volumeVS);
        const std::int64_t run_best = gen() % 3 == 0 ? sol : sol + (std::int64_t)(gen() % 3) - 1;
        expect_same_phase(start, run_best, (unsigned)(gen() % 100000));
        if (round % 3 == 0) {
            SCOPED_TRACE("out of room");
            limit_candidate_index_room((std::int64_t)(1 + gen() % 20));
            expect_same_phase(start, run_best, (unsigned)(gen() % 100000));
        }
        if (HasFailure()) {
            return;
        }
    }
}

// Meshes with many ties and a star: long phases with many improvements from random starts and
// from a column split, and a checkerboard whose ties exceed TIE_CAPACITY.
TEST_F(IndexedPhase, PhasesOnMeshesAndStarsRepeatThePhasesOfTheScan) {
    struct Case {
        const char *name;
        Adjacency graph;
        std::int32_t alfa;
        std::int32_t depth;
        int start; // 0 random, 1 column split, 2 checkerboard
    };
    const std::vector<Case> cases = {
        {"grid 40 x 40, random", grid(40, 40), 1, 300, 0},
        {"grid 100 x 300, column split", grid(100, 300), 1, 2000, 1},
        {"grid 100 x 300, checkerboard", grid(100, 300), 3, 50, 2},
        {"star of 4001, random", star(4001, false), 2, 300, 0},
        {"paired star of 401, random", star(401, true), 10, 500, 0},
    };
    std::mt19937_64 gen(4104);
    runTime = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        free_memory();
        load_graph_text(format_metis_as_listed(c.graph));
        alfa = c.alfa;
        D = c.depth;
        Members start = random_members(nbNodes, gen);
        for (std::int64_t v = 0; c.start > 0 && v < nbNodes; v++) {
            start[(size_t)v] = c.start == 1 ? (v % 100 < 50 ? 0 : 1) : (v % 100 + v / 100) % 2;
        }
        std::copy(start.begin(), start.end(), setFlag);
        rebuild_state(setFlag);
        expect_same_phase(start, objective_value(cG, volumeS, volumeVS), 17);
    }
}

} // namespace

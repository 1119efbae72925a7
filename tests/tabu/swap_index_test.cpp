// The SWAP exploration's cut-edge index against the exploration's plain pass: after every
// exchange of long random exchange sequences, the index's best value, tie count and the tie at
// every index equal the tie list that a plain pass written as the exploration's builds, and the
// index stays consistent with the state. Whole explorations with the index make the same
// exchanges, draws and clock readings as with the plain pass, also when the index runs out of
// room and the plain pass takes over.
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

#include "tabu/move_journal.h"
#include "tabu/state.h"
#include "tabu/swap_index.h"
#include "tabu/tabu.h"

#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

using Members = std::vector<std::int32_t>;

Adjacency random_graph(int n, int extra_edges, int isolated, std::mt19937_64 &gen) {
    Adjacency adj = build_random_tree_and_edges(n - isolated, extra_edges, false, gen);
    adj.resize((size_t)n);
    return adj;
}

// Vertex 0 joined to each of n - 1 leaves; leaves also joined in pairs when paired is set.
Adjacency star(int n, bool paired) {
    Adjacency adj = build_star(n - 1);
    for (int v = 1; paired && v + 1 < n; v += 2) {
        add_edge(adj, v, v + 1);
    }
    return adj;
}

Members random_members(std::int64_t n, std::mt19937_64 &gen) {
    Members m((size_t)n);
    for (auto &side : m) {
        side = (std::int32_t)(gen() % 2);
    }
    m[0] = 0;
    m[1] = 1;
    return m;
}

// A grid of cols columns (vertex r * cols + c): split into stripes of width columns, or a
// checkerboard (width 0).
Members stripes(int cols, int rows, int width) {
    Members m((size_t)cols * (size_t)rows);
    for (size_t v = 0; v < m.size(); v++) {
        const int c = (int)(v % (size_t)cols);
        const int r = (int)(v / (size_t)cols);
        m[v] = (std::int32_t)(width == 0 ? (c + r) % 2 : c / width % 2);
    }
    return m;
}

// The exploration's pass over the cut edges, as local_optimal_exploring_SWAP makes it: every
// vertex in increasing order, every cut edge from its lower end.
void plain_pass(TieList<Exchange> &list) {
    list.reset();
    for (std::int64_t x = 0; x < nbNodes; x++) {
        for (std::int64_t j = 0; j < adjacLength[x]; j++) {
            const std::int64_t y = adjacTable[x][j];
            if (y <= x || setFlag[y] == setFlag[x]) {
                continue;
            }
            const Exchange e = setFlag[x] == 0 ? Exchange{x, y} : Exchange{y, x};
            list.offer(eval_swap(e.a, e.b), e);
        }
    }
}

class SwapIndex : public ::testing::Test {
  protected:
    void TearDown() override {
        free_memory();
    }

    void load(const Adjacency &adj, const Members &start) {
        free_memory();
        load_graph_text(format_metis_as_listed(adj));
        std::copy(start.begin(), start.end(), setFlag);
        rebuild_state(setFlag);
        ASSERT_TRUE(build_swap_index());
    }

    // The index answers what the plain pass answers: best, count, and the tie at `probes`
    // indices spread over the list (its first and last included), or at every index.
    void expect_same_list(std::mt19937_64 &gen, std::int32_t probes) {
        plain_pass(*list);
        const SwapTies ties = evaluate_swaps();
        ASSERT_EQ(ties.best, list->best);
        ASSERT_EQ(ties.count, list->count);
        const std::int32_t count = list->count;
        for (std::int32_t k = 0; k < std::min(count, probes); k++) {
            const std::int32_t index = count <= probes || k == 0 ? k
                                       : k == 1                  ? count - 1
                                                : (std::int32_t)(gen() % (std::uint64_t)count);
            const Exchange got = select_swap(index);
            ASSERT_EQ(got.a, list->entries[index].a) << "index " << index << " of " << count;
            ASSERT_EQ(got.b, list->entries[index].b) << "index " << index << " of " << count;
        }
    }

    // Exchanges of entries of the list (what the exploration makes) or of random cut edges,
    // comparing after each.
    void run_exchanges(std::mt19937_64 &gen, int exchanges, std::int32_t probes) {
        for (int m = 0; m < exchanges; m++) {
            SCOPED_TRACE("exchange " + std::to_string(m));
            expect_same_list(gen, probes);
            if (HasFatalFailure() || list->count == 0) {
                return;
            }
            Exchange e = list->entries[gen() % (std::uint64_t)list->count];
            if (gen() % 3 == 0) {
                // a random cut edge, through a random boundary vertex
                const std::int64_t x = setCut[gen() % (std::uint64_t)sizeCut];
                for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                    const std::int64_t y = adjacTable[x][(j + m) % adjacLength[x]];
                    if (setFlag[y] != setFlag[x]) {
                        e = setFlag[x] == 0 ? Exchange{x, y} : Exchange{y, x};
                        break;
                    }
                }
            }
            start_indexed_swap(e.a, e.b);
            swap_nodes(setFlag, e.a, e.b);
            ASSERT_TRUE(finish_indexed_swap());
            if (nbNodes <= 2000 || m % 53 == 0) {
                ASSERT_TRUE(is_swap_index_consistent());
            }
        }
        expect_same_list(gen, probes);
        ASSERT_TRUE(is_swap_index_consistent());
    }

    std::unique_ptr<TieList<Exchange>> list = std::make_unique<TieList<Exchange>>();
};

// Random graphs with vertices of degree 0, of several densities, from random memberships.
TEST_F(SwapIndex, RandomGraphsFollowThePlainPassAfterEveryExchange) {
    std::mt19937_64 gen(5101);
    for (int round = 0; round < 40; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = 20 + (int)(gen() % 300);
        const Adjacency adj =
            random_graph(n, (int)(gen() % (std::uint64_t)(4 * n)), (int)(gen() % 6), gen);
        load(adj, random_members(n, gen));
        if (HasFatalFailure()) {
            return;
        }
        run_exchanges(gen, 300, 10000);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Shapes with many equal values: grids (column splits, stripes, a checkerboard with far more
// ties than TIE_CAPACITY, random memberships) and stars.
TEST_F(SwapIndex, MeshesAndStarsWithManyTiesFollowThePlainPass) {
    struct Case {
        const char *name;
        std::function<Adjacency()> graph;
        std::function<Members(std::mt19937_64 &)> start;
        int exchanges;
        std::int32_t probes;
    };
    const auto split = [](int cols, int rows, int width) {
        return [=](std::mt19937_64 &) { return stripes(cols, rows, width); };
    };
    const auto random_start = [](std::int64_t n) {
        return [=](std::mt19937_64 &gen) { return random_members(n, gen); };
    };
    const std::vector<Case> cases = {
        {"grid 30 x 20, column split", [] { return build_grid(20, 30); }, split(30, 20, 15), 600,
         10000},
        {"grid 100 x 300, column split", [] { return build_grid(300, 100); }, split(100, 300, 50),
         400, 10000},
        {"grid 100 x 300, stripes", [] { return build_grid(300, 100); }, split(100, 300, 3), 200,
         40},
        {"grid 100 x 300, stripes of 2", [] { return build_grid(300, 100); }, split(100, 300, 2),
         200, 40},
        {"grid 90 x 90, checkerboard", [] { return build_grid(90, 90); }, split(90, 90, 0), 200,
         40},
        {"grid 40 x 40, random", [] { return build_grid(40, 40); }, random_start(1600), 600, 200},
        {"star of 2001, random", [] { return star(2001, false); }, random_start(2001), 200, 100},
        {"paired star of 401, random", [] { return star(401, true); }, random_start(401), 600,
         10000},
    };
    std::mt19937_64 gen(5102);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.graph(), c.start(gen));
        if (HasFatalFailure()) {
            return;
        }
        run_exchanges(gen, c.exchanges, c.probes);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// What an exploration leaves: the membership and objective of its best, its moves (the move
// counter and every vertex's age), the run's best, the clock readings and the next draw.
struct ExplorationOutcome {
    Members members;
    std::int64_t best;
    std::int64_t moves;
    std::vector<std::int32_t> ages;
    std::int64_t runBest;
    long long readings;
    int nextDraw;

    bool operator==(const ExplorationOutcome &) const = default;
};

// One exploration of the given strength from start, with the index from cuts of index_from
// edges (0: whenever its build fits; INT64_MAX: never) and at most room edge nodes (0: all).
ExplorationOutcome run_exploration(const Members &start,
                                   std::int32_t strength,
                                   unsigned seed,
                                   std::int64_t index_from,
                                   std::int64_t room) {
    free_swap_index();
    allocate_swap_index();
    if (room > 0) {
        limit_swap_index_room(room);
    }
    std::copy(start.begin(), start.end(), setFlag);
    rebuild_state(setFlag);
    localBestSol = objective_value(cG, volumeS, volumeVS);
    globalBestSol = localBestSol;
    copy_run_best_membership();
    clear_node_weights();
    use_scripted_clock(10000000); // 10 ms per reading
    read_run_clock(&startTime);
    seed_random(seed);
    swapIndexFrom = index_from;
    const std::int64_t before = moveCounter;
    local_optimal_exploring_SWAP(strength);
    swapIndexFrom = SWAP_INDEX_FROM;
    ExplorationOutcome out{Members(setFlag, setFlag + nbNodes),
                           localBestSol,
                           moveCounter - before,
                           {},
                           globalBestSol,
                           clock_readings(),
                           random_draw()};
    for (std::int64_t v = 0; v < nbNodes; v++) {
        out.ages.push_back(node_age(v));
    }
    return out;
}

class IndexedSwap : public ::testing::Test {
  protected:
    void TearDown() override {
        free_memory();
        use_real_clock();
        runClockReader = clock_gettime;
    }

    void expect_same_exploration(const Members &start,
                                 std::int32_t strength,
                                 unsigned seed,
                                 std::int64_t room) {
        const ExplorationOutcome plain = run_exploration(start, strength, seed, INT64_MAX, 0);
        const ExplorationOutcome indexed = run_exploration(start, strength, seed, 0, room);
        EXPECT_GT(plain.moves, 0);
        EXPECT_EQ(indexed.moves, plain.moves);
        EXPECT_EQ(indexed.best, plain.best);
        EXPECT_EQ(indexed.runBest, plain.runBest);
        EXPECT_EQ(indexed.readings, plain.readings);
        EXPECT_EQ(indexed.nextDraw, plain.nextDraw);
        EXPECT_TRUE(indexed == plain) << "the memberships or ages differ";
    }
};

// Random graphs and starts, strengths from 1 to 300, some explorations ended by the clock, and
// some on which the index runs out of room and the plain pass takes over.
TEST_F(IndexedSwap, ExplorationsWithTheIndexRepeatThePlainOnes) {
    std::mt19937_64 gen(5103);
    for (int round = 0; round < 60; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int n = 20 + (int)(gen() % 400);
        free_memory();
        load_graph_text(format_metis_as_listed(
            random_graph(n, (int)(gen() % (std::uint64_t)(3 * n)), (int)(gen() % 4), gen)));
        const Members start = random_members(n, gen);
        runTime = gen() % 4 == 0 ? 1 : 1000;
        const std::int32_t strength = 1 + (std::int32_t)(gen() % 300);
        expect_same_exploration(start, strength, (unsigned)(gen() % 100000), 0);
        if (round % 3 == 0) {
            SCOPED_TRACE("out of room");
            std::copy(start.begin(), start.end(), setFlag);
            rebuild_state(setFlag);
            // room for the start's cut and a few more: the index is built and runs out later
            expect_same_exploration(start, strength, (unsigned)(gen() % 100000),
                                    cG + (std::int64_t)(gen() % 8));
        }
        if (HasFailure()) {
            return;
        }
    }
}

// Meshes with many ties and stars: long explorations from column splits, a checkerboard whose
// ties exceed TIE_CAPACITY, random starts.
TEST_F(IndexedSwap, ExplorationsOnMeshesAndStarsRepeatThePlainOnes) {
    struct Case {
        const char *name;
        Adjacency graph;
        int cols;
        std::int32_t strength;
        int start; // 0 random, else the stripe width (-1: checkerboard)
    };
    const std::vector<Case> cases = {
        {"grid 40 x 40, random", build_grid(40, 40), 40, 200, 0},
        {"grid 100 x 300, column split", build_grid(300, 100), 100, 300, 50},
        {"grid 90 x 90, checkerboard", build_grid(90, 90), 90, 20, -1},
        {"star of 2001, random", star(2001, false), 1, 100, 0},
        {"paired star of 401, random", star(401, true), 1, 300, 0},
    };
    std::mt19937_64 gen(5104);
    runTime = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        free_memory();
        load_graph_text(format_metis_as_listed(c.graph));
        const Members start = c.start == 0
                                  ? random_members(nbNodes, gen)
                                  : stripes(c.cols, (int)(nbNodes / c.cols), MAX(c.start, 0));
        expect_same_exploration(start, c.strength, 17, 0);
        if (HasFailure()) {
            return;
        }
    }
}

} // namespace

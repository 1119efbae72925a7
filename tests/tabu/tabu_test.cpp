// Tabu engine: sort order, tenure schedule, each component's contract and draws.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/search_fixture.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

void load(const std::string &text) {
    load_graph_text(text);
}

// Number of random_draw() calls made since seed_random(seed_value), given the value the next call
// returns.
int draws_since(unsigned seed_value, int next_value) {
    seed_random(seed_value);
    for (int k = 0; k < 10000000; k++) {
        if (random_draw() == next_value) {
            return k;
        }
    }
    return -1;
}

// The partition sort exactly as a recursive routine would run it.
void reference_sort(std::int32_t *nod, std::int32_t *wei, int l, int r) {
    if (l >= r) {
        return;
    }
    int i = l, j = r;
    std::int32_t x = wei[l], y = nod[l];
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
    reference_sort(nod, wei, l, i - 1);
    reference_sort(nod, wei, i + 1, r);
}

TEST(QuickSort, OrderOfEqualAges) {
    std::int32_t nod[4] = {0, 1, 2, 3};
    std::int32_t wei[4] = {3, 5, 3, 5};
    quick_sort(nod, wei, 0, 3);
    EXPECT_EQ(std::vector<std::int32_t>(nod, nod + 4), (std::vector<std::int32_t>{3, 1, 0, 2}));
    EXPECT_EQ(std::vector<std::int32_t>(wei, wei + 4), (std::vector<std::int32_t>{5, 5, 3, 3}));
    std::int32_t same_nod[5] = {4, 2, 9, 1, 7};
    std::int32_t same_wei[5] = {6, 6, 6, 6, 6};
    quick_sort(same_nod, same_wei, 0, 4);
    EXPECT_EQ(std::vector<std::int32_t>(same_nod, same_nod + 5),
              (std::vector<std::int32_t>{4, 2, 9, 1, 7}));
}

TEST(QuickSort, SameOrderAsTheRecursivePartitionSort) {
    seed_random(5);
    for (int round = 0; round < 300; round++) {
        int n = 1 + random_draw() % 200;
        int distinct = 1 + random_draw() % 12;
        std::vector<std::int32_t> nod(n), wei(n);
        for (int i = 0; i < n; i++) {
            nod[i] = i;
            // mostly the largest age, as after a tabu phase, plus a few smaller ones
            wei[i] = random_draw() % 3 == 0 ? random_draw() % distinct : distinct;
        }
        std::vector<std::int32_t> ref_nod = nod, ref_wei = wei;
        reference_sort(ref_nod.data(), ref_wei.data(), 0, n - 1);
        quick_sort(nod.data(), wei.data(), 0, n - 1);
        ASSERT_EQ(nod, ref_nod) << "round " << round;
        ASSERT_EQ(wei, ref_wei);
    }
    // a long run of equal ages sorts quickly and without deep recursion
    std::vector<std::int32_t> nod(200000), wei(200000, 7);
    for (int i = 0; i < 200000; i++) {
        nod[i] = i;
    }
    quick_sort(nod.data(), wei.data(), 0, 199999);
    EXPECT_EQ(nod[199999], 199999);
}

class Engine : public SearchTest {
  protected:
    Engine() : SearchTest({100, 1000, 1000, 0.1, 0.8}) {}
    // Makes m the current solution with its true objective, as between two components.
    void start_from(const std::vector<std::int32_t> &m) {
        for (size_t i = 0; i < m.size(); i++) {
            setFlag[i] = m[i];
        }
        rebuild_state(setFlag);
        localBestSol = objective_value(cG, volumeS, volumeVS);
        initialize(setFlag, localBestSol);
        globalBestSol = MAX_INT;
        read_run_clock(&startTime);
    }
    void start_random(unsigned seed_value) {
        seed_random(seed_value);
        std::vector<std::int32_t> m(nbNodes);
        for (auto &x : m) {
            x = random_draw() % 2;
        }
        m[0] = 0;
        m[1] = 1;
        start_from(m);
    }
};

// Path 0 - 1 - 2 with S = {0}: only vertex 1 can move, and every move leaves conductance 1, so
// the phase moves it back and forth and its tenure shows the period of the last move.
TEST_F(Engine, TenureScheduleCyclesThroughTheFactors) {
    load("3 2\n2\n1 3\n2\n");
    const std::int32_t factors[15] = {10, 20, 10, 40, 10, 20, 10, 80, 10, 20, 10, 40, 10, 20, 10};
    for (std::int32_t depth = 1; depth <= 14; depth++) {
        SCOPED_TRACE(depth);
        start_from({0, 1, 1});
        D = depth;
        cut_neighboring_tabu_search();
        // D < 15: every move advances the period; the last move was number depth - 1
        EXPECT_EQ(tabu_tenure(1), depth - 1 + 100 * factors[depth - 1]);
        EXPECT_EQ(tabu_tenure(0), 0);
        EXPECT_EQ(tabu_tenure(2), 0);
    }
    // D = 30: periods of 3 moves; move 29 falls in period 9
    start_from({0, 1, 1});
    D = 30;
    cut_neighboring_tabu_search();
    EXPECT_EQ(tabu_tenure(1), 29 + 100 * factors[9]);
    EXPECT_EQ(localBestSol, MAX_INT);
}

TEST_F(Engine, TabuPhaseEdgeCases) {
    load("4 3\n2\n1 3\n2 4\n3\n");
    // D <= 0: no move and no draw
    start_from({0, 0, 1, 1});
    D = 0;
    seed_random(11);
    cut_neighboring_tabu_search();
    EXPECT_EQ(draws_since(11, random_draw()), 0);
    free_memory();
    // two vertices, one per side: no vertex can move, and the phase ends at once
    load("2 1\n2\n1\n");
    start_from({0, 1});
    D = 1000000000;
    cut_neighboring_tabu_search();
    EXPECT_EQ(setFlag[0], 0);
    EXPECT_EQ(localBestSol, MAX_INT);
}

// Each component, seeded and with a far time limit, leaves a state that passes check_sol, never
// leaves the current solution worse (but for the escaping), draws as often as it must, and gives
// the same result twice.
TEST_F(Engine, ComponentsKeepTheStateConsistentAndReproducible) {
    // two dense clusters joined by a few edges, plus a vertex without neighbours
    load(format_metis(build_two_clusters(80, 400, 3)));
    enum { TABU, ADD, SWAP, ESCAPE };
    for (int component : {TABU, ADD, SWAP, ESCAPE}) {
        SCOPED_TRACE(component);
        std::vector<std::int32_t> results[2];
        std::int64_t sols[2];
        for (int repeat = 0; repeat < 2; repeat++) {
            start_random(17);
            const std::int64_t before = localBestSol;
            const std::int64_t moves_before = moveCounter;
            clear_node_weights();
            L = 12;
            seed_random(99);
            switch (component) {
            case TABU:
                cut_neighboring_tabu_search();
                break;
            case ADD:
                local_optimal_exploring_ADD(L);
                break;
            case SWAP:
                local_optimal_exploring_SWAP(L);
                break;
            case ESCAPE:
                local_optimal_escaping(L);
                EXPECT_EQ(moveCounter - moves_before, 12);
                break;
            }
            const int next = random_draw();
            if (component != ESCAPE) {
                EXPECT_LE(localBestSol, before);
            }
            if (component == ADD) {
                // the sample takes exactly L draws, the walk none
                EXPECT_EQ(draws_since(99, next), 12);
            }
            std::vector<std::int32_t> copy(setFlag, setFlag + nbNodes);
            rebuild_state(copy.data());
            EXPECT_EQ(objective_value(cG, volumeS, volumeVS), localBestSol);
            if (component != ESCAPE) {
                initialize(setFlag, localBestSol);
            }
            check_sol(setFlag, localBestSol);
            results[repeat] = copy;
            sols[repeat] = localBestSol;
        }
        EXPECT_EQ(results[0], results[1]);
        EXPECT_EQ(sols[0], sols[1]);
    }
}

TEST_F(Engine, ExplorationsWithoutAnyMove) {
    // two components, S holding one of them: no cut edge, objective 0
    load("4 2\n2\n1\n4\n3\n");
    start_from({0, 0, 1, 1});
    w = 5;
    seed_random(1);
    local_optimal_exploring_SWAP(L = 3);
    EXPECT_EQ(w, 0); // the start's 0 beats the run's MAX_INT
    EXPECT_EQ(localBestSol, 0);
    local_optimal_exploring_SWAP(L);
    EXPECT_EQ(w, 1); // no improvement now: one stagnation
    local_optimal_exploring_ADD(L = 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(draws_since(1, random_draw()), 0);
    EXPECT_EQ(setFlag[0], 0);
    EXPECT_EQ(setFlag[2], 1);
    // escaping on two vertices cannot move either one and must not draw forever
    free_memory();
    load("2 1\n2\n1\n");
    start_from({0, 1});
    local_optimal_escaping(L = 5);
    EXPECT_EQ(setFlag[0], 0);
}

} // namespace

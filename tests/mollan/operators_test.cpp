// The ADD and SWAP operators: kept state, strict descent to a local optimum, candidate guards,
// tie lists, and where they draw and read the clock.
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <set>

#include "common/clock.h"

#include "mollan/operators.h"
#include "mollan_fixture.h"

namespace {

using MollanOperatorsTest = MollanTest;

// A clock that stands still and notes the objective of the working state at every reading:
// the operators read it once after each applied move, so this is the trace of the descent.
std::vector<std::int64_t> objectiveAtReading;

// The descents of these tests apply far fewer moves than this: a stationary clock read more
// often means an operator that does not stop.
constexpr size_t TRACED_READINGS_BOUND = 100000;

int tracing_clock(clockid_t, timespec *ts) {
    if (objectiveAtReading.size() >= TRACED_READINGS_BOUND) {
        abort_endless_test("the standing clock was read " + std::to_string(TRACED_READINGS_BOUND) +
                           " times: an operator that does not stop");
    }
    objectiveAtReading.push_back(
        volumeS > 0 && volumeVS > 0 ? objective_value(cG, volumeS, volumeVS) : -1);
    ts->tv_sec = 1000;
    ts->tv_nsec = 0;
    return 0;
}

void use_tracing_clock() {
    objectiveAtReading.clear();
    runClockReader = tracing_clock;
    startTime = {1000, 0};
    runTime = 1000;
}

// Brute force: the best objective of any single move of ADD's kind (the side keeps another
// vertex and a positive volume) and of any exchange of the ends of a cut edge.
std::int64_t best_single_move(std::vector<std::int32_t> set) {
    std::int64_t best = INT64_MAX;
    for (std::int64_t k = 0; k < nbNodes; k++) {
        set[k] ^= 1;
        Recount r = recount(set);
        if (r.size_s > 0 && r.size_vs > 0 && r.valid()) {
            best = std::min(best, r.objective());
        }
        set[k] ^= 1;
    }
    return best;
}

std::int64_t best_cut_edge_swap(std::vector<std::int32_t> set) {
    std::int64_t best = INT64_MAX;
    for (std::int64_t x = 0; x < nbNodes; x++) {
        for (std::int64_t j = 0; j < adjacLength[x]; j++) {
            std::int64_t y = adjacTable[x][j];
            if (set[x] != set[y]) {
                std::swap(set[x], set[y]);
                best = std::min(best, recount(set).objective());
                std::swap(set[x], set[y]);
            }
        }
    }
    return best;
}

TEST_F(MollanOperatorsTest, StateAfterAnySequenceOfMovesEqualsARebuild) {
    std::mt19937 gen(7);
    for (int graph = 0; graph < 30; graph++) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        load(random_graph_text(4 + graph % 9, 0.2 + 0.05 * (graph % 6), gen));
        seed_random((unsigned)graph);
        // time up at once: every call applies at most one move
        start_clock(-1);
        std::vector<std::int32_t> set = random_valid_set(gen);
        std::int64_t sol = 0;
        initial_sol(set.data(), sol);
        for (int call = 0; call < 120; call++) {
            const std::vector<std::int32_t> before = set;
            const std::int64_t sol_before = sol;
            if (gen() % 2 == 0) {
                move_operator_ADD(set.data(), sol);
            } else {
                move_operator_SWAP(set.data(), sol);
            }
            EXPECT_LE(sol, sol_before);
            Recount r = recount(set);
            ASSERT_TRUE(r.valid() && r.size_s > 0 && r.size_vs > 0);
            expect_state_is_rebuild_of(set, sol);
            if (set == before) { // a local optimum: continue from elsewhere
                set = random_valid_set(gen);
                initial_sol(set.data(), sol);
            }
        }
        free_memory();
    }
}

TEST_F(MollanOperatorsTest, EachOperatorIsAStrictDescentToALocalOptimumOfItsKind) {
    std::mt19937 gen(11);
    for (int graph = 0; graph < 40; graph++) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        load(random_graph_text(5 + graph % 10, 0.15 + 0.05 * (graph % 7), gen));
        for (int start = 0; start < 5; start++) {
            for (bool swap : {false, true}) {
                SCOPED_TRACE(swap ? "SWAP" : "ADD");
                use_tracing_clock();
                std::vector<std::int32_t> set = random_valid_set(gen);
                std::int64_t sol = 0;
                initial_sol(set.data(), sol);
                const std::int64_t start_sol = sol;
                const std::int64_t best_neighbour =
                    swap ? best_cut_edge_swap(set) : best_single_move(set);
                seed_random((unsigned)(graph * 10 + start));
                if (swap) {
                    move_operator_SWAP(set.data(), sol);
                } else {
                    move_operator_ADD(set.data(), sol);
                }
                // the trace: every applied move strictly lowers the objective
                std::int64_t previous = start_sol;
                for (std::int64_t value : objectiveAtReading) {
                    EXPECT_LT(value, previous);
                    EXPECT_GE(value, 0);
                    previous = value;
                }
                EXPECT_EQ(sol, previous);
                EXPECT_EQ(sol, recount(set).objective());
                expect_state_is_rebuild_of(set, sol);
                // it moved exactly when an improving move existed, and stopped where none does
                EXPECT_EQ(objectiveAtReading.empty(), best_neighbour >= start_sol);
                EXPECT_GE(swap ? best_cut_edge_swap(set) : best_single_move(set), sol);
                if (swap) {
                    Recount r = recount(set);
                    initial_sol(set.data(), sol);
                    EXPECT_EQ(r.size_s, sizeS);
                }
            }
        }
        free_memory();
    }
}

TEST_F(MollanOperatorsTest, APassThatAppliesNothingDrawsNothingAndReadsNoClock) {
    // Path 0 - 1 - 2 with S = {0}: every candidate of both kinds has conductance 1, equal to the
    // current one, so nothing is applied. Two separate triangles with S = one of them: cut 0.
    struct Case {
        const char *name;
        const char *graph;
        std::vector<std::int32_t> set;
    } cases[] = {
        {"only equal candidates", "3 2\n2\n1 3\n2\n", {0, 1, 1}},
        {"cut 0", APART_TRIANGLES, {0, 0, 0, 1, 1, 1}},
        {"local optimum of both", TWO_TRIANGLES, {0, 0, 0, 1, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.graph);
        for (bool swap : {false, true}) {
            use_tracing_clock();
            std::vector<std::int32_t> set = c.set;
            std::int64_t sol = 0;
            initial_sol(set.data(), sol);
            const std::int64_t start_sol = sol;
            seed_random(5);
            const int first = random_draw();
            seed_random(5);
            if (swap) {
                move_operator_SWAP(set.data(), sol);
            } else {
                move_operator_ADD(set.data(), sol);
            }
            EXPECT_EQ(random_draw(), first) << "no draw";
            EXPECT_TRUE(objectiveAtReading.empty()) << "no clock reading";
            EXPECT_EQ(set, c.set);
            EXPECT_EQ(sol, start_sol);
        }
        free_memory();
    }
}

TEST_F(MollanOperatorsTest, AddNeverLeavesASideEmptyOrWithoutVolume) {
    // Path 0 - 1 - 2 - 3 and vertex 4 without neighbours.
    const char *path_and_isolated = "5 3\n2\n1 3\n2 4\n3\n";
    struct Case {
        const char *name;
        std::vector<std::int32_t> set;
    } cases[] = {
        // moving 0 would leave S = {4}, of volume 0: its objective would divide by zero
        {"S = {0, 4}", {0, 1, 1, 1, 0}},
        {"VS = {3, 4}", {0, 0, 0, 1, 1}},
        {"S = {0}", {0, 1, 1, 1, 1}},
        {"VS = {3}", {0, 0, 0, 1, 0}},
    };
    load(path_and_isolated);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (std::int32_t limit : {-1, 1000}) {
            start_clock(limit);
            std::vector<std::int32_t> set = c.set;
            std::int64_t sol = 0;
            initial_sol(set.data(), sol);
            seed_random(3);
            move_operator_ADD(set.data(), sol);
            Recount r = recount(set);
            EXPECT_TRUE(r.valid());
            EXPECT_GE(r.size_s, 1);
            EXPECT_GE(r.size_vs, 1);
            EXPECT_GE(sol, 0);
            EXPECT_LE(sol, MAX_INT);
            expect_state_is_rebuild_of(set, sol);
        }
    }
}

// pairs perfect matchings a_j = j in S, b_j = pairs + j in VS, plus a triangle on each side so
// that both volumes are pairs + 6. Moving any a_j or b_j gives (pairs - 1) / (pairs + 5), the
// same improving value; moving a triangle vertex adds 2 to the cut.
std::string matching_graph(int pairs) {
    std::vector<std::pair<int, int>> edges;
    for (int j = 0; j < pairs; j++) {
        edges.push_back({j, pairs + j});
    }
    const int t = 2 * pairs;
    edges.insert(edges.end(), {{t, t + 1}, {t + 1, t + 2}, {t, t + 2}});
    edges.insert(edges.end(), {{t + 3, t + 4}, {t + 4, t + 5}, {t + 3, t + 5}});
    return metis_text(t + 6, edges);
}

std::vector<std::int32_t> matching_start(int pairs) {
    std::vector<std::int32_t> set((size_t)(2 * pairs + 6), 0);
    for (int j = 0; j < pairs; j++) {
        set[(size_t)(pairs + j)] = 1;
    }
    set[(size_t)(2 * pairs + 3)] = set[(size_t)(2 * pairs + 4)] = set[(size_t)(2 * pairs + 5)] = 1;
    return set;
}

// units paths w_j - b_j - a_j - u_j (ids 4j .. 4j+3) with w_j, a_j in S and b_j, u_j in VS.
// Exchanging a_j and b_j cuts 2 edges fewer and keeps the volumes: the best swap, equal in
// every unit; the other two cut edges of a unit gain only 1.
std::string path_units_graph(int units) {
    std::vector<std::pair<int, int>> edges;
    for (int j = 0; j < units; j++) {
        edges.insert(edges.end(),
                     {{4 * j, 4 * j + 1}, {4 * j + 1, 4 * j + 2}, {4 * j + 2, 4 * j + 3}});
    }
    return metis_text(4 * units, edges);
}

std::vector<std::int32_t> path_units_start(int units) {
    std::vector<std::int32_t> set;
    for (int j = 0; j < units; j++) {
        set.insert(set.end(), {0, 1, 0, 1});
    }
    return set;
}

TEST_F(MollanOperatorsTest, TiesAreKeptInEnumerationOrderUpToTheCapacityAndDrawnUniformly) {
    struct Case {
        const char *name;
        bool swap;
        int size;      // pairs, or units
        int kept_ties; // entries of the tie list
    } cases[] = {
        {"ADD, 10 ties", false, 5, 10},
        {"ADD, 10002 ties, the last 2 dropped", false, 5001, 10000},
        {"SWAP, 7 ties", true, 7, 7},
        {"SWAP, 10003 ties, the last 3 dropped", true, 10003, 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.swap ? path_units_graph(c.size) : matching_graph(c.size));
        std::set<std::int64_t> picked;
        for (unsigned seed = 1; seed <= 40; seed++) {
            std::vector<std::int32_t> set =
                c.swap ? path_units_start(c.size) : matching_start(c.size);
            std::int64_t sol = 0;
            initial_sol(set.data(), sol);
            seed_random(seed);
            const int index = random_draw() % c.kept_ties;
            seed_random(seed);
            start_clock(-1); // one move only
            if (c.swap) {
                move_operator_SWAP(set.data(), sol);
            } else {
                move_operator_ADD(set.data(), sol);
            }
            std::vector<std::int32_t> expected =
                c.swap ? path_units_start(c.size) : matching_start(c.size);
            if (c.swap) {
                // the index-th unit's a and b exchanged (each cut edge listed once)
                std::swap(expected[(size_t)(4 * index + 1)], expected[(size_t)(4 * index + 2)]);
            } else {
                // a_0 .. a_{pairs-1}, then b_0 ...: the index-th vertex in ascending order
                expected[(size_t)index] ^= 1;
            }
            EXPECT_EQ(set, expected) << "seed " << seed;
            picked.insert(index);
        }
        if (c.kept_ties <= 10) {
            EXPECT_GE(picked.size(), (size_t)c.kept_ties - 2); // the draw reaches most entries
        }
        free_memory();
    }
}

} // namespace

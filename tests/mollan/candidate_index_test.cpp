// The candidate index of mollan's operators (vertex classes for ADD, the sorted boundary for
// SWAP) against the plain scans it replaces: after every move of long random sequences, each
// pass's decision, best value, tie count and chosen vertex, and the whole SWAP tie list, equal
// those of a scan of every vertex; and the operators themselves, run from equal states with
// equal draws and clocks, end where plain-scan operators end, with the same draws and readings.
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

#include "common/bipartition.h"
#include "common/clock.h"

#include "index/boundary_bitmap.h"
#include "index/class_index.h"
#include "mollan/operators.h"
#include "mollan_fixture.h"
#include "support/graph_factory.h"

namespace {

using MollanCandidateIndexTest = MollanTest;

// The plain ADD scan: every vertex in ascending order through the tie-list rule.
void plain_add_scan(const std::int32_t *set, TieList<std::int64_t> &list) {
    list.reset();
    for (std::int64_t k = 0; k < nbNodes; k++) {
        if (move_keeps_sides(set, k, adjacLength[k])) {
            list.offer(eval_move(set, k, adjacLength[k]), k);
        }
    }
}

// The plain SWAP scan: every adjacency entry, each cut edge from its lower end.
void plain_cut_scan(const std::int32_t *set, TieList<Exchange> &list) {
    list.reset();
    for (std::int64_t x = 0; x < nbNodes; x++) {
        for (std::int64_t j = 0; j < adjacLength[x]; j++) {
            const std::int64_t y = adjacTable[x][j];
            if (set[x] != set[y] && y > x) {
                const Exchange e = set[x] == 0 ? Exchange{x, y} : Exchange{y, x};
                list.offer(eval_swap(e.a, e.b), e);
            }
        }
    }
}

// Tie lists are large: kept off the stack.
struct Lists {
    TieList<std::int64_t> add;
    TieList<Exchange> plain_cut;
    TieList<Exchange> fast_cut;
};

// How often each path of the index was taken, so that a test can require that it ran them.
struct Paths {
    long long improving = 0;     // passes with a move to apply
    long long tied_classes = 0;  // ... whose ties span several classes
    long long capped = 0;        // ... with more than TIE_CAPACITY ties
    long long bitmaps_seen = 0;  // states holding some class as a bitmap
    long long bitmaps_freed = 0; // moves after which fewer classes were bitmaps
};

// Compares every pass answer of the index with the plain scans on the current working state.
void expect_index_answers_as_scans(const std::vector<std::int32_t> &set,
                                   Lists &lists,
                                   std::mt19937 &gen,
                                   Paths &paths) {
    ASSERT_TRUE(is_class_index_consistent(set.data()));
    ASSERT_TRUE(is_boundary_bitmap_consistent(set.data()));
    const std::int64_t sol = objective_value(cG, volumeS, volumeVS);
    plain_add_scan(set.data(), lists.add);
    const AddPass pass = evaluate_add_pass(sol);
    if (lists.add.count == 0 || lists.add.best >= sol) {
        EXPECT_EQ(pass.count, 0);
    } else {
        paths.improving++;
        paths.tied_classes += count_tied_classes() > 1 ? 1 : 0;
        paths.capped += lists.add.count == TIE_CAPACITY ? 1 : 0;
        ASSERT_EQ(pass.best, lists.add.best);
        ASSERT_EQ(pass.count, lists.add.count);
        std::vector<std::int32_t> indices = {0, pass.count - 1, pass.count / 2};
        for (int i = 0; i < (pass.count <= 48 ? pass.count : 24); i++) {
            indices.push_back(pass.count <= 48 ? i : (std::int32_t)(gen() % pass.count));
        }
        for (std::int32_t index : indices) {
            ASSERT_EQ(select_tied_vertex(index), lists.add.entries[index]) << "index " << index;
        }
    }
    plain_cut_scan(set.data(), lists.plain_cut);
    scan_cut_edges(set.data(), lists.fast_cut);
    ASSERT_EQ(lists.fast_cut.count, lists.plain_cut.count);
    ASSERT_EQ(lists.fast_cut.best, lists.plain_cut.best);
    for (std::int32_t i = 0; i < lists.plain_cut.count; i++) {
        ASSERT_EQ(lists.fast_cut.entries[i].a, lists.plain_cut.entries[i].a);
        ASSERT_EQ(lists.fast_cut.entries[i].b, lists.plain_cut.entries[i].b);
    }
}

// One move of the working state: mostly one of the best ADD or SWAP moves (as the descents
// make them, so that states near local optima and their ties are seen), sometimes any allowed
// ADD move (so that the sequence climbs back to worse states).
void random_move(std::vector<std::int32_t> &set, Lists &lists, std::mt19937 &gen) {
    if (gen() % 3 == 0) {
        plain_cut_scan(set.data(), lists.plain_cut);
        if (lists.plain_cut.count > 0) {
            const Exchange e = lists.plain_cut.entries[gen() % lists.plain_cut.count];
            swap_ends(set.data(), e.a, e.b);
            return;
        }
    }
    std::int64_t v = -1;
    if (gen() % 4 != 0) {
        plain_add_scan(set.data(), lists.add);
        v = lists.add.count > 0 ? lists.add.entries[gen() % lists.add.count] : -1;
    }
    for (int tries = 0; v < 0 && tries < 100; tries++) {
        const std::int64_t k = (std::int64_t)(gen() % nbNodes);
        v = move_keeps_sides(set.data(), k, adjacLength[k]) ? k : -1;
    }
    if (v < 0) {
        return;
    }
    if (set[v] == 1) {
        move_to_S(set.data(), v);
    } else {
        move_to_VS(set.data(), v);
    }
}

// A long random sequence of moves on graph text from random starts, the index answers checked
// after each (every check_every-th move on large graphs, whose consistency checks are O(n)).
Paths run_sequence(const std::string &graph,
                   int starts,
                   int moves,
                   int check_every,
                   unsigned seed,
                   std::int64_t bitmaps = -1) {
    load_graph_text(graph);
    if (bitmaps >= 0) {
        limit_class_bitmaps(bitmaps);
    }
    std::mt19937 gen(seed);
    auto lists = std::make_unique<Lists>();
    Paths paths;
    for (int start = 0; start < starts; start++) {
        std::vector<std::int32_t> set = random_valid_set(gen);
        std::int64_t sol = 0;
        initial_sol(set.data(), sol);
        prepare_class_index(set.data());
        prepare_boundary(set.data());
        for (int m = 0; m < moves; m++) {
            const std::int64_t bitmaps_before = count_bitmap_classes();
            random_move(set, *lists, gen);
            paths.bitmaps_seen += count_bitmap_classes() > 0 ? 1 : 0;
            if (bitmaps >= 0 && count_bitmap_classes() > bitmaps) {
                ADD_FAILURE() << count_bitmap_classes() << " bitmaps in use";
                return paths;
            }
            paths.bitmaps_freed += count_bitmap_classes() < bitmaps_before ? 1 : 0;
            if (m % check_every == check_every - 1 || m == moves - 1) {
                expect_index_answers_as_scans(set, *lists, gen, paths);
                if (testing::Test::HasFatalFailure()) {
                    return paths;
                }
            }
        }
        expect_state_is_rebuild_of(set, objective_value(cG, volumeS, volumeVS));
    }
    free_memory();
    return paths;
}

TEST_F(MollanCandidateIndexTest, SmallRandomGraphsAnswerAsTheScansAfterEveryMove) {
    // isolated vertices, sides of one vertex, volumes near zero: every guard of the scans
    std::mt19937 gen(21);
    Paths total;
    for (int graph = 0; graph < 40; graph++) {
        SCOPED_TRACE("graph " + std::to_string(graph));
        const std::string text = random_graph_text(6 + graph % 30, 0.08 + 0.04 * (graph % 8), gen);
        const Paths paths = run_sequence(text, 3, 150, 1, (unsigned)graph);
        total.improving += paths.improving;
        total.tied_classes += paths.tied_classes;
    }
    EXPECT_GT(total.improving, 1000);
    EXPECT_GT(total.tied_classes, 50);
}

TEST_F(MollanCandidateIndexTest, GridsPowerLawAndGeometricGraphsAnswerAsTheScans) {
    // Classes large enough to be bitmaps (64 members and more on these sizes) and shrinking back
    // to trees, hundreds of classes on the power-law graph, ties across classes.
    struct Case {
        const char *name;
        std::string graph;
        int starts, moves;
    } cases[] = {
        {"grid 30x40", format_metis(build_grid(30, 40)), 2, 1500},
        {"power law 3000", format_metis(build_preferential_attachment(3000, 2, 5)), 2, 1500},
        {"geometric 2000", format_metis(build_random_geometric(2000, 9)), 2, 1500},
    };
    long long bitmaps_seen = 0;
    long long bitmaps_freed = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Paths paths = run_sequence(c.graph, c.starts, c.moves, 1, 17);
        EXPECT_GT(paths.improving, 500);
        EXPECT_GT(paths.tied_classes, 5);
        bitmaps_seen += paths.bitmaps_seen;
        bitmaps_freed += paths.bitmaps_freed;
    }
    EXPECT_GT(bitmaps_seen, 0);
    EXPECT_GT(bitmaps_freed, 0);
}

TEST_F(MollanCandidateIndexTest, ClassesStayTreesWhenNoBitmapIsFree) {
    // one bitmap for the whole grid, whose random starts have some twenty classes of more than
    // 64 members: every other class of any size is a tree
    const Paths paths = run_sequence(format_metis(build_grid(30, 40)), 2, 1500, 1, 29, 1);
    EXPECT_GT(paths.improving, 500);
    EXPECT_GT(paths.bitmaps_seen, 0);
}

TEST_F(MollanCandidateIndexTest, LargeGridWithSeveralLevelsOfCountsAndSummaries) {
    // 200 x 200: two count levels above each class bitmap, three levels of boundary summaries.
    const Paths paths = run_sequence(format_metis(build_grid(200, 200)), 1, 3000, 100, 3);
    EXPECT_GT(paths.improving, 10);
    EXPECT_GT(paths.bitmaps_seen, 0);
}

// pairs perfect matchings a_j = j in S, b_j = pairs + j in VS, plus a triangle on each side.
// Moving any a_j or b_j gives the same improving value, from two classes: (S, 1, 0) and
// (VS, 1, 1). With 5001 pairs the plain tie list is cut at TIE_CAPACITY.
TEST_F(MollanCandidateIndexTest, TiesBeyondTheCapacityAreCutAsTheScanCutsThem) {
    const int pairs = 5001;
    std::vector<std::pair<int, int>> edges;
    for (int j = 0; j < pairs; j++) {
        edges.push_back({j, pairs + j});
    }
    const int t = 2 * pairs;
    edges.insert(edges.end(), {{t, t + 1}, {t + 1, t + 2}, {t, t + 2}});
    edges.insert(edges.end(), {{t + 3, t + 4}, {t + 4, t + 5}, {t + 3, t + 5}});
    load_graph_text(metis_text(t + 6, edges));
    std::vector<std::int32_t> set((size_t)(t + 6), 0);
    for (int j = pairs; j < t; j++) {
        set[(size_t)j] = 1;
    }
    set[(size_t)t + 3] = set[(size_t)t + 4] = set[(size_t)t + 5] = 1;
    std::int64_t sol = 0;
    initial_sol(set.data(), sol);
    prepare_class_index(set.data());
    prepare_boundary(set.data());
    std::mt19937 gen(1);
    auto lists = std::make_unique<Lists>();
    Paths paths;
    expect_index_answers_as_scans(set, *lists, gen, paths);
    EXPECT_EQ(paths.capped, 1);
    EXPECT_EQ(count_tied_classes(), 2);
    // the tie list holds vertices 0 .. 9999: all a_j, then b_0 .. b_4997
    for (std::int32_t index : {0, 4999, 5000, 5001, 9999}) {
        EXPECT_EQ(select_tied_vertex(index), index);
    }
}

// The operators of a plain scan, as they were before the index: the reference.
void plain_move_operator_ADD(std::int32_t *set, std::int64_t &sol, TieList<std::int64_t> &list) {
    for (;;) {
        plain_add_scan(set, list);
        if (list.count == 0 || list.best >= sol) {
            return;
        }
        const std::int64_t v = list.entries[random_draw() % list.count];
        sol = list.best;
        if (set[v] == 1) {
            count_move_to_S(v);
            shift_neighbours_to_S(v);
            set[v] = 0;
        } else {
            count_move_to_VS(v);
            shift_neighbours_to_VS(v);
            set[v] = 1;
        }
        if (time_is_up()) {
            return;
        }
    }
}

void plain_move_operator_SWAP(std::int32_t *set, std::int64_t &sol, TieList<Exchange> &list) {
    for (;;) {
        plain_cut_scan(set, list);
        if (list.count == 0 || list.best >= sol) {
            return;
        }
        const Exchange e = list.entries[random_draw() % list.count];
        count_swap(e.a, e.b);
        shift_neighbours_to_VS(e.a);
        set[e.a] = 1;
        shift_neighbours_to_S(e.b);
        set[e.b] = 0;
        sol = objective_value(cG, volumeS, volumeVS);
        if (time_is_up()) {
            return;
        }
    }
}

// Where a run of calls ends: the array, its objective, the next draw and the clock readings.
struct Outcome {
    std::vector<std::int32_t> set;
    std::int64_t sol;
    int next_draw;
    long long readings;
    bool operator==(const Outcome &) const = default;
};

// Alternates the operators as RLS does (ADD then SWAP) for a few rounds from start, with a time
// limit of limit readings after the start.
Outcome run_operators(bool plain,
                      const std::vector<std::int32_t> &start,
                      unsigned seed,
                      long long limit,
                      Lists &lists) {
    use_scripted_clock(1000000000LL / limit);
    read_run_clock(&startTime);
    runTime = 1;
    seed_random(seed);
    std::vector<std::int32_t> set = start;
    std::int64_t sol = 0;
    initial_sol(set.data(), sol);
    for (int round = 0; round < 6; round++) {
        if (plain) {
            plain_move_operator_ADD(set.data(), sol, lists.add);
            plain_move_operator_SWAP(set.data(), sol, lists.plain_cut);
        } else {
            move_operator_ADD(set.data(), sol);
            move_operator_SWAP(set.data(), sol);
        }
    }
    return {set, sol, random_draw(), clock_readings()};
}

TEST_F(MollanCandidateIndexTest, OperatorsEndWhereThePlainOperatorsEndWithTheSameDrawsAndReadings) {
    struct Case {
        const char *name;
        std::string graph;
    } cases[] = {
        {"grid 20x30", format_metis(build_grid(20, 30))},
        {"power law 1500", format_metis(build_preferential_attachment(1500, 2, 8))},
        {"geometric 1500", format_metis(build_random_geometric(1500, 4))},
        {"ring of cliques", format_metis(build_ring_of_cliques(8, 12))},
    };
    auto lists = std::make_unique<Lists>();
    std::mt19937 gen(5);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load_graph_text(c.graph);
        for (unsigned seed = 1; seed <= 6; seed++) {
            const std::vector<std::int32_t> start = random_valid_set(gen);
            // time enough for whole descents, then limits that end them after a few moves
            for (long long limit : {100000000LL, 400LL, 37LL, 2LL}) {
                SCOPED_TRACE("seed " + std::to_string(seed) + ", limit " + std::to_string(limit));
                const Outcome plain = run_operators(true, start, seed, limit, *lists);
                const Outcome fast = run_operators(false, start, seed, limit, *lists);
                EXPECT_TRUE(plain == fast);
                EXPECT_GT(plain.readings, 1);
            }
        }
        free_memory();
    }
}

} // namespace

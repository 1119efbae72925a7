// The journaled phases and explorations against the plain passes they replace (tabu/plain_tabu.h,
// evaluated from the state's counters): a private copy of setFlag, moves on the copy, a copy into
// setFlag at each improvement, a full rebuild at the end, tenures cleared over all vertices, a
// SWAP pass over every adjacency list. Long random sequences of components run once with each and
// must leave the same state, ages, tenures, draws, clock readings and run best after every step.
// Beside them: the structures on their own (the sorted boundary against a full scan, the
// journal's rewind, the partial copies into globalsetFlag, the tenure stamps across their reset).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/move_journal.h"
#include "tabu/plain_tabu.h"
#include "tabu/sorted_boundary.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

#include "kelvane/greedy.h"
#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

// The tenures the plain tabu phase left (cleared by each phase), for the snapshots.
std::vector<std::int32_t> plainTenure;

struct Exchange {
    std::int64_t s;
    std::int64_t u;
};

// Every cut edge once, from its lower-numbered end: every vertex, every adjacency list.
std::vector<Exchange> full_scan_cut_edges(const std::int32_t *set) {
    std::vector<Exchange> edges;
    for (std::int64_t x = 0; x < nbNodes; x++) {
        for (std::int64_t j = 0; j < adjacLength[x]; j++) {
            const std::int64_t y = adjacTable[x][j];
            if (y <= x || set[y] == set[x]) {
                continue;
            }
            edges.push_back(set[x] == 0 ? Exchange{x, y} : Exchange{y, x});
        }
    }
    return edges;
}

// ---------------------------------------------------------------------------------------------
// Everything a step can leave behind.

struct Snapshot {
    std::vector<std::int32_t> membership, run_best_membership, ages, tenures;
    std::vector<std::int64_t> to_s, to_vs, boundary, positions;
    std::vector<std::int64_t> counters; // volumes, sizes, cut, bests, moves, readings
    double hit_time;
    std::int32_t stagnation;
    int next_draw;
};

Snapshot take_snapshot(bool plain) {
    Snapshot s;
    s.membership.assign(setFlag, setFlag + nbNodes);
    s.run_best_membership.assign(globalsetFlag, globalsetFlag + nbNodes);
    s.to_s.assign(degvtoS, degvtoS + nbNodes);
    s.to_vs.assign(degvtoVS, degvtoVS + nbNodes);
    s.boundary.assign(setCut, setCut + sizeCut);
    s.positions.assign(posCut, posCut + nbNodes);
    for (std::int64_t v = 0; v < nbNodes; v++) {
        s.ages.push_back(node_age(v));
        s.tenures.push_back(plain ? plainTenure[(size_t)v] : tabu_tenure(v));
    }
    s.counters = {volumeS,      volumeVS,      sizeS,       sizeVS,          cG,
                  localBestSol, globalBestSol, moveCounter, clock_readings()};
    s.hit_time = globalTime;
    s.stagnation = w;
    s.next_draw = random_draw();
    return s;
}

// Returns whether the two snapshots agree, reporting each part that differs.
bool same_snapshot(const Snapshot &fast, const Snapshot &plain) {
    bool same = true;
    auto part = [&](bool equal, const char *what) {
        if (!equal) {
            ADD_FAILURE() << what << " differ";
            same = false;
        }
    };
    part(fast.membership == plain.membership, "setFlag");
    part(fast.run_best_membership == plain.run_best_membership, "globalsetFlag");
    part(fast.to_s == plain.to_s && fast.to_vs == plain.to_vs, "neighbour counts");
    part(fast.boundary == plain.boundary, "setCut (in its order)");
    part(fast.positions == plain.positions, "posCut");
    part(fast.ages == plain.ages, "ages");
    part(fast.tenures == plain.tenures, "tenures");
    part(fast.counters == plain.counters, "counters, bests, moves or clock readings");
    part(fast.hit_time == plain.hit_time, "globalTime");
    part(fast.stagnation == plain.stagnation, "w");
    part(fast.next_draw == plain.next_draw, "the draws consumed");
    return same;
}

// The debug validation after every phase and exploration: a full rebuild of the same membership
// gives the kept state, boundary order included, and check_sol passes on it. Rebuilds from a
// copy, so that the run-best journal is left as the component left it.
void validate_against_rebuild() {
    const std::vector<std::int64_t> counters = {volumeS, volumeVS, sizeS, sizeVS, cG, sizeCut};
    const std::vector<std::int64_t> to_s(degvtoS, degvtoS + nbNodes);
    const std::vector<std::int64_t> to_vs(degvtoVS, degvtoVS + nbNodes);
    const std::vector<std::int64_t> boundary(setCut, setCut + sizeCut);
    const std::vector<std::int64_t> positions(posCut, posCut + nbNodes);
    std::vector<std::int32_t> copy(setFlag, setFlag + nbNodes);
    rebuild_state(copy.data());
    EXPECT_EQ(counters, (std::vector<std::int64_t>{volumeS, volumeVS, sizeS, sizeVS, cG, sizeCut}));
    EXPECT_EQ(to_s, std::vector<std::int64_t>(degvtoS, degvtoS + nbNodes));
    EXPECT_EQ(to_vs, std::vector<std::int64_t>(degvtoVS, degvtoVS + nbNodes));
    EXPECT_EQ(boundary, std::vector<std::int64_t>(setCut, setCut + sizeCut));
    EXPECT_EQ(positions, std::vector<std::int64_t>(posCut, posCut + nbNodes));
    check_sol(copy.data(), localBestSol);
}

// NEW_RUN_BEST forgets the run's best, as a new run does: the next component records its own.
enum Component { TABU, ADD, SWAP, ESCAPE, CLEAR_AGES, NEW_RUN_BEST };

struct Step {
    Component component;
    std::int32_t strength;
    std::int32_t depth;
    std::int32_t tenure_factor;
    unsigned seed_value;
    long long readings_budget; // the time limit passes after about this many clock readings
};

std::vector<Step> random_steps(int count, unsigned seed_value) {
    seed_random(seed_value);
    std::vector<Step> steps;
    for (int k = 0; k < count; k++) {
        Step s;
        const Component kinds[12] = {TABU, TABU,   TABU,   ADD,        SWAP,         ADD,
                                     SWAP, ESCAPE, ESCAPE, CLEAR_AGES, NEW_RUN_BEST, SWAP};
        s.component = kinds[random_draw() % 12];
        s.strength = random_draw() % 40;
        s.depth = random_draw() % 4 == 0 ? random_draw() % 20 : random_draw() % 3000;
        s.tenure_factor = random_draw() % 3 == 0 ? 0 : 1 + random_draw() % 30;
        s.seed_value = (unsigned)random_draw();
        s.readings_budget = random_draw() % 5 == 0 ? 1 + random_draw() % 300 : 1000000000LL;
        steps.push_back(s);
    }
    return steps;
}

// Runs the steps from the membership start with the journaled components or the plain passes;
// returns the snapshot after every step.
std::vector<Snapshot> run_sequence(const std::string &graph_path,
                                   const std::vector<std::int32_t> &start,
                                   const std::vector<Step> &steps,
                                   bool plain) {
    load_graph_path(graph_path);
    // the fast run crosses the reset of the tenure stamps after a few phases
    tenureBase = INT64_MAX / 2 - 3 * TENURE_SPAN;
    componentEndCheck = plain ? nullptr : validate_against_rebuild;
    std::copy(start.begin(), start.end(), setFlag);
    rebuild_state(setFlag);
    localBestSol = objective_value(cG, volumeS, volumeVS);
    globalBestSol = MAX_INT;
    w = 0;
    globalTime = 0.0;
    plainTenure.assign((size_t)nbNodes, 0);
    std::vector<Snapshot> snapshots;
    for (const Step &s : steps) {
        use_scripted_clock(1000000000LL / s.readings_budget);
        runTime = 1;
        read_run_clock(&startTime);
        seed_random(s.seed_value);
        D = s.depth;
        alfa = s.tenure_factor;
        L = s.strength;
        switch (s.component) {
        case TABU:
            if (plain) {
                plainTenure = run_plain_tabu_phase(Evaluation::COUNTERS).tenures;
                record_run_best_plainly();
            } else {
                cut_neighboring_tabu_search();
                record_run_best();
            }
            break;
        case ADD:
            if (plain) {
                run_plain_exploring_add(L, Evaluation::COUNTERS);
            } else {
                local_optimal_exploring_ADD(L);
            }
            break;
        case SWAP:
            if (plain) {
                run_plain_exploring_swap(L, Evaluation::COUNTERS);
            } else {
                local_optimal_exploring_SWAP(L);
            }
            break;
        case ESCAPE:
            local_optimal_escaping(L);
            break;
        case CLEAR_AGES:
            clear_node_weights();
            break;
        case NEW_RUN_BEST:
            globalBestSol = MAX_INT;
            break;
        }
        snapshots.push_back(take_snapshot(plain));
    }
    componentEndCheck = nullptr;
    free_memory();
    return snapshots;
}

struct SequenceCase {
    const char *name;
    std::string graph;
    int steps;
};

std::vector<SequenceCase> sequence_cases() {
    return {
        // smaller than the depths: the journal overflows and keeps the mark's membership
        {"grid8x9", format_metis(build_grid(8, 9)), 400},
        {"cliques_isolated", format_metis(build_cliques(2, 6, 2)), 300},
        {"geometric600_shuffled", format_metis_shuffled(build_random_geometric(600, 41), 5), 300},
        {"powerlaw800", format_metis_shuffled(build_preferential_attachment(800, 3, 9), 6), 300},
        {"ring12x10", format_metis(build_ring_of_cliques(12, 10)), 300},
    };
}

TEST(FastPaths, JournaledComponentsEqualThePlainPassesOverLongRandomSequences) {
    for (const SequenceCase &c : sequence_cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = temp_graph_file(c.graph);
        load_graph_path(path);
        seed_random(1234);
        std::vector<std::int32_t> start((size_t)nbNodes);
        for (auto &side : start) {
            side = random_draw() % 2;
        }
        start[0] = 0;
        start[1] = 1;
        free_memory();
        const std::vector<Step> steps = random_steps(c.steps, 77);
        const std::vector<Snapshot> fast = run_sequence(path, start, steps, false);
        const std::vector<Snapshot> plain = run_sequence(path, start, steps, true);
        ASSERT_EQ(fast.size(), plain.size());
        for (size_t k = 0; k < fast.size(); k++) {
            ASSERT_TRUE(same_snapshot(fast[k], plain[k]))
                << "step " << k << " (component " << steps[k].component << ")";
        }
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    }
}

// Every run records its start whole, though the start is copied into setFlag and recorded
// before any rebuild: after runs that leave setFlag far from globalsetFlag, a run of 0 seconds
// (the greedy start alone) leaves the two equal, and every run's best matches its membership.
TEST(FastPaths, EveryRunRecordsItsWholeStart) {
    // large enough that the changes between two records fit the journal
    const std::string path = temp_graph_file(format_metis(build_grid(40, 50)));
    load_graph_path(path);
    alfa = 10;
    D = 100;
    T = 1000;
    L0 = 0.005;
    P0 = 0.8;
    for (int run = 0; run < 6; run++) {
        SCOPED_TRACE(run);
        // runs of a few hundred readings end soon after an improvement was recorded
        runTime = run % 2 == 0 ? 1 : 0;
        use_scripted_clock(1000000000LL / (150 + 100 * run));
        seed_random((unsigned)run + 1);
        testing::internal::CaptureStdout();
        Tavrix();
        testing::internal::GetCapturedStdout();
        if (runTime == 0) {
            EXPECT_EQ(std::vector<std::int32_t>(globalsetFlag, globalsetFlag + nbNodes),
                      std::vector<std::int32_t>(setFlag, setFlag + nbNodes));
        }
        std::vector<std::int32_t> best(globalsetFlag, globalsetFlag + nbNodes);
        rebuild_state(best.data());
        EXPECT_EQ(objective_value(cG, volumeS, volumeVS), globalBestSol);
    }
    use_real_clock();
    free_memory();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

int componentEnds = 0;
void count_and_validate() {
    componentEnds++;
    validate_against_rebuild();
}

// Whole runs with the debug validation after every phase and exploration.
TEST(FastPaths, LongRunsPassTheRebuildCheckAfterEveryPhase) {
    const std::string path =
        temp_graph_file(format_metis_shuffled(build_random_geometric(3000, 17), 2));
    load_graph_path(path);
    alfa = 10;
    D = 300;
    T = 20;
    L0 = 0.02;
    P0 = 0.5;
    runTime = 1;
    componentEndCheck = count_and_validate;
    componentEnds = 0;
    use_scripted_clock(20000); // 50000 readings
    seed_random(31);
    testing::internal::CaptureStdout();
    Tavrix();
    testing::internal::GetCapturedStdout();
    componentEndCheck = nullptr;
    EXPECT_GT(componentEnds, 100);
    std::vector<std::int32_t> best(globalsetFlag, globalsetFlag + nbNodes);
    rebuild_state(best.data());
    EXPECT_EQ(objective_value(cG, volumeS, volumeVS), globalBestSol);
    use_real_clock();
    free_memory();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// Arrays of 2 MB and more come from another allocation (2 MB aligned, for huge pages): the state
// works the same on them, and free_memory releases them.
TEST(FastPaths, LargeStateArraysOnHugePageBoundaries) {
    const std::string path = temp_graph_file(format_metis(build_grid(600, 500)));
    load_graph_path(path);
    EXPECT_EQ((std::uintptr_t)degvtoS % ((std::uintptr_t)1 << 21), 0u);
    EXPECT_EQ((std::uintptr_t)tabuTenure % ((std::uintptr_t)1 << 21), 0u);
    for (std::int64_t v = 0; v < nbNodes; v++) {
        setFlag[v] = v < nbNodes / 2 ? 0 : 1;
    }
    rebuild_state(setFlag);
    localBestSol = objective_value(cG, volumeS, volumeVS);
    globalBestSol = localBestSol;
    use_scripted_clock(1000);
    runTime = 1000;
    read_run_clock(&startTime);
    seed_random(3);
    alfa = 10;
    D = 3000;
    componentEndCheck = count_and_validate;
    componentEnds = 0;
    cut_neighboring_tabu_search();
    local_optimal_exploring_SWAP(L = 20);
    local_optimal_exploring_ADD(L = 50);
    componentEndCheck = nullptr;
    EXPECT_EQ(componentEnds, 3);
    use_real_clock();
    free_memory();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}

// ---------------------------------------------------------------------------------------------
// The structures on their own.

class Structures : public ::testing::Test {
  protected:
    void TearDown() override {
        free_memory();
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }
    void load(const std::string &text) {
        const std::string path = temp_graph_file(text);
        dir_ = std::filesystem::path(path).parent_path().string();
        load_graph_path(path);
    }
    void start_random(unsigned seed_value, int percent_in_s) {
        seed_random(seed_value);
        for (std::int64_t v = 0; v < nbNodes; v++) {
            setFlag[v] = random_draw() % 100 < percent_in_s ? 0 : 1;
        }
        setFlag[0] = 0;
        setFlag[1] = 1;
        rebuild_state(setFlag);
    }
    std::string dir_;
};

TEST_F(Structures, SortedBoundaryEnumeratesTheCutEdgesOfAFullScan) {
    for (int g = 0; g < 3; g++) {
        SCOPED_TRACE(g);
        if (g == 0) {
            load(format_metis_shuffled(build_hubs_and_paths(400), 3));
        } else if (g == 1) {
            load(format_metis_shuffled(build_random_geometric(500, 8), 4));
        } else {
            load(format_metis(build_grid(20, 25)));
        }
        // a small boundary first, so that the list outgrows its first capacity
        start_random(20 + g, 2);
        SortedBoundary boundary;
        build_sorted_boundary(boundary);
        for (int step = 0; step < 1500; step++) {
            std::vector<Exchange> via_boundary;
            for (std::int64_t b = 0; b < boundary.size; b++) {
                const std::int64_t x = boundary.list[b];
                for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                    const std::int64_t y = adjacTable[x][j];
                    if (y > x && setFlag[y] != setFlag[x]) {
                        via_boundary.push_back(setFlag[x] == 0 ? Exchange{x, y} : Exchange{y, x});
                    }
                }
            }
            const std::vector<Exchange> full = full_scan_cut_edges(setFlag);
            ASSERT_EQ(via_boundary.size(), full.size()) << "step " << step;
            for (size_t k = 0; k < full.size(); k++) {
                ASSERT_TRUE(via_boundary[k].s == full[k].s && via_boundary[k].u == full[k].u)
                    << "step " << step << ", cut edge " << k;
            }
            if (full.empty()) {
                break;
            }
            const Exchange e = full[(size_t)random_draw() % full.size()];
            swap_nodes(setFlag, e.s, e.u);
            update_sorted_boundary(boundary, e.s, e.u);
            // single moves in between change the boundary too; the exploration never makes
            // them, so the structure is built again
            if (step % 100 == 99) {
                const std::int64_t v = random_draw() % nbNodes;
                if (move_keeps_sides(setFlag, v, adjacLength[v])) {
                    setFlag[v] == 1 ? move_node_to_S(setFlag, v) : move_node_to_VS(setFlag, v);
                }
                free_sorted_boundary(boundary);
                build_sorted_boundary(boundary);
            }
        }
        free_sorted_boundary(boundary);
        free_memory();
    }
}

// After random journaled moves, marks and rewinds, the state is that of the last mark (a rebuild
// of its membership gives the same counters and boundary set), and a rewind ages no vertex.
TEST_F(Structures, RewindReturnsToTheMarkWithoutAging) {
    load(format_metis_shuffled(build_random_geometric(300, 12), 7));
    start_random(5, 50);
    bool kept_membership = false;
    for (int round = 0; round < 200; round++) {
        start_move_journal();
        std::vector<std::int32_t> mark(setFlag, setFlag + nbNodes);
        // short walks, and walks longer than the journal (150 entries)
        const int moves = round % 4 == 0 ? 100 + random_draw() % 400 : random_draw() % 60;
        for (int k = 0; k < moves; k++) {
            if (random_draw() % 3 == 0 && cG > 0) {
                const std::int64_t x = setCut[random_draw() % sizeCut];
                for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                    const std::int64_t y = adjacTable[x][j];
                    if (setFlag[y] != setFlag[x]) {
                        setFlag[x] == 0 ? journaled_swap(x, y) : journaled_swap(y, x);
                        break;
                    }
                }
            } else {
                const std::int64_t v = random_draw() % nbNodes;
                if (move_keeps_sides(setFlag, v, adjacLength[v])) {
                    journaled_move(v);
                }
            }
            if (random_draw() % 25 == 0) {
                mark_move_journal();
                mark.assign(setFlag, setFlag + nbNodes);
            }
            kept_membership = kept_membership || move_journal_keeps_membership();
        }
        std::vector<std::int32_t> ages;
        for (std::int64_t v = 0; v < nbNodes; v++) {
            ages.push_back(node_age(v));
        }
        const std::int64_t moves_made = moveCounter;
        rewind_move_journal();
        ASSERT_EQ(std::vector<std::int32_t>(setFlag, setFlag + nbNodes), mark) << round;
        ASSERT_EQ(moveCounter, moves_made);
        for (std::int64_t v = 0; v < nbNodes; v++) {
            ASSERT_EQ(node_age(v), ages[(size_t)v]);
        }
        sort_boundary();
        localBestSol = objective_value(cG, volumeS, volumeVS);
        validate_against_rebuild();
    }
    EXPECT_TRUE(kept_membership) << "no walk outgrew the journal";
}

// globalsetFlag equals setFlag after every copy: partial copies after a few moves, whole ones
// after more moves than the list holds or after setFlag was written and rebuilt.
TEST_F(Structures, RunBestCopiesOnlyWhatChangedAndStaysExact) {
    load(format_metis(build_grid(10, 12)));
    start_random(9, 50);
    std::vector<std::int32_t> other(setFlag, setFlag + nbNodes);
    for (int round = 0; round < 300; round++) {
        const int kind = random_draw() % 10;
        if (kind == 0) {
            // written wholesale, then rebuilt, as the starts do
            for (std::int64_t v = 2; v < nbNodes; v++) {
                setFlag[v] = random_draw() % 2;
            }
            rebuild_state(setFlag);
        } else if (kind == 2) {
            // moves, a copy, then the moves reverted: the reverts are changes of their own
            std::vector<std::int64_t> moved;
            for (int k = 0; k < 10; k++) {
                const std::int64_t v = random_draw() % nbNodes;
                if (move_keeps_sides(setFlag, v, adjacLength[v])) {
                    setFlag[v] == 1 ? move_node_to_S(setFlag, v) : move_node_to_VS(setFlag, v);
                    moved.push_back(v);
                }
            }
            copy_run_best_membership();
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                revert_node(*it);
            }
        } else {
            const int moves = kind == 1 ? 61 + random_draw() % 100 : random_draw() % 20;
            for (int k = 0; k < moves; k++) {
                const std::int64_t v = random_draw() % nbNodes;
                if (move_keeps_sides(setFlag, v, adjacLength[v])) {
                    setFlag[v] == 1 ? move_node_to_S(setFlag, v) : move_node_to_VS(setFlag, v);
                }
            }
        }
        // moves on another membership array are no changes of setFlag
        std::copy(setFlag, setFlag + nbNodes, other.begin());
        rebuild_state(other.data());
        const std::int64_t v = random_draw() % nbNodes;
        if (move_keeps_sides(other.data(), v, adjacLength[v])) {
            other[(size_t)v] == 1 ? move_node_to_S(other.data(), v)
                                  : move_node_to_VS(other.data(), v);
        }
        // the counters describe setFlag again (a rebuild of a copy: setFlag itself is unchanged)
        std::copy(setFlag, setFlag + nbNodes, other.begin());
        rebuild_state(other.data());
        if (kind == 2 || random_draw() % 3 != 0) {
            // a few rounds without a copy: the changes pile up
            copy_run_best_membership();
            ASSERT_EQ(std::vector<std::int32_t>(globalsetFlag, globalsetFlag + nbNodes),
                      std::vector<std::int32_t>(setFlag, setFlag + nbNodes))
                << "round " << round;
        }
    }
}

TEST_F(Structures, TenureStampsAcrossTheirReset) {
    load(format_metis(build_grid(3, 4)));
    EXPECT_EQ(tabu_tenure(5), 0);
    tenureBase = INT64_MAX / 2 - TENURE_SPAN + 1;
    clear_tenures();
    const std::int32_t tenures[4] = {0, 7, -3, INT32_MAX};
    for (std::int64_t v = 0; v < 4; v++) {
        set_tenure(v, tenures[v]);
        EXPECT_EQ(tabu_tenure(v), tenures[v]);
    }
    set_tenure(4, INT32_MIN);
    EXPECT_EQ(tabu_tenure(4), INT32_MIN);
    EXPECT_FALSE(is_tabu(1, 7));
    EXPECT_TRUE(is_tabu(1, 6));
    EXPECT_FALSE(is_tabu(2, 0));
    EXPECT_TRUE(is_tabu(3, INT32_MAX - 1));
    EXPECT_FALSE(is_tabu(4, 0));
    // the next phase clears them all, once through the reset and once by the stamp alone
    for (int phase = 0; phase < 2; phase++) {
        clear_tenures();
        for (std::int64_t v = 0; v < nbNodes; v++) {
            EXPECT_EQ(tabu_tenure(v), 0) << phase << " " << v;
            EXPECT_FALSE(is_tabu(v, 0));
        }
        set_tenure(3, INT32_MAX);
        set_tenure(4, INT32_MIN);
    }
}

} // namespace

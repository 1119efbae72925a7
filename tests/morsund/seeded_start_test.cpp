// The seeded start and morsund's run function: the start is the full rebuild of the METIS
// partition and the run's first best, it draws nothing, and no run ends worse than it.
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/state.h"
#include "tabu/tabu.h"

#include "morsund/memory.h"
#include "morsund/metis_start.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

// Vertex r * 8 + c of the 8 x 8 grid on side (r + c) % 2.
std::string checkerboard8() {
    std::string sides;
    for (int v = 0; v < 64; v++) {
        sides += (v / 8 + v % 8) % 2 == 0 ? '0' : '1';
    }
    return sides;
}

class SeededStart : public ::testing::Test {
  protected:
    void SetUp() override {
        use_scripted_clock(1000000); // every search under the bounded clock, 1 ms per reading
        alfa = 10;
        D = 100;
        T = 5;
        L0 = 0.2;
        P0 = 0.8;
    }
    void TearDown() override {
        free_memory();
        runClockReader = clock_gettime;
    }
    // Loads graph and the partition given as one character per vertex.
    void load(const std::string &graph, const std::string &sides) {
        graphPath = load_graph_text(graph);
        std::string text;
        for (char side : sides) {
            text += side;
            text += '\n';
        }
        partitionPath = write_file(make_temp_dir() + "/g.part", text);
        read_metis(partitionPath.c_str());
    }
    std::string graphPath;
    std::string partitionPath;
};

struct Snapshot {
    std::int64_t volumeS, volumeVS, sizeS, sizeVS, cG, sizeCut;
    std::vector<std::int64_t> degvtoS, degvtoVS, setVS, setCut, posCut;
    std::vector<std::int32_t> setFlag;
    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot() {
    return {volumeS,
            volumeVS,
            sizeS,
            sizeVS,
            cG,
            sizeCut,
            std::vector<std::int64_t>(degvtoS, degvtoS + nbNodes),
            std::vector<std::int64_t>(degvtoVS, degvtoVS + nbNodes),
            std::vector<std::int64_t>(setVS, setVS + sizeVS),
            std::vector<std::int64_t>(setCut, setCut + sizeCut),
            std::vector<std::int64_t>(posCut, posCut + nbNodes),
            std::vector<std::int32_t>(setFlag, setFlag + nbNodes)};
}

TEST_F(SeededStart, IsTheFullRebuildOfThePartitionAndTheRunsFirstBest) {
    load(TWO_TRIANGLES, "001111");
    // leftovers of an earlier run must not matter
    for (std::int64_t i = 0; i < nbNodes; i++) {
        setFlag[i] = 1 - metisFlag[i];
        globalsetFlag[i] = 1;
        posCut[i] = 99;
        degvtoS[i] = 99;
    }
    use_scripted_clock(1000000); // 1 ms per reading
    seed_random(5);
    const int first_draw = random_draw();
    seed_random(5);
    start_run();
    initialize_metis_input();

    EXPECT_EQ(metisBestSol, 5000000000LL);
    EXPECT_EQ(localBestSol, metisBestSol);
    EXPECT_EQ(globalBestSol, metisBestSol);
    EXPECT_EQ(w, 0);
    // two clock readings: startTime, then the time of the recorded best
    EXPECT_EQ(clock_readings(), 2);
    EXPECT_EQ(globalTime, 0.001);
    EXPECT_EQ(std::vector<std::int32_t>(globalsetFlag, globalsetFlag + nbNodes),
              std::vector<std::int32_t>(metisFlag, metisFlag + nbNodes));
    for (std::int64_t v = 0; v < nbNodes; v++) {
        EXPECT_EQ(node_age(v), 0) << v; // the start moves no vertex
    }
    EXPECT_EQ(random_draw(), first_draw); // and draws no random number

    Snapshot start = snapshot();
    EXPECT_EQ(start.setFlag, std::vector<std::int32_t>({0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(start.volumeS, 4);
    EXPECT_EQ(start.volumeVS, 10);
    EXPECT_EQ(start.cG, 2);
    EXPECT_EQ(start.sizeS, 2);
    EXPECT_EQ(start.sizeVS, 4);
    EXPECT_EQ(start.setCut, std::vector<std::int64_t>({0, 1, 2}));
    EXPECT_EQ(start.posCut, std::vector<std::int64_t>({0, 1, 2, -1, -1, -1}));
    EXPECT_EQ(start.setVS, std::vector<std::int64_t>({2, 3, 4, 5}));
    EXPECT_EQ(start.degvtoS, std::vector<std::int64_t>({1, 1, 2, 0, 0, 0}));
    EXPECT_EQ(start.degvtoVS, std::vector<std::int64_t>({1, 1, 1, 3, 2, 2}));
    // the verified full rebuild of the same membership finds the same state and objective
    std::vector<std::int32_t> copy(metisFlag, metisFlag + nbNodes);
    initialize(copy.data(), metisBestSol);
    EXPECT_EQ(snapshot(), start);

    // offered again, the same value is no improvement: one stagnation, no clock reading
    initialize_metis_input();
    EXPECT_EQ(w, 1);
    EXPECT_EQ(globalTime, 0.001);
    EXPECT_EQ(clock_readings(), 2);
}

TEST_F(SeededStart, APartitionOfConductanceOneIsNoBest) {
    // vertex 5 alone in S, both its edges cut: objective MAX_INT, the value every best starts at
    load(TWO_TRIANGLES, "111110");
    use_scripted_clock(1000000);
    start_run();
    initialize_metis_input();
    EXPECT_EQ(metisBestSol, MAX_INT);
    EXPECT_EQ(globalBestSol, MAX_INT);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(clock_readings(), 1);
}

TEST_F(SeededStart, ZeroTimeRunIsThePartition) {
    load(TWO_TRIANGLES, "001111");
    runTime = 0;
    use_scripted_clock(1000000);
    seed_random(9);
    const int first_draw = random_draw();
    seed_random(9);
    testing::internal::CaptureStdout();
    Tavrix();
    std::string out = testing::internal::GetCapturedStdout();
    // no construction lines and no empty line before "finish initializing"
    EXPECT_EQ(out, "finish initializing\nlocalBestSol = 0.5000000000\n\n");
    EXPECT_EQ(globalBestSol, 5000000000LL);
    EXPECT_EQ(globalTime, 0.001);
    EXPECT_EQ(std::vector<std::int32_t>(globalsetFlag, globalsetFlag + nbNodes),
              std::vector<std::int32_t>(metisFlag, metisFlag + nbNodes));
    EXPECT_EQ(random_draw(), first_draw);
}

TEST_F(SeededStart, NoRunEndsWorseThanThePartition) {
    struct Case {
        const char *name;
        std::string graph;
        std::string sides;
        std::int64_t metis;
        std::int64_t best; // -1: only bounded by the partition
    } cases[] = {
        {"a poor split of joined triangles", TWO_TRIANGLES, "001111", 5000000000LL, 1428571428LL},
        {"the optimal split", TWO_TRIANGLES, "000111", 1428571428LL, 1428571428LL},
        {"conductance one", TWO_TRIANGLES, "111110", MAX_INT, 1428571428LL},
        {"a poor split of apart triangles", APART_TRIANGLES, "001111", 5000000000LL, 0},
        {"the split by component", APART_TRIANGLES, "111000", 0, 0},
        // rows 0-2 and vertex 24 in S: cut 7 + 2, volume of S 22 + 30 + 30 + 3 = 85 of 224
        {"grid: three rows and a vertex", format_metis(build_grid(8, 8)),
         std::string(25, '0') + std::string(39, '1'), objective_value(9, 85, 224 - 85), -1},
        // every edge cut, both volumes 112
        {"grid: checkerboard", format_metis(build_grid(8, 8)), checkerboard8(), MAX_INT, -1},
    };
    for (const Case &c : cases) {
        for (unsigned run_seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(run_seed));
            load(c.graph, c.sides);
            use_scripted_clock(200000); // 0.2 ms per reading: a run lasts about 5000 readings
            runTime = 1;
            seed_random(run_seed);
            testing::internal::CaptureStdout();
            Tavrix();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(metisBestSol, c.metis);
            EXPECT_LE(globalBestSol, metisBestSol);
            if (c.best >= 0) {
                EXPECT_EQ(globalBestSol, c.best);
            }
            expect_run_best_consistent();
            free_memory();
        }
    }
}

TEST_F(SeededStart, RebuildFailuresUseMorsundsWording) {
    // a side of volume 0 stops the first run's start
    for (const char *sides : {"000000", "111111"}) {
        SCOPED_TRACE(sides);
        load(TWO_TRIANGLES, sides);
        EXPECT_EXIT(Tavrix(), testing::ExitedWithCode(255), "^Error sol in initialize\\(\\)1\n$");
        free_memory();
    }
    // S holding only a vertex without neighbours has volume 0 as well
    load("3 1\n2\n1\n\n", "110");
    EXPECT_EXIT(Tavrix(), testing::ExitedWithCode(255), "^Error sol in initialize\\(\\)1\n$");
    free_memory();
    // the objective check of a rebuild
    load(TWO_TRIANGLES, "001111");
    start_run();
    initialize_metis_input();
    EXPECT_EXIT(initialize(setFlag, localBestSol + 1), testing::ExitedWithCode(255),
                "^Error sol in initialize\\(\\)2\n$");
}

} // namespace

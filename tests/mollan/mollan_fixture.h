// Shared pieces of the mollan unit tests: loading a METIS text, from-scratch recomputation of a
// membership's counters, comparison of the working state with a rebuild, random small graphs.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/defs.h"
#include "common/graph.h"

#include "mollan/state.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

// Counters of a membership computed from scratch.
struct Recount {
    std::int64_t volume_s = 0, volume_vs = 0, size_s = 0, size_vs = 0, cut = 0;
    bool valid() const {
        return volume_s > 0 && volume_vs > 0;
    }
    std::int64_t objective() const {
        return objective_value(cut, volume_s, volume_vs);
    }
};

inline Recount recount(const std::vector<std::int32_t> &set) {
    Recount r;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] == 0) {
            r.size_s++;
            r.volume_s += adjacLength[i];
            for (std::int64_t j = 0; j < adjacLength[i]; j++) {
                r.cut += set[adjacTable[i][j]] == 1 ? 1 : 0;
            }
        } else {
            r.size_vs++;
            r.volume_vs += adjacLength[i];
        }
    }
    return r;
}

inline std::vector<std::int32_t> as_vector(const std::int32_t *set) {
    return std::vector<std::int32_t>(set, set + nbNodes);
}

// The working state as it is now.
struct StateSnapshot {
    std::int64_t volume_s, volume_vs, size_s, size_vs, cut;
    std::vector<std::int64_t> to_s, to_vs;
    bool operator==(const StateSnapshot &) const = default;
};

inline StateSnapshot snapshot() {
    return {volumeS,
            volumeVS,
            sizeS,
            sizeVS,
            cG,
            std::vector<std::int64_t>(degvtoS, degvtoS + nbNodes),
            std::vector<std::int64_t>(degvtoVS, degvtoVS + nbNodes)};
}

// The working state and sol are exactly what initial_sol derives from set.
inline void expect_state_is_rebuild_of(const std::vector<std::int32_t> &set, std::int64_t sol) {
    StateSnapshot kept = snapshot();
    std::int64_t rebuilt_sol = -1;
    initial_sol(set.data(), rebuilt_sol);
    EXPECT_TRUE(kept == snapshot()) << "counters differ from a rebuild";
    EXPECT_EQ(sol, rebuilt_sol);
}

// METIS text of an undirected graph on n vertices given by its edges (0-based), every list in
// the order of the edges.
inline std::string metis_text(std::int64_t n, const std::vector<std::pair<int, int>> &edges) {
    return format_metis_as_listed(build_from_edges(
        n, std::vector<std::pair<std::int64_t, std::int64_t>>(edges.begin(), edges.end())));
}

// A random simple graph on n vertices (edge probability density, at least one edge); some
// vertices may have no neighbour.
inline std::string random_graph_text(int n, double density, std::mt19937 &gen) {
    return format_metis_as_listed(build_bernoulli(n, density, gen));
}

// A random membership with two sides of positive volume.
inline std::vector<std::int32_t> random_valid_set(std::mt19937 &gen) {
    std::vector<std::int32_t> set((size_t)nbNodes);
    LoopBound redraws{"random_valid_set", 100000};
    do {
        redraws.count_pass();
        for (auto &x : set) {
            x = (std::int32_t)(gen() % 2);
        }
    } while (!recount(set).valid());
    return set;
}

// Every test starts from a freshly read graph and a scripted clock, and releases everything.
class MollanTest : public testing::Test {
  protected:
    void load(const std::string &text) {
        load_graph_text(text);
    }
    // A scripted clock from now on, startTime its first reading, and the given time limit.
    void start_clock(std::int32_t limit, long long step_ns = 1000) {
        use_scripted_clock(step_ns);
        read_run_clock(&startTime);
        runTime = limit;
    }
    void SetUp() override {
        start_clock(1000000);
        globalBestSol = MAX_INT;
    }
    void TearDown() override {
        free_memory();
        use_real_clock();
    }
};

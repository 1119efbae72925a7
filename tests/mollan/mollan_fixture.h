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

// METIS text of an undirected graph on n vertices given by its edges (0-based).
inline std::string metis_text(std::int64_t n, const std::vector<std::pair<int, int>> &edges) {
    std::vector<std::vector<int>> lists((size_t)n);
    for (auto [u, v] : edges) {
        lists[(size_t)u].push_back(v);
        lists[(size_t)v].push_back(u);
    }
    std::string text = std::to_string(n) + " " + std::to_string(edges.size()) + "\n";
    for (const auto &list : lists) {
        for (size_t k = 0; k < list.size(); k++) {
            text += (k == 0 ? "" : " ") + std::to_string(list[k] + 1);
        }
        text += "\n";
    }
    return text;
}

// A random simple graph on n vertices (edge probability density, at least one edge); some
// vertices may have no neighbour.
inline std::string random_graph_text(int n, double density, std::mt19937 &gen) {
    std::vector<std::pair<int, int>> edges;
    std::bernoulli_distribution coin(density);
    for (int u = 0; u < n; u++) {
        for (int v = u + 1; v < n; v++) {
            if (coin(gen)) {
                edges.push_back({u, v});
            }
        }
    }
    if (edges.empty()) {
        edges.push_back({0, n - 1});
    }
    return metis_text(n, edges);
}

// A random membership with two sides of positive volume.
inline std::vector<std::int32_t> random_valid_set(std::mt19937 &gen) {
    std::vector<std::int32_t> set((size_t)nbNodes);
    do {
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

// Two triangles joined by one edge.      S = {0,1,2}: cut 1, volumes 7 and 7,
//   0           4                        objective = (1.0 / 7) * MAX_INT,
//   | \       / |                        truncated = 1428571428.
//   1--2-----3--5
inline const char *const twoTriangles = "6 7\n2 3\n1 3\n1 2 4\n3 5 6\n4 6\n4 5\n";

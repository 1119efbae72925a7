// The flow polish against brute force on small graphs: repeated MQI on one side reaches the
// least cut(T) / vol(T) over the non-empty subsets T of that side, ties included; a polish of
// both sides never raises the objective, reports the objective of the partition it leaves, and
// leaves no side with a better subset; the observer sees each kept step; the memory check.
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/graph.h"

#include "polish/flow_network.h"
#include "polish/polish.h"
#include "support/graph_factory.h"

// The reader's allocation step: these tests keep nothing per vertex beside the graph.
void allocate_memory() {}

namespace {

using Edges = std::vector<std::pair<int, int>>; // 0-based, each edge once

// Loads the graph of n vertices and the given edges (n >= 2, at least one edge).
void load_edges(int n, const Edges &edges) {
    const std::string text = format_metis_as_listed(build_from_edges(
        n, std::vector<std::pair<std::int64_t, std::int64_t>>(edges.begin(), edges.end())));
    free_graph();
    const GraphReadMode mode = {64, "Error in read_graph()-1\n", 0, 1LL << 30};
    testing::internal::CaptureStdout();
    load_graph_from_memory(text.data(), (long long)text.size(), "g.graph", mode);
    testing::internal::GetCapturedStdout();
}

// cut(T) and vol(T) of the vertex set given by the bits of mask.
std::pair<std::int64_t, std::int64_t> cut_and_volume(std::uint32_t mask) {
    std::int64_t cut = 0;
    std::int64_t volume = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if ((mask >> v & 1) == 0) {
            continue;
        }
        volume += adjacLength[v];
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            cut += (mask >> adjacTable[v][j] & 1) == 0 ? 1 : 0;
        }
    }
    return {cut, volume};
}

std::uint32_t side_mask(const std::vector<std::int32_t> &membership, std::int32_t side) {
    std::uint32_t mask = 0;
    for (size_t v = 0; v < membership.size(); v++) {
        mask |= membership[v] == side ? 1u << v : 0u;
    }
    return mask;
}

// The least cut(T) / vol(T) over the non-empty subsets T of mask with vol(T) > 0, as a
// fraction (cut, vol).
std::pair<std::int64_t, std::int64_t> least_ratio(std::uint32_t mask) {
    std::pair<std::int64_t, std::int64_t> best = {1, 0}; // above every ratio
    for (std::uint32_t t = mask; t != 0; t = (t - 1) & mask) {
        const auto [cut, volume] = cut_and_volume(t);
        if (volume > 0 && (best.second == 0 || cut * best.second < best.first * volume)) {
            best = {cut, volume};
        }
    }
    return best;
}

std::int64_t objective_of(const std::vector<std::int32_t> &membership) {
    const PartitionCounts c = count_partition(membership.data());
    return objective_value(c.cut, c.volume[0], c.volume[1]);
}

// A graph to polish and its name.
struct SmallGraph {
    std::string name;
    int n;
    Edges edges;
};

Edges cycle(int n, int offset = 0) {
    Edges edges;
    for (int v = 0; v < n; v++) {
        edges.push_back({offset + v, offset + (v + 1) % n});
    }
    return edges;
}

Edges clique(int n, int offset = 0) {
    Edges edges;
    for (int u = 0; u < n; u++) {
        for (int v = u + 1; v < n; v++) {
            edges.push_back({offset + u, offset + v});
        }
    }
    return edges;
}

Edges grid(int rows, int cols) {
    Edges edges;
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            if (c + 1 < cols) {
                edges.push_back({r * cols + c, r * cols + c + 1});
            }
            if (r + 1 < rows) {
                edges.push_back({r * cols + c, (r + 1) * cols + c});
            }
        }
    }
    return edges;
}

Edges joined(Edges a, const Edges &b, std::pair<int, int> bridge) {
    a.insert(a.end(), b.begin(), b.end());
    a.push_back(bridge);
    return a;
}

// Graphs whose subsets tie in cut(T) / vol(T) (cycles, cliques, a grid, equal halves, a star,
// two equal cycles apart), then random graphs of 2 to 16 vertices, some with isolated vertices.
std::vector<SmallGraph> small_graphs() {
    std::vector<SmallGraph> graphs = {
        {"cycle of 12", 12, cycle(12)},
        {"cycle of 16", 16, cycle(16)},
        {"clique of 8", 8, clique(8)},
        {"grid 4 x 4", 16, grid(4, 4)},
        {"grid 2 x 8", 16, grid(2, 8)},
        {"two cliques of 6 joined by one edge", 12, joined(clique(6), clique(6, 6), {0, 6})},
        {"two cycles of 7 joined by one edge", 14, joined(cycle(7), cycle(7, 7), {3, 10})},
        {"star of 10",
         10,
         {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {0, 7}, {0, 8}, {0, 9}}},
        {"two cycles of 6 apart, an isolated vertex", 13,
         [] {
             Edges e = cycle(6);
             const Edges other = cycle(6, 6);
             e.insert(e.end(), other.begin(), other.end());
             return e;
         }()},
    };
    std::mt19937 random(20240611);
    for (int trial = 0; trial < 120; trial++) {
        const int n = 2 + (int)(random() % 15);
        const double density = 0.1 + 0.6 * (double)(random() % 100) / 100.0;
        Edges edges;
        for (int u = 0; u < n; u++) {
            for (int v = u + 1; v < n; v++) {
                if ((double)(random() % 1000) / 1000.0 < density) {
                    edges.push_back({u, v});
                }
            }
        }
        if (edges.empty()) {
            edges.push_back({0, n - 1});
        }
        graphs.push_back({"random " + std::to_string(trial), n, edges});
    }
    return graphs;
}

// Random memberships of the loaded graph with both sides of positive volume.
std::vector<std::vector<std::int32_t>> start_partitions(std::mt19937 &random, int count) {
    std::vector<std::vector<std::int32_t>> starts;
    for (int attempt = 0; attempt < 50 * count && (int)starts.size() < count; attempt++) {
        std::vector<std::int32_t> membership((size_t)nbNodes);
        const std::uint32_t bias = 1 + random() % 4; // side 1 with chance bias / 5
        for (std::int32_t &side : membership) {
            side = random() % 5 < bias ? 1 : 0;
        }
        const PartitionCounts c = count_partition(membership.data());
        if (c.volume[0] > 0 && c.volume[1] > 0) {
            starts.push_back(membership);
        }
    }
    return starts;
}

class Polish : public ::testing::Test {
  protected:
    void TearDown() override {
        free_graph();
    }
};

TEST_F(Polish, RepeatedMqiOnASideReachesItsLeastRatioSubset) {
    std::mt19937 random(7);
    for (const SmallGraph &g : small_graphs()) {
        SCOPED_TRACE(g.name);
        load_edges(g.n, g.edges);
        for (const std::vector<std::int32_t> &start : start_partitions(random, 4)) {
            for (std::int32_t side = 0; side < 2; side++) {
                SCOPED_TRACE(side);
                std::vector<std::int32_t> membership = start;
                const std::uint32_t before = side_mask(start, side);
                const PolishResult result = polish_side(membership.data(), side, nullptr);
                const std::uint32_t after = side_mask(membership, side);
                ASSERT_NE(after, 0u);
                EXPECT_EQ(after & ~before, 0u) << "the side gained a vertex";
                const auto [cut, volume] = cut_and_volume(after);
                const auto [least_cut, least_volume] = least_ratio(before);
                EXPECT_EQ(cut * least_volume, least_cut * volume)
                    << "reached " << cut << " / " << volume << ", least " << least_cut << " / "
                    << least_volume;
                EXPECT_EQ(result.objective, objective_of(membership));
                EXPECT_EQ(result.objectiveBefore, objective_of(start));
                EXPECT_EQ(result.steps == 0, after == before);
            }
        }
    }
}

TEST_F(Polish, PolishNeverRaisesTheObjectiveAndLeavesNoSideWithABetterSubset) {
    std::mt19937 random(11);
    for (const SmallGraph &g : small_graphs()) {
        SCOPED_TRACE(g.name);
        load_edges(g.n, g.edges);
        for (const std::vector<std::int32_t> &start : start_partitions(random, 4)) {
            std::vector<std::int32_t> membership = start;
            const PolishResult result = polish_partition(membership.data(), nullptr);
            EXPECT_EQ(result.objectiveBefore, objective_of(start));
            EXPECT_EQ(result.objective, objective_of(membership));
            EXPECT_LE(result.objective, result.objectiveBefore);
            EXPECT_EQ(result.steps == 0, membership == start);
            const PartitionCounts c = count_partition(membership.data());
            ASSERT_GT(c.volume[0], 0);
            ASSERT_GT(c.volume[1], 0);
            // each side is its own least-ratio subset: no MQI step on either side can go on
            for (std::int32_t side = 0; side < 2; side++) {
                SCOPED_TRACE(side);
                const auto [least_cut, least_volume] = least_ratio(side_mask(membership, side));
                EXPECT_EQ(least_cut * c.volume[side], c.cut * least_volume)
                    << "side " << side << " has a subset of ratio " << least_cut << " / "
                    << least_volume << " below " << c.cut << " / " << c.volume[side];
            }
        }
    }
}

std::vector<std::int64_t> observed;

void observe(std::int64_t objective) {
    observed.push_back(objective);
}

TEST_F(Polish, ObserverSeesEachKeptStepAndTheSameInputGivesTheSamePolish) {
    std::mt19937 random(13);
    int polished = 0;
    for (const SmallGraph &g : small_graphs()) {
        SCOPED_TRACE(g.name);
        load_edges(g.n, g.edges);
        for (const std::vector<std::int32_t> &start : start_partitions(random, 2)) {
            observed.clear();
            std::vector<std::int32_t> membership = start;
            const PolishResult result = polish_partition(membership.data(), observe);
            ASSERT_EQ((std::int64_t)observed.size(), result.steps);
            for (size_t k = 0; k < observed.size(); k++) {
                EXPECT_LT(observed[k], k == 0 ? result.objectiveBefore : observed[k - 1]);
            }
            if (!observed.empty()) {
                EXPECT_EQ(observed.back(), result.objective);
                polished++;
            }
            std::vector<std::int32_t> again = start;
            const PolishResult repeated = polish_partition(again.data(), nullptr);
            EXPECT_EQ(again, membership);
            EXPECT_EQ(repeated.steps, result.steps);
        }
    }
    EXPECT_GT(polished, 50) << "too few starts were improved to check the observer";
}

// The membership array the observer below copies after the first kept step.
std::vector<std::int32_t> *polished = nullptr;
std::vector<std::int32_t> firstStep;

void copy_first_step(std::int64_t) {
    if (firstStep.empty()) {
        firstStep = *polished;
    }
}

// A minimum cut is not unique in general; a step takes the smallest source side, the vertices
// that the source reaches in the residual network of a maximum flow. The first step on a side
// A must give the intersection of all subsets T of A that minimise cut(T) vol(A) - cut(A) vol(T),
// here by brute force, so that another flow library cannot change the steps unnoticed.
TEST_F(Polish, StepTakesTheSmallestOfTiedMinimumCuts) {
    std::mt19937 random(17);
    int ties = 0;
    for (const SmallGraph &g : small_graphs()) {
        SCOPED_TRACE(g.name);
        load_edges(g.n, g.edges);
        for (const std::vector<std::int32_t> &start : start_partitions(random, 4)) {
            const PartitionCounts c = count_partition(start.data());
            for (std::int32_t side = 0; side < 2; side++) {
                SCOPED_TRACE(side);
                const std::uint32_t a = side_mask(start, side);
                std::int64_t least = 0; // T empty
                std::uint32_t largest = 0;
                std::uint32_t smallest = 0;
                for (std::uint32_t t = a; t != 0; t = (t - 1) & a) {
                    const auto [cut, volume] = cut_and_volume(t);
                    const std::int64_t value = cut * c.volume[side] - c.cut * volume;
                    if (value < least) {
                        least = value;
                        largest = t;
                        smallest = t;
                    } else if (value == least) {
                        largest |= t;
                        smallest &= t;
                    }
                }
                std::vector<std::int32_t> expected = start;
                for (size_t v = 0; v < start.size(); v++) {
                    if ((a >> v & 1) != 0 && (smallest >> v & 1) == 0) {
                        expected[v] = 1 - side;
                    }
                }
                const bool improves =
                    least < 0 && largest != a && objective_of(expected) < objective_of(start);
                std::vector<std::int32_t> membership = start;
                polished = &membership;
                firstStep.clear();
                polish_side(membership.data(), side, copy_first_step);
                if (improves) {
                    EXPECT_EQ(firstStep, expected);
                    ties += smallest != largest ? 1 : 0;
                } else {
                    EXPECT_TRUE(firstStep.empty());
                }
            }
        }
    }
    EXPECT_GT(ties, 5) << "too few kept steps with tied minimum cuts to tell them apart";
}

// The flow layer alone: a path source - 0 - 1 - 2 - sink of equal capacities has four minimum
// cuts; the source side is the smallest one, no inner node.
TEST(FlowNetwork, MinimumCutIsTheSmallestSourceSide) {
    FlowNetwork *network = allocate_flow_network(3, 2);
    start_flow_network(network, 3);
    add_source_arc(network, 0, 2);
    add_flow_edge(network, 0, 1, 2);
    add_flow_edge(network, 1, 2, 2);
    add_sink_arc(network, 2, 2);
    std::uint8_t side[3] = {9, 9, 9};
    find_minimum_cut(network, side);
    EXPECT_EQ(std::vector<int>(side, side + 3), (std::vector<int>{0, 0, 0}));
    // the first edge is the only minimum cut: node 0 keeps supply the sink cannot take
    start_flow_network(network, 3);
    add_source_arc(network, 0, 5);
    add_flow_edge(network, 0, 1, 1);
    add_flow_edge(network, 1, 2, 5);
    add_sink_arc(network, 2, 5);
    find_minimum_cut(network, side);
    EXPECT_EQ(std::vector<int>(side, side + 3), (std::vector<int>{1, 0, 0}));
    // tied cuts after the first edge and after the second: still the smaller one
    start_flow_network(network, 3);
    add_source_arc(network, 0, 5);
    add_flow_edge(network, 0, 1, 1);
    add_flow_edge(network, 1, 2, 1);
    add_sink_arc(network, 2, 5);
    find_minimum_cut(network, side);
    EXPECT_EQ(std::vector<int>(side, side + 3), (std::vector<int>{1, 0, 0}));
    free_flow_network(network);
}

TEST_F(Polish, SideOfVolumeZeroIsLeftAlone) {
    load_edges(4, {{0, 1}, {1, 2}}); // vertex 3 isolated
    for (const std::vector<std::int32_t> &start :
         {std::vector<std::int32_t>{0, 0, 0, 0}, std::vector<std::int32_t>{0, 0, 0, 1}}) {
        std::vector<std::int32_t> membership = start;
        const PolishResult result = polish_partition(membership.data(), nullptr);
        EXPECT_EQ(result.objective, -1);
        EXPECT_EQ(result.steps, 0);
        EXPECT_EQ(membership, start);
    }
}

TEST_F(Polish, MemoryCheckEndsWithOneLineWhenTheNetworkDoesNotFit) {
    load_edges(16, grid(4, 4));
    EXPECT_EQ(polish_memory_bytes(),
              16 * (POLISH_BYTES_PER_GRAPH_VERTEX + POLISH_BYTES_PER_SIDE_VERTEX) +
                  48 * POLISH_BYTES_PER_SIDE_ENTRY);
    check_polish_memory(0); // fits: returns
    EXPECT_EXIT(check_polish_memory(memory_budget_bytes()), ::testing::ExitedWithCode(255),
                "^polish: the flow network of 16 vertices and 24 edges needs [0-9]+ bytes, more "
                "than the 0 bytes of memory left\n$");
}

} // namespace

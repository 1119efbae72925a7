// The boundary bitmap against a scan of all vertices, on vertex counts that give one to four
// levels of summaries (a level ends at one word): after a build and after random changes of
// sides and neighbour counts, each reported through update_boundary_bitmap, the bitmap marks
// exactly the boundary vertices and find_next_boundary_vertex walks them in order from anywhere.
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "common/bipartition.h"
#include "common/graph.h"

#include "index/boundary_bitmap.h"
#include "index_program.h"

namespace {

// The smallest boundary vertex at least from, by a scan.
std::int64_t scan_next(const std::vector<std::int32_t> &set, std::int64_t from) {
    for (std::int64_t v = from < 0 ? 0 : from; v < nbNodes; v++) {
        if (is_boundary_vertex(set.data(), v)) {
            return v;
        }
    }
    return nbNodes;
}

void expect_walks_as_scan(const std::vector<std::int32_t> &set, std::mt19937 &gen) {
    ASSERT_TRUE(is_boundary_bitmap_consistent(set.data()));
    std::int64_t expected = scan_next(set, 0);
    for (std::int64_t v = find_next_boundary_vertex(0); v < nbNodes;
         v = find_next_boundary_vertex(v + 1)) {
        ASSERT_EQ(v, expected);
        expected = scan_next(set, v + 1);
    }
    ASSERT_EQ(expected, nbNodes);
    for (int k = 0; k < 50; k++) {
        const std::int64_t from = (std::int64_t)(gen() % (nbNodes + 2));
        ASSERT_EQ(find_next_boundary_vertex(from), scan_next(set, from)) << "from " << from;
    }
}

TEST(BoundaryBitmapTest, MarksExactlyTheBoundaryAfterBuildsAndUpdates) {
    std::mt19937 gen(9);
    // boundary density per case: dense, sparse, a handful of vertices far apart
    struct Case {
        std::int64_t n;
        double boundary;
    } cases[] = {{1, 0.5},    {63, 0.5},     {64, 0.3},        {65, 0.1},    {4096, 0.01},
                 {4097, 0.5}, {262145, 0.2}, {300000, 0.0001}, {300000, 0.9}};
    for (const Case &c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n) + ", boundary " + std::to_string(c.boundary));
        use_graph(Adjacency((size_t)c.n));
        allocate_boundary_bitmap();
        std::bernoulli_distribution on_boundary(c.boundary);
        // the neighbour counts alone decide: a vertex of S is a boundary vertex with a
        // neighbour in VS, one of VS with a neighbour in S
        std::vector<std::int32_t> set((size_t)c.n);
        const auto draw = [&](std::int64_t v) {
            set[(size_t)v] = (std::int32_t)(gen() % 2);
            const bool boundary = on_boundary(gen);
            const std::int64_t other = boundary ? 1 + (std::int64_t)(gen() % 3) : 0;
            const std::int64_t same = (std::int64_t)(gen() % 3);
            degvtoS[v] = set[(size_t)v] == 0 ? same : other;
            degvtoVS[v] = set[(size_t)v] == 0 ? other : same;
        };
        for (std::int64_t v = 0; v < c.n; v++) {
            draw(v);
        }
        build_boundary_bitmap(set.data());
        expect_walks_as_scan(set, gen);
        for (int round = 0; round < 5 && !testing::Test::HasFatalFailure(); round++) {
            for (int k = 0; k < 200; k++) {
                const std::int64_t v = (std::int64_t)(gen() % c.n);
                draw(v);
                update_boundary_bitmap(set.data(), v);
            }
            expect_walks_as_scan(set, gen);
        }
        // a rebuild forgets what the previous state marked
        for (std::int64_t v = 0; v < c.n; v++) {
            degvtoS[v] = degvtoVS[v] = 0;
        }
        build_boundary_bitmap(set.data());
        expect_walks_as_scan(set, gen);
        free_boundary_bitmap();
    }
}

} // namespace

// The starts computed by METIS: with ufactor 30 and seed S a start is gpmetis's own two-way
// partition (gpmetis -seed=S GRAPH 2) byte for byte; every start of the cycle gives
// each vertex a side, and again the same one; the ufactor cycle; the index and memory
// figures of METIS's copy.
#include <cstdint>
#include <gtest/gtest.h>
#include <metis.h>
#include <string>
#include <vector>

#include "common/bipartition.h"
#include "common/graph.h"

#include "morsund/memory.h"
#include "morsund/metis_starts.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

struct GraphCase {
    const char *name;
    std::string text;
};

std::vector<GraphCase> graph_cases() {
    return {
        {"grid 12 x 17", format_metis(build_grid(12, 17))},
        {"random geometric 600", format_metis(build_random_geometric(600, 7))},
        {"ring of 6 cliques of 5", format_metis(build_ring_of_cliques(6, 5))},
        {"preferential attachment 400", format_metis(build_preferential_attachment(400, 3, 11))},
    };
}

// The partition as gpmetis writes it: one part number per line.
std::string part_text(const std::vector<std::int32_t> &flag) {
    std::string text;
    for (std::int32_t side : flag) {
        text += std::to_string(side);
        text += '\n';
    }
    return text;
}

class MetisStarts : public ::testing::Test {
  protected:
    void TearDown() override {
        free_metis_graph();
        free_memory();
    }
};

TEST_F(MetisStarts, Ufactor30AndSeedSIsGpmetisWithThatSeed) {
    if (run_program("/bin/sh", {"-c", "command -v gpmetis"}, make_temp_dir()).status != 0) {
        GTEST_SKIP() << "no gpmetis";
    }
    for (const GraphCase &c : graph_cases()) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        write_file(dir + "/g.graph", c.text);
        load_graph_path(dir + "/g.graph");
        make_metis_graph();
        for (int seed = 1; seed <= 4; seed++) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            RunResult metis = run_program(
                "/bin/sh", {"-c", "gpmetis -seed=" + std::to_string(seed) + " g.graph 2"}, dir);
            ASSERT_EQ(metis.status, 0) << metis.out << metis.err;
            std::vector<std::int32_t> flag((size_t)nbNodes, -1);
            ASSERT_TRUE(compute_metis_start(seed, 30, flag.data()));
            EXPECT_EQ(part_text(flag), read_file(dir + "/g.graph.part.2"));
        }
        free_metis_graph();
        free_memory();
    }
}

// A large ufactor may leave one side empty (the caller skips such a start), so only the sides'
// values are checked here, and that the same seed and ufactor give the same start again.
TEST_F(MetisStarts, EveryStartOfTheCycleGivesEachVertexASideAndRepeats) {
    for (const GraphCase &c : graph_cases()) {
        SCOPED_TRACE(c.name);
        load_graph_text(c.text);
        make_metis_graph();
        for (int k = 1; k <= METIS_UFACTOR_COUNT + 1; k++) {
            SCOPED_TRACE("start " + std::to_string(k));
            std::vector<std::int32_t> flag((size_t)nbNodes, -1);
            ASSERT_TRUE(compute_metis_start(k, metis_start_ufactor(k), flag.data()));
            for (std::int32_t side : flag) {
                ASSERT_TRUE(side == 0 || side == 1) << side;
            }
            std::vector<std::int32_t> again((size_t)nbNodes, -1);
            ASSERT_TRUE(compute_metis_start(k, metis_start_ufactor(k), again.data()));
            EXPECT_EQ(flag, again);
        }
        free_metis_graph();
        free_memory();
    }
}

TEST(MetisStartsCycle, StartKUsesTheCycleEntryOfKMinusOneModEight) {
    const int expected[] = {30, 1, 100, 200, 300, 500, 700, 900, 30, 1, 100};
    for (int k = 1; k <= 11; k++) {
        EXPECT_EQ(metis_start_ufactor(k), expected[k - 1]) << "start " << k;
    }
}

TEST_F(MetisStarts, TheCopyCountsXadjAdjncyAndPartInMetisIndexWidth) {
    load_graph_text(TWO_TRIANGLES); // 6 vertices, 14 adjacency entries
    EXPECT_EQ(metis_copy_bytes(), (long long)sizeof(idx_t) * (7 + 14 + 6));
    EXPECT_TRUE(metis_graph_fits_index());
}

} // namespace

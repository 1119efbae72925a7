// The starts computed by METIS: with ufactor 30 and seed S a start is gpmetis's own two-way
// partition (gpmetis -seed=S GRAPH 2) byte for byte, and start k gpmetis -seed=k -ufactor=U; every
// start of the cycle gives each vertex a side, and again the same one; the ufactor cycle; the index
// and memory figures of METIS's copy.
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <metis.h>
#include <string>
#include <vector>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/graph.h"

#include "morsund/memory.h"
#include "morsund/metis_starts.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

// The graph is kept as METIS text because one test group writes it to a file that gpmetis can
// read, while the others hand the same string to load_graph_text.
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
    // Every line, the last one included, ends in a line break, so the result can be compared with
    // gpmetis's file as a whole. A vertex left at the filler -1 would print as "-1" and fail that
    // comparison.
    std::string text;
    for (std::int32_t side : flag) {
        text += std::to_string(side);
        text += '\n';
    }
    return text;
}

// The graph, METIS's copy and the list of starts are process-wide state, so they are released here
// even when a failed ASSERT leaves a test body early. Tests that already freed them at the end of
// a loop pass reach this too, so the three functions have to accept a call with nothing left to
// free.
class MetisStarts : public ::testing::Test {
  protected:
    void TearDown() override {
        free_metis_starts();
        free_metis_graph();
        free_memory();
    }
};

TEST_F(MetisStarts, Ufactor30AndSeedSIsGpmetisWithThatSeed) {
    // The shell's "command -v" fails when gpmetis is not on PATH. The comparison needs the real
    // program, so the test is then skipped and not failed.
    if (run_program("/bin/sh", {"-c", "command -v gpmetis"}, make_temp_dir()).status != 0) {
        GTEST_SKIP() << "no gpmetis";
    }
    for (const GraphCase &c : graph_cases()) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        write_file(dir + "/g.graph", c.text);
        // The library loads the very file that gpmetis reads, so both number the vertices alike.
        // The METIS copy is made from the loaded graph and therefore has to come after the load.
        load_graph_path(dir + "/g.graph");
        make_metis_graph();
        for (int seed = 1; seed <= 4; seed++) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            RunResult metis = run_program(
                "/bin/sh", {"-c", "gpmetis -seed=" + std::to_string(seed) + " g.graph 2"}, dir);
            ASSERT_EQ(metis.status, 0) << metis.out << metis.err;
            // The filler -1 is no valid side, so a vertex that the call does not write is noticed.
            // The size is known only once the graph is loaded, because nbNodes is set by the load.
            std::vector<std::int32_t> flag((size_t)nbNodes, -1);
            // The command line above gives no -ufactor, and gpmetis's default k-way scheme then
            // uses 30, an allowed imbalance of 1.030. Passing 30 here makes the two runs
            // equivalent.
            ASSERT_TRUE(compute_metis_start(seed, 30, flag.data()));
            // Each seed makes gpmetis overwrite the same g.graph.part.2, so the file has to be
            // compared before the next pass.
            EXPECT_EQ(part_text(flag), read_file(dir + "/g.graph.part.2"));
        }
        free_metis_graph();
        free_memory();
    }
}

// Every start of the cycle is gpmetis's partition with the same seed and -ufactor.
TEST_F(MetisStarts, StartKIsGpmetisWithSeedKAndTheCycleUfactor) {
    if (run_program("/bin/sh", {"-c", "command -v gpmetis"}, make_temp_dir()).status != 0) {
        GTEST_SKIP() << "no gpmetis";
    }
    for (const GraphCase &c : graph_cases()) {
        SCOPED_TRACE(c.name);
        const std::string dir = make_temp_dir();
        write_file(dir + "/g.graph", c.text);
        load_graph_path(dir + "/g.graph");
        make_metis_graph();
        // The start number k serves twice, as the seed and as the choice of ufactor. For k = 2 the
        // command becomes "gpmetis -seed=2 -ufactor=1 g.graph 2", and the call below gets the same
        // pair.
        for (int k = 1; k <= METIS_UFACTOR_COUNT; k++) {
            SCOPED_TRACE("start " + std::to_string(k));
            RunResult metis =
                run_program("/bin/sh",
                            {"-c", "gpmetis -seed=" + std::to_string(k) + " -ufactor=" +
                                       std::to_string(metis_start_ufactor(k)) + " g.graph 2"},
                            dir);
            ASSERT_EQ(metis.status, 0) << metis.out << metis.err;
            std::vector<std::int32_t> flag((size_t)nbNodes, -1);
            ASSERT_TRUE(compute_metis_start(k, metis_start_ufactor(k), flag.data()));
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
        // The extra pass goes one past the cycle: the first ufactor comes back there, but with a
        // new seed.
        for (int k = 1; k <= METIS_UFACTOR_COUNT + 1; k++) {
            SCOPED_TRACE("start " + std::to_string(k));
            std::vector<std::int32_t> flag((size_t)nbNodes, -1);
            ASSERT_TRUE(compute_metis_start(k, metis_start_ufactor(k), flag.data()));
            for (std::int32_t side : flag) {
                ASSERT_TRUE(side == 0 || side == 1) << side;
            }
            // A separate vector, again filled with -1, keeps the first result from standing in for
            // a second call that wrote nothing.
            std::vector<std::int32_t> again((size_t)nbNodes, -1);
            ASSERT_TRUE(compute_metis_start(k, metis_start_ufactor(k), again.data()));
            EXPECT_EQ(flag, again);
        }
        free_metis_graph();
        free_memory();
    }
}

TEST(MetisStartsCycle, StartKUsesTheCycleEntryOfKMinusOneModEight) {
    // Eleven starts cover one full cycle and three entries of the next. Start 9 gives (9 - 1) mod
    // 8 = 0 and so 30 again, and start 11 gives 10 mod 8 = 2 and so 100.
    const int expected[] = {30, 1, 100, 200, 300, 500, 700, 900, 30, 1, 100};
    for (int k = 1; k <= 11; k++) {
        EXPECT_EQ(metis_start_ufactor(k), expected[k - 1]) << "start " << k;
    }
}

TEST_F(MetisStarts, TheCopyCountsXadjAdjncyAndPartInMetisIndexWidth) {
    load_graph_text(TWO_TRIANGLES); // 6 vertices, 14 adjacency entries
    // The offsets need one entry more than there are vertices, hence 7. The 14 neighbours are the
    // 7 edges seen from both ends, and 6 is one side per vertex. With a 4-byte idx_t the sum of 27
    // entries is 108 bytes.
    EXPECT_EQ(metis_copy_bytes(), (long long)sizeof(idx_t) * (7 + 14 + 6));
    EXPECT_TRUE(metis_graph_fits_index());
    check_metis_starts_fit(3, 0); // fits: returns
    // The death test runs the call in a child process, so the exit with 255 does not end the test
    // program. Passing the whole budget as the second argument leaves 0 bytes, and the message
    // speaks of 4 starts because the file's partition is counted with the 3 computed ones.
    EXPECT_EXIT(check_metis_starts_fit(3, memory_budget_bytes()), ::testing::ExitedWithCode(255),
                "^metis starts: METIS's copy of the graph and 4 starts need [0-9]+ bytes, more "
                "than the 0 bytes of memory left\n$");
}

TEST(MetisStartsIndex, CountsBeyondTheIndexTypeDoNotFit) {
    if (IDXTYPEWIDTH != 32) {
        GTEST_SKIP() << "METIS built with 64-bit indices";
    }
    const long long max = 2147483647LL;
    struct IndexCase {
        long long vertices;
        long long entries;
        bool fits;
    };
    // The limit is inclusive: 2147483647 still fits. One more is tried once for the vertices and
    // once for the entries, so each count has to be checked on its own.
    const IndexCase cases[] = {
        {6, 14, true}, {max, max, true}, {max + 1, 14, false}, {6, max + 1, false}};
    for (const IndexCase &c : cases) {
        EXPECT_EQ(metis_index_fits(c.vertices, c.entries), c.fits)
            << c.vertices << " vertices, " << c.entries << " entries";
    }
}

// The list: the file's partition and K computed starts, sorted by their values (each the
// objective of its own counts), ties in their order (the file first), a start with an empty side
// left out with its note.
TEST_F(MetisStarts, TheListIsSortedByValueWithTheFileFirstOnTiesAndEmptySidesLeftOut) {
    struct ListCase {
        const char *name;
        std::string graph;
        int count;
        bool fileIsSeed1; // the file holds start 1's partition (a tie) or puts every vertex in S
        // Seeds of the starts expected to be left out, in the order of their notes; 0 stands for
        // the file's partition.
        std::vector<int> skipped;
    };
    const std::vector<ListCase> cases = {
        {"grid 12 x 17, file = start 1", format_metis(build_grid(12, 17)), 9, true, {}},
        {"preferential attachment 400, file = start 1",
         format_metis(build_preferential_attachment(400, 3, 11)),
         8,
         true,
         {7}},
        {"ring of cliques, file with an empty side",
         format_metis(build_ring_of_cliques(6, 5)),
         3,
         false,
         {0}},
        {"two triangles, the file's empty side only", TWO_TRIANGLES, 0, false, {0}},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.name);
        load_graph_text(c.graph);
        // All zeros put every vertex on side 0, so unless start 1 replaces it below, this is the
        // file with an empty side.
        std::vector<std::int32_t> file((size_t)nbNodes, 0);
        if (c.fileIsSeed1) {
            make_metis_graph();
            // Seed 1 and ufactor 30 are exactly what the cycle gives start 1, so the file and
            // start 1 have equal values and the tie rule is put to the test.
            ASSERT_TRUE(compute_metis_start(1, 30, file.data()));
            free_metis_graph();
        }
        testing::internal::CaptureStderr();
        const int kept = build_metis_starts(file.data(), c.count);
        const std::string err = testing::internal::GetCapturedStderr();
        std::string expected_err;
        for (int seed : c.skipped) {
            expected_err +=
                seed == 0 ? std::string("metis start file") : "metis start " + std::to_string(seed);
            expected_err += ": a side of volume 0, skipped\n";
        }
        EXPECT_EQ(err, expected_err);
        // This has to be an ASSERT, since the loop below reads that many entries of metisStarts.
        // The file adds one to the count: 8 starts with start 7 skipped give 8 + 1 - 1 = 8
        // entries.
        ASSERT_EQ(kept, c.count + 1 - (int)c.skipped.size());
        ASSERT_EQ(kept, metisStartCount);
        std::vector<int> seeds;
        for (int i = 0; i < kept; i++) {
            const MetisStart &start = metisStarts[i];
            SCOPED_TRACE("entry " + std::to_string(i) + ", seed " + std::to_string(start.seed));
            seeds.push_back(start.seed);
            EXPECT_EQ(start.ufactor, start.seed == 0 ? 0 : metis_start_ufactor(start.seed));
            // The value is computed again from the entry's own flags, which shows that sorting
            // kept each value together with its partition.
            const PartitionCounts counts = count_partition(start.flag);
            EXPECT_EQ(start.value, objective_value(counts.cut, counts.volume[0], counts.volume[1]));
            std::vector<std::int32_t> again((size_t)nbNodes, -1);
            if (start.seed == 0) {
                again = file;
            } else {
                make_metis_graph();
                ASSERT_TRUE(compute_metis_start(start.seed, start.ufactor, again.data()));
                free_metis_graph();
            }
            EXPECT_EQ(std::vector<std::int32_t>(start.flag, start.flag + nbNodes), again);
            if (i > 0) {
                const MetisStart &before = metisStarts[i - 1];
                // Equal values must be ordered by seed. As the file has seed 0, it comes before
                // any computed start of the same value.
                EXPECT_TRUE(before.value < start.value ||
                            (before.value == start.value && before.seed < start.seed));
            }
        }
        for (int seed = 0; seed <= c.count; seed++) {
            const bool skipped =
                std::find(c.skipped.begin(), c.skipped.end(), seed) != c.skipped.end();
            EXPECT_EQ(std::count(seeds.begin(), seeds.end(), seed), skipped ? 0 : 1)
                << "seed " << seed;
        }
        // The starts belong to the graph loaded in this pass, so they are released before the next
        // case loads another one.
        free_metis_starts();
        free_memory();
    }
}

} // namespace

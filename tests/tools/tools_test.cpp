// graph2metis and conductance-eval: conversions of irregular edge lists and MatrixMarket files
// round-tripped through the programs' reader, every rejection, and hand-computed conductances.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/graph.h"

#include "kelvane/memory.h"
#include "support/test_support.h"

namespace {

std::string tool_path(const std::string &name) {
    return std::string(TEST_BINARY_DIR) + "/src/tools/" + name;
}

using Edges = std::set<std::pair<std::int64_t, std::int64_t>>; // (smaller, larger), 1-based

class Tools : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_temp_dir();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
    }
    RunResult convert(const std::string &input, const std::vector<std::string> &options = {}) {
        write_file(dir + "/input.txt", input);
        std::vector<std::string> args = options;
        args.push_back("input.txt");
        return run_program(tool_path("graph2metis"), args, dir);
    }
    RunResult evaluate(const std::string &graph, const std::string &part) {
        write_file(dir + "/g.graph", graph);
        write_file(dir + "/g.part", part);
        return run_program(tool_path("conductance-eval"), {"g.graph", "g.part"}, dir);
    }
    // Reads METIS text with the programs' reader; returns its edges and checks that every list
    // is ascending and that the header's edge count is that of the lines. A rejection would end
    // the test process, so the reader first reads the text in a child process.
    // The file is written here, not in the child, whose temporary directories nothing removes.
    Edges read_back(const std::string &metis) {
        const std::string path = temp_graph_file(metis);
        EXPECT_EXIT(
            {
                load_graph_path(path);
                exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << metis;
        if (HasFailure()) {
            return {};
        }
        load_graph_path(path);
        Edges edges;
        std::int64_t entries = 0;
        for (std::int64_t v = 0; v < nbNodes; v++) {
            EXPECT_TRUE(std::is_sorted(adjacTable[v], adjacTable[v] + adjacLength[v]));
            for (std::int64_t j = 0; j < adjacLength[v]; j++) {
                std::int64_t u = adjacTable[v][j];
                edges.insert({std::min(u, v) + 1, std::max(u, v) + 1});
                entries++;
            }
        }
        EXPECT_EQ(entries, 2 * nbEdges);
        free_memory();
        return edges;
    }
    std::string dir;
};

TEST_F(Tools, ConverterNumbersIdsDenselyAndDropsLoopsAndRepeats) {
    struct Case {
        const char *name;
        std::string input;
        std::string metis;
        std::string counts; // the end of the summary line on stderr
        std::string map;
    } cases[] = {
        {"0-based path", "0 1\n1 2\n", "3 2\n2\n1 3\n2\n", "dropped 0 self loops and 0 repeated",
         "1 0\n2 1\n3 2\n"},
        {"1-based path", "1 2\n2 3\n", "3 2\n2\n1 3\n2\n", "dropped 0 self loops and 0 repeated",
         "1 1\n2 2\n3 3\n"},
        {"gaps and ids beyond 32 bits, listed out of order", "5000000000 7\n7 100\n",
         "3 2\n2 3\n1\n1\n", "dropped 0 self loops and 0 repeated", "1 7\n2 100\n3 5000000000\n"},
        {"the largest 64-bit id", "18446744073709551615 0\n", "2 1\n2\n1\n",
         "dropped 0 self loops and 0 repeated", "1 0\n2 18446744073709551615\n"},
        {"comments, empty lines, tabs, carriage returns, extra columns",
         "# SNAP header\n% other comment\n\n  \t\n10\t20\r\n  20 30 0.5 x\r\n# 30 40\n",
         "3 2\n2\n1 3\n2\n", "dropped 0 self loops and 0 repeated", "1 10\n2 20\n3 30\n"},
        {"directed edges both ways, repeats, self loops",
         "1 2\n2 1\n1 2\n2 2\n3 3\n2 3\n3 2\n1 1\n", "3 2\n2\n1 3\n2\n",
         "dropped 3 self loops and 3 repeated", "1 1\n2 2\n3 3\n"},
        {"a vertex seen only in a self loop stays, without neighbours", "1 2\n9 9\n",
         "3 1\n2\n1\n\n", "dropped 1 self loops and 0 repeated", "1 1\n2 2\n3 9\n"},
        {"no final line break", "4 3\n3 2\n2 1", "4 3\n2\n1 3\n2 4\n3\n",
         "dropped 0 self loops and 0 repeated", "1 1\n2 2\n3 3\n4 4\n"},
        {"MatrixMarket pattern symmetric (lower triangle); an unlisted row is a vertex",
         "%%MatrixMarket matrix coordinate pattern symmetric\n% comment\n5 5 4\n2 1\n3 2\n3 "
         "3\n4 1\n",
         "5 3\n2 4\n1 3\n2\n1\n\n", "dropped 1 self loops and 0 repeated",
         "1 1\n2 2\n3 3\n4 4\n5 5\n"},
        {"MatrixMarket real general: values ignored, both triangles merged",
         "%%MatrixMarket matrix coordinate real general\n3 3 5\n1 2 0.5\n2 1 -1e3\n2 3 "
         "7\n3 2 7\n1 1 2.0\n",
         "3 2\n2\n1 3\n2\n", "dropped 1 self loops and 2 repeated", "1 1\n2 2\n3 3\n"},
        {"MatrixMarket banner words in capitals, carriage returns",
         "%%MatrixMarket MATRIX Coordinate Integer Symmetric\r\n2 2 1\r\n2 1 4\r\n", "2 1\n2\n1\n",
         "dropped 0 self loops and 0 repeated", "1 1\n2 2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert(c.input, {"--map=map.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.metis);
        EXPECT_NE(r.err.find(c.counts), std::string::npos) << r.err;
        EXPECT_EQ(split_lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(read_file(dir + "/map.txt"), c.map);
        read_back(r.out);
    }
}

// Random edge lists over scattered ids, with reversed, repeated and self-loop edges in any
// order: the reader sees exactly the distinct edges, renumbered through the map.
TEST_F(Tools, ConverterRoundTripsRandomEdgeListsThroughTheReader) {
    std::mt19937_64 random(12345);
    for (int trial = 0; trial < 20; trial++) {
        SCOPED_TRACE(trial);
        std::vector<std::uint64_t> ids;
        int n = 2 + (int)(random() % 60);
        for (int k = 0; k < n; k++) {
            ids.push_back(random() % 4 == 0 ? random() : random() % 1000);
        }
        std::set<std::pair<std::uint64_t, std::uint64_t>> expected;
        std::string input = "# random trial\n";
        long long loops = 0;
        int lines = 1 + (int)(random() % 300);
        for (int k = 0; k < lines; k++) {
            std::uint64_t a = ids[random() % ids.size()];
            std::uint64_t b = random() % 8 == 0 ? a : ids[random() % ids.size()];
            input += std::to_string(a) + (random() % 2 ? "\t" : " ") + std::to_string(b) + "\n";
            if (a == b) {
                loops++;
            } else {
                expected.insert({std::min(a, b), std::max(a, b)});
            }
        }
        if (expected.empty()) {
            continue;
        }
        RunResult r = convert(input, {"--map=map.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::uint64_t> old_of(1, 0); // 1-based
        for (const std::string &line : split_lines(read_file(dir + "/map.txt"))) {
            size_t blank = line.find(' ');
            ASSERT_EQ(std::stoull(line.substr(0, blank)), old_of.size());
            old_of.push_back(std::stoull(line.substr(blank + 1)));
        }
        EXPECT_TRUE(std::is_sorted(old_of.begin() + 1, old_of.end()));
        std::set<std::pair<std::uint64_t, std::uint64_t>> converted;
        for (const auto &[u, v] : read_back(r.out)) {
            converted.insert({old_of[(size_t)u], old_of[(size_t)v]});
        }
        EXPECT_EQ(converted, expected);
        EXPECT_NE(r.err.find("dropped " + std::to_string(loops) + " self loops"), std::string::npos)
            << r.err;
    }
}

TEST_F(Tools, ConverterRejectionsNameTheInputAndWriteNothing) {
    struct Case {
        const char *name;
        std::string input;
        std::vector<std::string> options;
        int status;
        std::string message;
    } cases[] = {
        {"negative id", "1 2\n1 -2\n", {}, 255, "input.txt:2: expected two non-negative"},
        {"one id", "1\n", {}, 255, "input.txt:1: expected two non-negative"},
        {"text glued to an id", "1 2x\n", {}, 255, "found '2x' in place of the second"},
        {"comma-separated", "1,2\n", {}, 255, "found '1,2' in place of the first"},
        {"id beyond 64 bits", "18446744073709551616 1\n", {}, 255, "does not fit in 64 bits"},
        {"empty input", "", {}, 255, "input.txt: no edge between two different vertices"},
        {"only comments", "# nothing\n", {}, 255, "no edge between two different vertices"},
        {"only self loops", "3 3\n4 4\n", {}, 255, "(2 self loops dropped)"},
        {"MatrixMarket array format",
         "%%MatrixMarket matrix array real general\n2 2\n1\n0\n0\n1\n",
         {},
         255,
         "input.txt:1: format 'array' is not supported"},
        {"MatrixMarket short banner",
         "%%MatrixMarket matrix coordinate\n2 2 1\n2 1\n",
         {},
         255,
         "input.txt:1: the banner must read"},
        {"MatrixMarket unknown field",
         "%%MatrixMarket matrix coordinate boolean general\n",
         {},
         255,
         "unknown field 'boolean'"},
        {"MatrixMarket not square",
         "%%MatrixMarket matrix coordinate pattern general\n2 3 1\n2 1\n",
         {},
         255,
         "input.txt:2: the matrix is 2 x 3"},
        {"MatrixMarket no size line",
         "%%MatrixMarket matrix coordinate pattern general\n% c\n",
         {},
         255,
         "ends before the size line"},
        {"MatrixMarket entry outside the matrix",
         "%%MatrixMarket matrix coordinate pattern general\n3 3 2\n2 1\n4 1\n",
         {},
         255,
         "input.txt:4: entry (4, 1) lies outside 1..3"},
        {"MatrixMarket index 0",
         "%%MatrixMarket matrix coordinate pattern general\n3 3 1\n0 1\n",
         {},
         255,
         "entry (0, 1) lies outside 1..3"},
        {"MatrixMarket fewer entries than declared",
         "%%MatrixMarket matrix coordinate pattern general\n3 3 3\n2 1\n3 1\n",
         {},
         255,
         "ends after 2 of the 3 entries"},
        {"MatrixMarket more entries than declared",
         "%%MatrixMarket matrix coordinate pattern general\n3 3 1\n2 1\n3 1\n",
         {},
         255,
         "input.txt:4: more entries than the 1"},
        {"unknown option", "1 2\n", {"--mapp=x"}, 255, "unknown option --mapp=x"},
        {"empty map name", "1 2\n", {"--map="}, 255, "--map needs a file name"},
        {"map file in a missing directory",
         "1 2\n",
         {"--map=missing/map.txt"},
         1,
         "cannot open the map file missing/map.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert(c.input, c.options);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    RunResult missing = run_program(tool_path("graph2metis"), {"absent.txt"}, dir);
    EXPECT_EQ(missing.status, 255);
    EXPECT_NE(missing.err.find("absent.txt: cannot open the input"), std::string::npos);
    RunResult none = run_program(tool_path("graph2metis"), {}, dir);
    EXPECT_EQ(none.status, 255);
    EXPECT_NE(none.err.find("no input file given"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

// The graph below with S = {1, 2} (side 0) and VS = {3, 4, 5, 6}:
//
//     4 --- 1 --- 2 --- 6      edges 1-2, 1-3, 1-4, 2-5, 2-6, 3-4, 3-5, 5-6
//      \   /       \   /       volume_S = 3 + 3 = 6, volume_VS = 3 + 2 + 3 + 2 = 10
//        3 --------- 5         cut: 1-3, 1-4, 2-5, 2-6 = 4
//
// conductance 4 / 6 = 0.666..., truncated in fixed point to 0.6666666666 (not ...667).
const char *sixVertices = "6 8\n2 3 4\n1 5 6\n1 4 5\n1 3\n2 6 3\n2 5\n";

TEST_F(Tools, EvaluatorGivesHandComputedFigures) {
    struct Case {
        const char *name;
        std::string graph;
        std::string part;
        std::string expected;
    } cases[] = {
        {"truncated two thirds", sixVertices, "0\n0\n1\n1\n1\n1\n",
         "vertices 6\nedges 8\nsize_S 2\nsize_VS 4\nvolume_S 6\nvolume_VS 10\ncut 4\n"
         "conductance 0.6666666666\nconnected_S yes\nconnected_VS yes\n"},
        // path 1 - 2 - 3 - 4 split alternately: every edge crosses, both sides fall apart
        {"alternating path", "4 3\n2\n1 3\n2 4\n3\n", "0\n1\n0\n1\n",
         "vertices 4\nedges 3\nsize_S 2\nsize_VS 2\nvolume_S 3\nvolume_VS 3\ncut 3\n"
         "conductance 1.0000000000\nconnected_S no\nconnected_VS no\n"},
        // two triangles 1-2-3 and 4-5-6 joined by 3-4, an isolated vertex 7 on side 1: 1 / 7
        {"two triangles, the partition file in gpmetis's and the programs' spellings",
         "7 7\n2 3\n1 3\n1 2 4\n3 5 6\n4 6\n4 5\n\n", "0\r\n0 x\n01\n1\n10\n1\n1\n",
         "vertices 7\nedges 7\nsize_S 3\nsize_VS 4\nvolume_S 7\nvolume_VS 7\ncut 1\n"
         "conductance 0.1428571428\nconnected_S yes\nconnected_VS no\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = evaluate(c.graph, c.part);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Tools, EvaluatorRejectsWhatTheProgramsReject) {
    const char *path4 = "4 3\n2\n1 3\n2 4\n3\n";
    struct Case {
        const char *name;
        std::string graph;
        std::string part;
        std::string message;
    } cases[] = {
        {"fewer lines than vertices", path4, "0\n1\n1\n", "g.part:4: no line for vertex 4"},
        {"more lines than vertices", path4, "0\n1\n1\n0\n1\n",
         "g.part:5: more lines than the 4 vertices"},
        {"a line that does not begin with 0 or 1", path4, "0\n2\n1\n0\n",
         "g.part:2: the line of vertex 2 does not begin with 0 or 1"},
        {"a leading blank", path4, "0\n 1\n1\n0\n", "g.part:2:"},
        {"an empty line", path4, "0\n\n1\n0\n", "g.part:2:"},
        {"one side only", path4, "1\n1\n1\n1\n", "g.part: side 0 (S) has volume 0 (no vertex)"},
        {"a side of isolated vertices", "3 1\n2\n1\n\n", "0\n0\n1\n",
         "side 1 (VS) has volume 0 (only vertices without neighbours)"},
        {"graph with a self loop", "3 2\n2\n1 2\n\n", "0\n1\n1\n",
         "g.graph:3: vertex 2 lists itself"},
        {"asymmetric graph", "3 1\n2\n\n\n", "0\n1\n1\n", "g.graph:"},
        {"a MatrixMarket matrix as the graph",
         "%%MatrixMarket matrix coordinate pattern symmetric\n3 3 2\n2 1\n3 2\n", "0\n1\n1\n",
         "g.graph:2: format code 2: weighted graphs are not supported\ng.graph: hint: its first "
         "line starts with %%MatrixMarket"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = evaluate(c.graph, c.part);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    write_file(dir + "/g.graph", path4);
    struct Call {
        std::vector<std::string> args;
        std::string message;
    } calls[] = {
        {{"g.graph"}, "give GRAPH and PART"},
        {{"g.graph", "a", "b"}, "too many arguments"},
        {{"--full", "g.graph", "g.part"}, "unknown option --full"},
        {{"absent.graph", "g.graph"}, "absent.graph: cannot open the graph file"},
        {{"g.graph", "absent.part"}, "absent.part: cannot open the partition file"},
        // a directory is named as such, in the tool's own words
        {{"g.graph", "sub/"}, "sub/: cannot open the partition file: Is a directory\n"},
        {{"sub", "g.graph"}, "sub: cannot open the graph file: Is a directory\n"},
    };
    std::filesystem::create_directories(dir + "/sub");
    for (const Call &c : calls) {
        SCOPED_TRACE(c.message);
        RunResult r = run_program(tool_path("conductance-eval"), c.args, dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Error in"), std::string::npos) << r.err;
    }
}

TEST_F(Tools, HelpAndVersionExitZero) {
    for (const char *tool : {"graph2metis", "conductance-eval"}) {
        SCOPED_TRACE(tool);
        RunResult help = run_program(tool_path(tool), {"--help"}, dir);
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("usage: ") + tool, 0), 0u) << help.out;
        RunResult version = run_program(tool_path(tool), {"--version"}, dir);
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, std::string(tool) + " " + PROJECT_VERSION + "\n");
    }
}

} // namespace

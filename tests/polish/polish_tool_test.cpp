// conductance-polish end to end: on generated graphs and the benchmark graphs it never reports a
// higher conductance, and conductance-eval finds in its --output file exactly the conductance it
// reports; it rejects every bad input as conductance-eval does (same status, same message); its
// own options and output failures.
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

// TEST_BINARY_DIR comes in as a macro; the tests run the built programs in its src/tools
// directory.
std::string tool_path(const std::string &name) {
    return std::string(TEST_BINARY_DIR) + "/src/tools/" + name;
}

// The value of the "name value" line of out, or "" when there is none.
std::string figure(const std::string &out, const std::string &name) {
    for (const std::string &line : split_lines(out)) {
        // The space after name makes it match a whole word: "conductance" does not match the line
        // "conductance_before 0.5000000000". rfind with position 0 is a test for a prefix.
        if (line.rfind(name + " ", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    // std::stod throws on this empty string, so a caller that converts a figure needs the line to
    // be there.
    return "";
}

// Each test gets its own directory, and the programs run with it as their working directory. Tests
// can therefore pass short names such as g.graph, and the messages they compare hold the same
// short names.
class PolishTool : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = make_temp_dir();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
    }
    RunResult run(const std::string &tool, const std::vector<std::string> &args) {
        return run_program(tool_path(tool), args, dir);
    }
    // Polishes g.graph / g.part into out.part and checks the report against conductance-eval.
    void polish_and_check(const std::string &graph_path, const std::string &part_path) {
        // The ASSERT lines below leave only this function, not the test that called it, so a loop
        // over cases goes on with its next case after a failure.
        RunResult polished =
            run("conductance-polish", {graph_path, part_path, "--output=out.part"});
        ASSERT_EQ(polished.status, 0) << polished.err;
        EXPECT_EQ(polished.err, "");
        const std::vector<std::string> lines = split_lines(polished.out);
        ASSERT_EQ(lines.size(), 3u) << polished.out;
        // The digit before the point may be 1. In the case with the isolated vertex, S = {1, 3} of
        // the path 1-2-3-4 cuts all 3 edges and has volume 1 + 2 = 3, so the conductance is 3 / 3.
        expect_lines_match(lines, 0,
                           {"conductance_before [01]\\.[0-9]{10}",
                            "conductance_after [01]\\.[0-9]{10}", "steps [0-9]+"});
        // The figures stay text, so the comparisons with conductance-eval are exact in all ten
        // decimals; only the test for "not higher" turns them into numbers.
        const std::string before = figure(polished.out, "conductance_before");
        const std::string after = figure(polished.out, "conductance_after");
        EXPECT_LE(std::stod(after), std::stod(before));
        // Holds in both directions: zero steps must leave the printed figure as it was, and one
        // step or more must change it within the ten printed decimals.
        EXPECT_EQ(after == before, figure(polished.out, "steps") == "0") << polished.out;

        RunResult input = run("conductance-eval", {graph_path, part_path});
        ASSERT_EQ(input.status, 0) << input.err;
        EXPECT_EQ(figure(input.out, "conductance"), before);
        RunResult output = run("conductance-eval", {graph_path, "out.part"});
        ASSERT_EQ(output.status, 0) << output.err;
        EXPECT_EQ(figure(output.out, "conductance"), after);
        // The written partition must cover the same number of vertices as the one read.
        EXPECT_EQ(figure(output.out, "vertices"), figure(input.out, "vertices"));
        // The output holds bare digits even where the input line had more after the digit, such as
        // "0 x" with a carriage return.
        for (const std::string &line : split_lines(read_file(dir + "/out.part"))) {
            ASSERT_TRUE(line == "0" || line == "1") << line;
        }
        // After a successful run no temporary file may remain beside out.part.
        EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>{});
    }
    // Made by SetUp and deleted with all its contents by TearDown, which also runs after a failed
    // assertion.
    std::string dir;
};

TEST_F(PolishTool, ReportsWhatTheEvaluatorFindsInItsOutput) {
    struct Case {
        const char *name;
        std::string graph;
        std::string part;
    } cases[] = {
        // two triangles joined by 3 - 4, split one vertex off: the polish finds the bridge
        {"two triangles", TWO_TRIANGLES, "0\n0\n1\n1\n1\n1\n"},
        {"a grid split along its long side", format_metis(build_grid(6, 20)),
         [] {
             // If vertices are numbered row by row, this puts rows 0 to 2 on side 0 and cuts the
             // 20 edges between rows 2 and 3. Each side has volume 214, so there is a better split
             // to find: the one of the next case.
             std::string part;
             for (int v = 0; v < 120; v++) {
                 part += v < 60 ? "0\n" : "1\n";
             }
             return part;
         }()},
        {"a grid split already at its best", format_metis(build_grid(6, 20)),
         [] {
             // Columns 0 to 9 against 10 to 19 cut only 6 edges, one for each row. Here zero steps
             // is a valid report, and polish_and_check then wants equal figures.
             std::string part;
             for (int v = 0; v < 120; v++) {
                 part += v % 20 < 10 ? "0\n" : "1\n";
             }
             return part;
         }()},
        {"an isolated vertex, gpmetis spellings", "5 3\n2\n1 3\n2 4\n3\n\n", "0 x\r\n1\n0\n1\n1\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file names are the same for each case. The out.part of the case before is still
        // there, so later cases also cover replacing an existing output.
        write_file(dir + "/g.graph", c.graph);
        write_file(dir + "/g.part", c.part);
        polish_and_check("g.graph", "g.part");
    }
    // a random partition of a grid: many steps
    std::mt19937 random(5);
    std::string part;
    for (int v = 0; v < 900; v++) {
        // The C++ standard fixes the sequence of mt19937 for a seed, but not the results of its
        // distributions. Taking the remainder directly gives the same partition with any standard
        // library.
        part += random() % 2 == 0 ? "0\n" : "1\n";
    }
    write_file(dir + "/g.graph", format_metis(build_grid(30, 30)));
    write_file(dir + "/g.part", part);
    SCOPED_TRACE("random partition of a 30 x 30 grid");
    polish_and_check("g.graph", "g.part");
}

// gpmetis's partition and a random one of each benchmark graph (when they and gpmetis exist).
TEST_F(PolishTool, PolishesTheBenchmarkGraphs) {
    // Counts only the runs on a gpmetis partition. The random partition of a graph is still
    // polished when gpmetis fails, but does not raise this count.
    int polished = 0;
    for (const char *name : {"add20", "3elt", "4elt"}) {
        const std::string path = shared_instance(std::string(name) + ".graph");
        if (path.empty()) {
            continue;
        }
        SCOPED_TRACE(name);
        // Each graph is copied to the same name, and without overwrite_existing copy_file would
        // fail from the second graph on.
        std::filesystem::copy_file(path, dir + "/g.graph",
                                   std::filesystem::copy_options::overwrite_existing);
        // The shell looks gpmetis up in PATH, and when it is not installed it ends with a status
        // other than 0, so the block below is passed over instead of failing the test.
        RunResult metis = run_program("/bin/sh", {"-c", "gpmetis g.graph 2"}, dir);
        if (metis.status == 0) {
            std::filesystem::rename(dir + "/g.graph.part.2", dir + "/metis.part");
            polish_and_check("g.graph", "metis.part");
            polished++;
        }
        std::string text = read_file(dir + "/g.graph");
        // The file must begin with its header line, whose first number is the vertex count; a
        // comment line before it would make std::stoll throw. The partition below needs exactly n
        // lines.
        const long long n = std::stoll(text.substr(0, text.find(' ')));
        std::mt19937 random(3);
        std::string part;
        for (long long v = 0; v < n; v++) {
            part += random() % 2 == 0 ? "0\n" : "1\n";
        }
        write_file(dir + "/random.part", part);
        polish_and_check("g.graph", "random.part");
    }
    if (polished == 0) {
        GTEST_SKIP() << "no benchmark graph or no gpmetis";
    }
}

TEST_F(PolishTool, RejectsBadInputAsTheEvaluatorDoes) {
    const char *path4 = "4 3\n2\n1 3\n2 4\n3\n";
    struct Case {
        const char *name;
        std::string graph;
        std::string part;
        std::vector<std::string> args; // after the tool
        std::string message;
    } cases[] = {
        {"fewer lines than vertices",
         path4,
         "0\n1\n1\n",
         {"g.graph", "g.part"},
         "g.part:4: no line for vertex 4"},
        {"a partition of another graph",
         path4,
         "0\n1\n1\n0\n1\n",
         {"g.graph", "g.part"},
         "g.part:5: more lines than the 4 vertices"},
        {"a line that does not begin with 0 or 1",
         path4,
         "0\n2\n1\n0\n",
         {"g.graph", "g.part"},
         "g.part:2: the line of vertex 2 does not begin with 0 or 1"},
        {"an empty line", path4, "0\n\n1\n0\n", {"g.graph", "g.part"}, "g.part:2:"},
        {"one side only",
         path4,
         "1\n1\n1\n1\n",
         {"g.graph", "g.part"},
         "g.part: side 0 (S) has volume 0 (no vertex)"},
        {"a side of isolated vertices",
         "3 1\n2\n1\n\n",
         "0\n0\n1\n",
         {"g.graph", "g.part"},
         "side 1 (VS) has volume 0 (only vertices without neighbours)"},
        {"graph with a self loop",
         "3 2\n2\n1 2\n\n",
         "0\n1\n1\n",
         {"g.graph", "g.part"},
         "g.graph:3: vertex 2 lists itself"},
        {"asymmetric graph", "3 1\n2\n\n\n", "0\n1\n1\n", {"g.graph", "g.part"}, "g.graph:"},
        {"missing graph",
         path4,
         "0\n1\n1\n0\n",
         {"absent.graph", "g.part"},
         "absent.graph: cannot open the graph file: No such file or directory"},
        {"missing partition",
         path4,
         "0\n1\n1\n0\n",
         {"g.graph", "absent.part"},
         "absent.part: cannot open the partition file: No such file or directory"},
        {"one path", path4, "", {"g.graph"}, "give GRAPH and PART"},
        {"three paths", path4, "", {"g.graph", "a", "b"}, "too many arguments"},
        {"unknown option", path4, "", {"--full", "g.graph", "g.part"}, "unknown option --full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are written for all cases, also for those whose arguments name an absent file
        // or are wrong themselves.
        write_file(dir + "/g.graph", c.graph);
        write_file(dir + "/g.part", c.part);
        RunResult evaluated = run("conductance-eval", c.args);
        // Only conductance-polish gets the extra option. It names a file that must not exist
        // afterwards, which shows that rejected input produces no output.
        std::vector<std::string> args = c.args;
        args.push_back("--output=out.part");
        RunResult polished = run("conductance-polish", args);
        // The status is compared with a fixed number as well as with the evaluator, so a change
        // made to both tools alike is noticed too. Output failures have another status, 1.
        EXPECT_EQ(polished.status, 255);
        EXPECT_EQ(polished.status, evaluated.status);
        EXPECT_EQ(polished.out, "");
        EXPECT_NE(polished.err.find(c.message), std::string::npos) << polished.err;
        // the same first line, the tool's name aside; the usage text that follows is its own
        const std::string first = split_lines(polished.err).at(0);
        // The checks above do not stop the test, so at(0) matters: with no line on standard error
        // it throws instead of reading past the end.
        std::string expected = split_lines(evaluated.err).at(0);
        // "conductance-eval: " has 18 characters, which substr drops. A first line that does not
        // begin with the tool's name must be the same in both programs as it stands.
        if (expected.rfind("conductance-eval: ", 0) == 0) {
            expected = "conductance-polish: " + expected.substr(18);
        }
        EXPECT_EQ(first, expected);
        EXPECT_FALSE(std::filesystem::exists(dir + "/out.part"));
        EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>{});
    }
}

TEST_F(PolishTool, OutputOptionAndOutputFailures) {
    // two triangles 1-2-3 and 4-5-6 joined by 3 - 4; S = {1, 2}
    write_file(dir + "/g.graph", TWO_TRIANGLES);
    write_file(dir + "/g.part", "0\n0\n1\n1\n1\n1\n");
    // This text is no partition at all, so any write to the file by one of the failing calls would
    // show.
    write_file(dir + "/out.part", "old\n");
    // Wrong use of the option gives status 255 and a message on standard error, while an output
    // that cannot be opened gives status 1 and a message on standard output.
    struct Call {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err; // the start of standard error
    } calls[] = {
        {{"g.graph", "g.part", "--output"},
         255,
         "",
         "conductance-polish: --output needs a file: --output=FILE\nusage: conductance-polish"},
        {{"g.graph", "g.part", "--output="}, 255, "", "conductance-polish: --output needs a file"},
        {{"--output=a", "g.graph", "g.part", "--output=b"},
         255,
         "",
         "conductance-polish: --output given twice"},
        {{"g.graph", "g.part", "--output=absent/out.part"},
         1,
         "Open failed for output absent/out.part\n",
         ""},
        {{"g.graph", "g.part", "--output=."}, 1, "Open failed for output .\n", ""},
    };
    for (const Call &c : calls) {
        SCOPED_TRACE(c.args.back());
        RunResult r = run("conductance-polish", c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        // Only the start is compared, and an empty c.err matches whatever standard error holds.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(read_file(dir + "/out.part"), "old\n");
    }
    // a full disk: the old file stays and the status is 1
    RunResult full = run("conductance-polish", {"g.graph", "g.part", "--output=/dev/full"});
    // On Linux /dev/full can be opened but refuses each write for lack of space, so this run gets
    // past the open that failed in the calls above.
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.out, "Write failed for output /dev/full\n");
    // cut 2 / vol(S) 4 = 0.5; no subset of S does better, but {4, 5, 6} of VS has 1 / 7 < 2 / 10:
    // vertex 3 joins S, and the file is replaced whole
    RunResult good = run("conductance-polish", {"g.graph", "g.part", "--output=out.part"});
    EXPECT_EQ(good.status, 0) << good.err;
    // 1 / 7 is 0.14285714285..., and the expected text cuts it after ten decimals; rounding would
    // end in 29.
    EXPECT_EQ(good.out, "conductance_before 0.5000000000\nconductance_after 0.1428571428\n"
                        "steps 1\n");
    EXPECT_EQ(read_file(dir + "/out.part"), "0\n0\n0\n1\n1\n1\n");
}

TEST_F(PolishTool, HelpAndVersionExitZero) {
    // Help that was asked for goes to standard output with status 0, unlike the usage text after a
    // wrong call. Only its first line is fixed here.
    RunResult help = run("conductance-polish", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("usage: conductance-polish GRAPH PART [--output=FILE]\n", 0), 0u);
    RunResult version = run("conductance-polish", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("conductance-polish ") + PROJECT_VERSION + "\n");
}

} // namespace

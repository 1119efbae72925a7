// The kelvane binary in a scratch working directory: every output line, the files, the errors.
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The two triangles by default: best conductance 1/7.
std::string workdir_with_graph(const std::string &graph = TWO_TRIANGLES) {
    // The tests rely on this directory already holding instances/ds/g.graph and statistics/ds. It
    // has no partitions directory, so a test that wants a partition file creates one first.
    return make_workdir(graph);
}

// The nine positional values in the order of the usage text: instanceName, dataSet, runTime,
// nbRepeat, alfa, D, T, L0, P0. Tests that overwrite one by index depend on this order; L0 is
// index 7.
std::vector<std::string> args(const std::string &run_time, const std::string &repeat) {
    return {"g.graph", "ds", run_time, repeat, "10", "100", "5", "0.2", "0.8"};
}

// Ten decimals, cut off rather than rounded: 1/7 = 0.14285714285... is printed as 0.1428571428,
// not ...429. A conductance is at most 1, so the leading digit is 0 or 1.
const std::string sol = "[01]\\.[0-9]{10}";
// Fits only two runs of one second on the two triangles, whose density is 2*7/(6*5) = 0.466667. It
// is built from sol, which must stay defined above it because globals of one file are initialized
// in order.
const std::string summary = "g\\.graph, 6, 7, 0\\.466667, 1\\(s\\)\\*2\\(times\\), " + sol + ", " +
                            sol + ", " + sol +
                            ", [0-9]+\\.[0-9]{6}\\(s\\), [12]/2, [0-9]\\.[0-9]{6}";

TEST(KelvaneBinary, CompleteExperimentWritesEveryReport) {
    std::string dir = workdir_with_graph();
    // The program writes a partition only when this directory exists, and it does not create it
    // itself.
    fs::create_directories(dir + "/partitions/ds");
    RunResult r = run_program(program_path("kelvane"), args("1", "2"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = split_lines(r.out);
    expect_lines_match(out, 0,
                       {"finish reading", "nbNodes=6, nbEdges=7, graphDensity=0\\.466667", ""});
    // per run: the construction lines, an empty line, "finish initializing", the start's value
    size_t k = 3;
    // The number of construction lines varies from run to run, so k walks through the output
    // instead of using fixed positions.
    for (int run = 0; run < 2; run++) {
        int constructions = 0;
        // The size test comes first, so that output that ends early stops the loop instead of
        // being read past its end. One digit is enough for the index, since at most ten
        // constructions (0 to 9) are accepted.
        while (k < out.size() &&
               std::regex_match(out[k], std::regex("[0-9] - initial_best = " + sol))) {
            // The numbering starts again at 0 in each run.
            EXPECT_EQ(out[k][0], '0' + constructions);
            constructions++;
            k++;
        }
        EXPECT_GE(constructions, 1);
        EXPECT_LE(constructions, 10);
        expect_lines_match(out, k, {"", "finish initializing", "localBestSol = " + sol, ""});
        k += 4;
    }
    // Each triangle has volume 7 and one edge joins them, so the best value is 1/min(7, 7). Both
    // runs must reach it: best, average and worst are then equal and the deviation is zero.
    expect_lines_match(out, k,
                       {"Instance: g\\.graph, nodes: 6, edges: 7, graph density: 0\\.466667",
                        "The best sol: 0\\.1428571428", "The average sol: 0\\.1428571428",
                        "The worst sol: 0\\.1428571428", "The hit time: [0-9]+\\.[0-9]{6}",
                        "The success rate: 2/2", "The standard deviation: 0\\.000000"});
    // Nothing may follow the seven closing lines.
    EXPECT_EQ(out.size(), k + 7);

    // Two header lines, one line per run, a separator and the summary: 6 lines for two runs, 5 for
    // one, which is the count expected after the later single-run experiments.
    std::vector<std::string> stats =
        split_lines(read_file(dir + "/statistics/ds/g.graph.statistic"));
    // The parentheses matter: with braces this would be a string of the two characters 57 and '-'.
    const std::string separator(57, '-');
    expect_lines_match(stats, 0,
                       {"maximum run time=1\\(s\\), number of repeat=2", separator,
                        "0\\.1428571428, [0-9]+\\.[0-9]{6},  {5}0",
                        "0\\.1428571428, [0-9]+\\.[0-9]{6},  {5}1", separator, summary});
    EXPECT_EQ(stats.size(), 6u);
    // Despite its extension the file is plain text, one summary line per experiment.
    std::vector<std::string> result = split_lines(read_file(dir + "/finalResult.xlsx"));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], stats[5]);

    // the best bipartition: one triangle on each side
    expect_triangles_apart(dir + "/partitions/ds/g.graph.part");

    // a second experiment appends one line and rewrites the statistics file
    r = run_program(program_path("kelvane"), args("0", "1"), dir);
    ASSERT_EQ(r.status, 0);
    result = split_lines(read_file(dir + "/finalResult.xlsx"));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(split_lines(read_file(dir + "/statistics/ds/g.graph.statistic")).size(), 5u);
}

TEST(KelvaneBinary, WithoutPartitionsDirectoryNothingMoreIsWritten) {
    std::string dir = workdir_with_graph();
    RunResult r = run_program(program_path("kelvane"), args("0", "1"), dir);
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(fs::exists(dir + "/partitions"));
}

// Describes the binary to the shared checks. The lambda lets them choose run time and repeat count
// while the other seven arguments stay as in args.
const ProgramUnderTest kelvane = {
    "kelvane",
    [](const std::string &run_time, const std::string &repeat) { return args(run_time, repeat); },
    nullptr, 11};

TEST(KelvaneBinary, FailuresGiveTheirMessageAndStatus) {
    // The count message goes to stderr while the usage text goes to stdout. The count leaves out
    // the program name.
    const auto count_line = [](const std::string &given) {
        return "kelvane: " + given +
               " arguments given, 9 expected (or 1, a graph file: kelvane GRAPH [options]); run "
               "'kelvane --help'\n";
    };
    const std::string usage =
        "\n### Input the following parameters ###\n"
        "<instanceName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>\n";
    expect_rejections(
        kelvane,
        {
            {"eight arguments",
             {"g.graph", "ds", "1", "1", "10", "100", "5", "0.2"},
             {},
             255,
             usage,
             count_line("8")},
            {"ten arguments",
             {"g.graph", "ds", "1", "1", "10", "100", "5", "0.2", "0.8", "x"},
             {},
             255,
             usage,
             count_line("10")},
            {"nbRepeat 0",
             {"g.graph", "ds", "1", "0", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             "",
             match_regex("Invalid nbRepeat: 0 is below 1\n")},
            {"nbRepeat not a number",
             {"g.graph", "ds", "1", "x", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             "",
             match_regex("Invalid nbRepeat: 'x' is not an integer\n")},
            {"runTime with a tail",
             {"g.graph", "ds", "3x", "1", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             "",
             match_regex("Invalid runTime: '3x' is not an integer\n")},
            {"L0 not a number",
             {"g.graph", "ds", "1", "1", "10", "100", "5", "abc", "0.8"},
             {},
             255,
             "",
             match_regex("Invalid L0: 'abc' is not a number\n")},
            {"negative L0",
             {"g.graph", "ds", "1", "1", "10", "100", "5", "-0.1", "0.8"},
             {},
             255,
             "",
             match_regex("Invalid L0: -0.1 is below 0\n")},
            {"missing data set directory",
             {"g.graph", "nods", "0", "1", "10", "100", "5", "0.2", "0.8"},
             {},
             1,
             "Open failed for output ./statistics/nods/g.graph.statistic\n",
             ""},
            {"missing instance",
             {"h.graph", "ds", "0", "1", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             "",
             match_regex("Error in read_graph\\(\\)-1\n\\./instances/ds/h\\.graph: No such file or "
                         "directory\n")},
            {"invalid graph",
             args("0", "1"),
             {{WORKDIR_INSTANCE, "3 2\n2 3\n1\n\n"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:2: vertex 1 lists 3, but vertex 3 does not "
                         "list 1\n")},
            // ids beyond the integer type are rejected like any id outside 1..n (as in mollan)
            {"id beyond 64 bits",
             args("0", "1"),
             {{WORKDIR_INSTANCE, "2 1\n2 99999999999999999999\n1\n"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:2: neighbour id 99999999999999999999 "
                         "outside 1\\.\\.2\n")},
            {"id beyond 32 bits",
             args("0", "1"),
             {{WORKDIR_INSTANCE, "2 1\n2\n2147483648\n"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:3: neighbour id 2147483648 outside "
                         "1\\.\\.2\n")},
            {"lines end in CR only",
             args("0", "1"),
             {{WORKDIR_INSTANCE, "2 1\r2\r1\r"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:1: lines end in CR only .*\n")},
        });
}

TEST(KelvaneBinary, ClaimsBeyondTheMemoryBudgetAreRejectedBeforeTheFirstRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    const long long limit_kb = 1 << 20; // 1 GiB
    std::vector<std::string> ok = args("0", "1");
    // The same limit with ordinary arguments must succeed, which shows that the rejections below
    // come from the claimed sizes and not from the limit alone.
    RunResult r = run_program_limited(program_path("kelvane"), ok, workdir_with_graph(), limit_kb);
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> huge = ok;
    huge[7] = "1e8";
    // Both claims exceed the limit of 1073741824 bytes: 6 * 1e8 * 12 = 7.2e9 and 2e7 * 136 =
    // 2.72e9. An L0 above 1 alone only draws a warning; the size of its samples is what ends the
    // program. The bytes left depend on the process, so the patterns accept any number there.
    expect_rejections(
        kelvane,
        {
            {"6 x 1e8 sampled vertices of 12 bytes: more than the limit",
             huge,
             {},
             255,
             "",
             match_regex("Warning: L0 = 1e8 is outside its range \\(0 to 1\\); the experiment "
                         "runs with it\n"
                         "Invalid L0: 1e\\+08 gives a perturbation strength of 600000000 "
                         "vertices on 6 vertices; its samples need 7200000000 bytes, more than the "
                         "[0-9]+ bytes of memory left\n"),
             limit_kb},
            {"a tiny file claiming 2 x 10^7 vertices of 136 bytes each",
             ok,
             {{WORKDIR_INSTANCE, "20000000 1\n2\n1\n"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:1: vertex count 20000000 is too large to "
                         "allocate \\(136 bytes per vertex, [0-9]+ bytes of memory "
                         "available\\)\n"),
             limit_kb},
        });
}

TEST(KelvaneBinary, OutputFileFailuresEndWithStatusOne) {
    // a result file that cannot be opened ends the experiment before the graph is read
    std::string dir = workdir_with_graph();
    // A directory in the file's place makes opening fail even for root, which permission bits
    // would not.
    fs::create_directories(dir + "/finalResult.xlsx");
    RunResult r = run_program(program_path("kelvane"), args("0", "1"), dir);
    EXPECT_EQ(r.status, 1);
    // Comparing the whole output also shows that no "finish reading" line was printed.
    EXPECT_EQ(r.out, "Open failed for output ./finalResult.xlsx\n");
    EXPECT_FALSE(fs::exists(dir + "/statistics/ds/g.graph.statistic"));
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());

    // a full disk under either file is a failure, not a success; a device is written in place
    dir = workdir_with_graph();
    // /dev/full can be opened but every write to it fails with "no space left", so this reaches
    // the write error instead of the open error.
    ASSERT_EQ(symlink("/dev/full", (dir + "/finalResult.xlsx").c_str()), 0);
    r = run_program(program_path("kelvane"), args("0", "1"), dir);
    EXPECT_EQ(r.status, 1);
    // The runs have already printed their lines by now, so the message is searched for within the
    // output.
    EXPECT_NE(r.out.find("Write failed for output ./finalResult.xlsx\n"), std::string::npos);

    dir = workdir_with_graph();
    ASSERT_EQ(symlink("/dev/full", (dir + "/statistics/ds/g.graph.statistic").c_str()), 0);
    r = run_program(program_path("kelvane"), args("0", "1"), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Write failed for output ./statistics/ds/g.graph.statistic\n"),
              std::string::npos);
    EXPECT_TRUE(fs::is_symlink(dir + "/statistics/ds/g.graph.statistic"));
    // The result line is written after the statistics, so a failure there leaves no result file.
    EXPECT_FALSE(fs::exists(dir + "/finalResult.xlsx"));

    // a statistics path that is a directory is refused before the graph is read
    dir = workdir_with_graph();
    fs::create_directories(dir + "/statistics/ds/g.graph.statistic");
    r = run_program(program_path("kelvane"), args("0", "1"), dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Open failed for output ./statistics/ds/g.graph.statistic\n");

    // a partition that cannot be written leaves no result line; seeded, since for some seeds
    // the single construction of a 0-second run moves no vertex and there is no partition to
    // write
    dir = workdir_with_graph();
    // This also creates partitions/ds, which turns partition writing on, while the directory at
    // the file's own path makes it fail.
    fs::create_directories(dir + "/partitions/ds/g.graph.part");
    std::vector<std::string> seeded = args("0", "1");
    // An option may follow the nine positional values without being counted among them.
    seeded.push_back("--seed=1");
    r = run_program(program_path("kelvane"), seeded, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Open failed for output ./partitions/ds/g.graph.part\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/finalResult.xlsx"));
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
}

TEST(KelvaneBinary, ASymbolicLinkStaysAndItsTargetIsReplaced) {
    std::string dir = workdir_with_graph();
    write_file(dir + "/kept/old.statistic", "old\n");
    // A relative target is resolved from the directory of the link, so two steps up from
    // statistics/ds lead back to the working directory.
    ASSERT_EQ(
        symlink("../../kept/old.statistic", (dir + "/statistics/ds/g.graph.statistic").c_str()), 0);
    RunResult r = run_program(program_path("kelvane"), args("0", "1"), dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::is_symlink(dir + "/statistics/ds/g.graph.statistic"));
    // Five lines in place of the single old one show that the new report went through the link to
    // its target.
    EXPECT_EQ(split_lines(read_file(dir + "/kept/old.statistic")).size(), 5u);
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
}

TEST(KelvaneBinary, AShortWriteOfTheResultLineLeavesNoPartOfIt) {
    // This test and the three after it pass the kelvane description to shared checks, so a change
    // to its argument builder affects them all.
    check_short_result_write(kelvane);
}

TEST(KelvaneBinary, ARejectedInputKeepsTheOldOutputs) {
    check_rejected_input_keeps_outputs(kelvane);
}

TEST(KelvaneBinary, SigtermMidRunKeepsTheOldOutputs) {
    check_signal_keeps_outputs(kelvane);
}

TEST(KelvaneBinary, ConcurrentExperimentsLeaveWholeFiles) {
    check_concurrent_experiments(kelvane);
}

} // namespace

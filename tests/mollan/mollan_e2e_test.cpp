// The mollan binary in a scratch working directory: every output line, the files, the errors.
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

// The default graph has the known best value 1/7, which lets the reports be compared with fixed
// text; a test that needs other input passes its own graph and file name.
std::string workdir_with_graph(const std::string &graph = TWO_TRIANGLES,
                               const std::string &name = "g.graph") {
    return make_workdir(graph, name);
}

// Ten decimals match an objective held as an integer scaled by 10^10: 1428571428 prints as
// 0.1428571428.
const std::string sol = "[01]\\.[0-9]{10}";
const std::string seconds = "[0-9]+\\.[0-9]{6}";
const std::string separator(57, '-');

// The thirteen fields of a summary line, for any instance, run time and repeat count.
const std::string summary_fields =
    "[^,]+, [0-9]+, [0-9]+, [0-9]+\\.[0-9]{6}, -?[0-9]+\\(s\\)\\*[0-9]+"
    "\\(times\\), " +
    sol + ", " + sol + ", " + sol + ", " + seconds + "\\(s\\), [0-9]+/[0-9]+, [0-9]+\\.[0-9]{6}";

// The population already contains the optimum when initialisation ends, so a run time of 0 still
// gives exact values for best, average and worst, a success rate of 2/2 and a deviation of 0.
// Times vary between runs and are matched by pattern.
TEST(MollanBinary, CompleteExperimentWritesEveryReport) {
    std::string dir = workdir_with_graph();
    fs::create_directories(dir + "/partitions/ds");
    RunResult r = run_program(program_path("mollan"), {"g.graph", "ds", "0", "2"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = split_lines(r.out);
    // The density is 2 * 7 / (6 * 5) = 0.466667.
    expect_lines_match(
        out, 0,
        {"finish reading", "nbNodes=6, nbEdges=7, graphDensity=0\\.466667", "",
         // per run: the population's best after generation, then an empty line
         "finish initializing", "globalBestSol=0\\.1428571428, globalTime=" + seconds, "",
         "finish initializing", "globalBestSol=0\\.1428571428, globalTime=" + seconds, "",
         "Instance: g\\.graph, nodes: 6, edges: 7, graph density: 0\\.466667",
         "The best sol: 0\\.1428571428", "The average sol: 0\\.1428571428",
         "The worst sol: 0\\.1428571428", "The hit time: " + seconds, "The success rate: 2/2",
         "The standard deviation: 0\\.000000"});
    // Three lines about the graph, three for each of the two runs and seven of summary make 16;
    // the count catches anything printed after the last expected line.
    EXPECT_EQ(out.size(), 16u);

    std::vector<std::string> stats =
        split_lines(read_file(dir + "/statistics/ds/g.graph.statistic"));
    expect_lines_match(stats, 0,
                       {"maximum run time=0\\(s\\), number of repeat=2", separator,
                        "0\\.1428571428, " + seconds + ",  {5}0",
                        "0\\.1428571428, " + seconds + ",  {5}1", separator,
                        "g\\.graph, 6, 7, 0\\.466667, 0\\(s\\)\\*2\\(times\\), 0\\.1428571428, "
                        "0\\.1428571428, 0\\.1428571428, " +
                            seconds + "\\(s\\), 2/2, 0\\.000000"});
    // Four fixed lines (header, two separators, summary) plus one per run, so the summary is at
    // index 5 after two runs and at index 4 after one.
    EXPECT_EQ(stats.size(), 6u);
    std::vector<std::string> result = split_lines(read_file(dir + "/finalResult.xlsx"));
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0], stats[5]);

    // the best bipartition: one triangle on each side
    expect_triangles_apart(dir + "/partitions/ds/g.graph.part");

    // a kelvane experiment in the same directory appends a line of the same thirteen fields
    r = run_program(program_path("kelvane"),
                    {"g.graph", "ds", "0", "1", "10", "100", "5", "0.2", "0.8"}, dir);
    ASSERT_EQ(r.status, 0);
    r = run_program(program_path("mollan"), {"g.graph", "ds", "0", "1"}, dir);
    ASSERT_EQ(r.status, 0);
    result = split_lines(read_file(dir + "/finalResult.xlsx"));
    ASSERT_EQ(result.size(), 3u);
    // The match covers the whole line, so an added or dropped field fails. The thirteen fields
    // fill eleven comma-separated columns, because run time and repeat count share one, as do hits
    // and runs.
    for (const std::string &line : result) {
        EXPECT_TRUE(std::regex_match(line, std::regex(summary_fields))) << line;
    }
    // The statistic file is replaced while the result file grows: after the last experiment, with
    // one repeat, it has 4 + 1 lines and nothing of the earlier two-run report.
    EXPECT_EQ(split_lines(read_file(dir + "/statistics/ds/g.graph.statistic")).size(), 5u);
}

TEST(MollanBinary, OutputFileFailuresEndWithStatusOne) {
    // a result file that cannot be opened ends the experiment before the graph is read
    std::string dir = workdir_with_graph();
    // A directory under the result file's name makes opening it for writing fail whatever the
    // user's permissions, so the case also holds when the tests run as root.
    fs::create_directories(dir + "/finalResult.xlsx");
    RunResult r = run_program(program_path("mollan"), {"g.graph", "ds", "0", "1"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Open failed for output ./finalResult.xlsx\n");
    EXPECT_FALSE(fs::exists(dir + "/statistics/ds/g.graph.statistic"));
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());

    // a full disk under the result file is a failure, not a success
    dir = workdir_with_graph();
    // Opening /dev/full succeeds and writing to it fails with "no space left", so this reaches the
    // write error and not the open error above. The link puts the device under the name the
    // program opens.
    ASSERT_EQ(symlink("/dev/full", (dir + "/finalResult.xlsx").c_str()), 0);
    r = run_program(program_path("mollan"), {"g.graph", "ds", "0", "1"}, dir);
    EXPECT_EQ(r.status, 1);
    // Searched for within the output, not compared with all of it, because here the experiment has
    // run and printed its reports before the write fails.
    EXPECT_NE(r.out.find("Write failed for output ./finalResult.xlsx\n"), std::string::npos);
}

// Handed to the shared checks below, which supply the run time and repeat count; the lambda puts
// them in mollan's argument order, so a change to the command line has to be made here too.
const ProgramUnderTest mollan = {
    "mollan",
    [](const std::string &run_time, const std::string &repeat) {
        return std::vector<std::string>{"g.graph", "ds", run_time, repeat};
    },
    nullptr, 11};

TEST(MollanBinary, FailuresGiveTheirMessageAndStatus) {
    const std::string usage = "\n### Input the following parameters ###\n"
                              "<instanceName> <dataSet> <runTime> <nbRepeat>\n";
    const auto count_line = [](const std::string &given) {
        return "mollan: " + given +
               " arguments given, 4 expected (or 1, a graph file: mollan GRAPH [options]); run "
               "'mollan --help'\n";
    };
    // A row gives the case name, the arguments, the files to replace, the exit status, then the
    // expected standard output and standard error. Bad arguments and bad graphs end with 255 and
    // explain themselves on standard error; an output that cannot be opened ends with 1 and
    // reports on standard output.
    expect_rejections(
        mollan,
        {
            {"three arguments", {"g.graph", "ds", "0"}, {}, 255, usage, count_line("3")},
            {"five arguments", {"g.graph", "ds", "0", "1", "x"}, {}, 255, usage, count_line("5")},
            {"the nine arguments of kelvane",
             {"g.graph", "ds", "0", "1", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             usage,
             count_line("9")},
            {"nbRepeat 0",
             {"g.graph", "ds", "0", "0"},
             {},
             255,
             "",
             match_regex("Invalid nbRepeat: 0 is below 1\n")},
            {"nbRepeat not a number",
             {"g.graph", "ds", "0", "x"},
             {},
             255,
             "",
             match_regex("Invalid nbRepeat: 'x' is not an integer\n")},
            {"runTime with a tail",
             {"g.graph", "ds", "3x", "1"},
             {},
             255,
             "",
             match_regex("Invalid runTime: '3x' is not an integer\n")},
            {"missing data set directory",
             {"g.graph", "nods", "0", "1"},
             {},
             1,
             "Open failed for output ./statistics/nods/g.graph.statistic\n",
             ""},
            {"missing instance",
             {"h.graph", "ds", "0", "1"},
             {},
             255,
             "",
             match_regex("Error in reading file1\n\\./instances/ds/h\\.graph: No such file "
                         "or directory\n")},
            {"invalid graph",
             {"g.graph", "ds", "0", "1"},
             {{WORKDIR_INSTANCE, "3 2\n2 3\n1\n\n"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:2: vertex 1 lists 3, but vertex 3 "
                         "does not list 1\n")},
            // ids beyond the integer type: the verdict of kelvane and morsund, not a
            // dropped id
            {"id beyond 32 bits",
             {"g.graph", "ds", "0", "1"},
             {{WORKDIR_INSTANCE, "2 1\n2\n2147483648\n"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:3: neighbour id 2147483648 outside "
                         "1\\.\\.2\n")},
            {"id beyond 64 bits",
             {"g.graph", "ds", "0", "1"},
             {{WORKDIR_INSTANCE, "2 1\n2 99999999999999999999\n1\n"}},
             255,
             "",
             match_regex("\\./instances/ds/g\\.graph:2: neighbour id 99999999999999999999 "
                         "outside 1\\.\\.2\n")},
        });
}

TEST(MollanBinary, AShortWriteOfTheResultLineLeavesNoPartOfIt) {
    check_short_result_write(mollan);
}

TEST(MollanBinary, ARejectedInputKeepsTheOldOutputs) {
    check_rejected_input_keeps_outputs(mollan);
}

TEST(MollanBinary, SigtermMidRunKeepsTheOldOutputs) {
    check_signal_keeps_outputs(mollan);
}

TEST(MollanBinary, ConcurrentExperimentsLeaveWholeFiles) {
    check_concurrent_experiments(mollan);
}

TEST(MollanBinary, ShortRunOnABenchmarkGraphIsNoWorseThanItsPopulation) {
    const std::string instance = shared_instance("add20.graph");
    if (instance.empty()) {
        GTEST_SKIP() << "../shared/instances/add20.graph is absent";
    }
    std::string dir = workdir_with_graph(read_file(instance), "add20.graph");
    RunResult r = run_program(program_path("mollan"), {"add20.graph", "ds", "1", "1"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(r.out, m, std::regex("globalBestSol=(" + sol + "), globalTime=")));
    // Converted at once, because the next search overwrites m. The first globalBestSol line is
    // printed after initialisation, so this is the value the search starts from.
    const double population_best = std::stod(m[1]);
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("The best sol: (" + sol + ")\n")));
    const double run_best = std::stod(m[1]);
    EXPECT_LE(run_best, population_best);
    EXPECT_GT(run_best, 0.0);
    EXPECT_LT(run_best, 0.2);
    std::vector<std::string> stats =
        split_lines(read_file(dir + "/statistics/ds/add20.graph.statistic"));
    ASSERT_EQ(stats.size(), 5u);
    EXPECT_TRUE(std::regex_match(stats[4], std::regex(summary_fields)));
    // rfind with position 0 tests for a prefix; the fields after it depend on the run. The density
    // is 2 * 7462 / (2395 * 2394) = 0.002603.
    EXPECT_EQ(stats[4].rfind("add20.graph, 2395, 7462, 0.002603, 1(s)*1(times), ", 0), 0u)
        << stats[4];
}

} // namespace

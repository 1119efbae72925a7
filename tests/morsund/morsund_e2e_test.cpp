// The morsund binary in a scratch working directory: every output line, the files, the
// improvement figure, the errors, and a run seeded by a real gpmetis partition.
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

#include "common/defs.h"

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// With a null partition the directory metis/ds exists but holds no g.part. The partitions
// directory is not made here; tests that expect a kept partition create it themselves.
std::string workdir(const std::string &graph, const char *partition) {
    std::string dir = make_workdir(graph);
    fs::create_directories(dir + "/metis/ds");
    if (partition != nullptr) {
        write_file(dir + "/metis/ds/g.part", partition);
    }
    return dir;
}

// The order is that of the usage text: instanceName, metisName, dataSet, runTime, nbRepeat, alfa,
// D, T, L0, P0. Tests that change one argument rely on these positions, for example index 8 for
// L0.
std::vector<std::string> args(const std::string &run_time,
                              const std::string &repeat,
                              const std::string &metis_name = "g.part") {
    return {"g.graph", metis_name, "ds", run_time, repeat, "10", "100", "5", "0.2", "0.8"};
}

// The fifteen values of a summary line (the success rate with one slash or two), or none when
// the line has another form.
std::vector<std::string> summary_values(const std::string &line) {
    // The pattern is compiled once and shared by later calls. Its groups fix the indices that the
    // tests use: 6 is the METIS value, 7 the best value and 14 the improvement.
    static const std::regex form("([^,]+), ([0-9]+), ([0-9]+), ([0-9]+\\.[0-9]{6}), "
                                 "(-?[0-9]+)\\(s\\)\\*([0-9]+)\\(times\\), ([01]\\.[0-9]{10}), "
                                 "([01]\\.[0-9]{10}), ([01]\\.[0-9]{10}), ([01]\\.[0-9]{10}), "
                                 "([0-9]+\\.[0-9]{6})\\(s\\), ([0-9]+)//?([0-9]+), "
                                 "([0-9]+\\.[0-9]{6}), (-?[0-9]+\\.[0-9]{6})");
    std::smatch match;
    std::vector<std::string> values;
    if (std::regex_match(line, match, form)) {
        // Group 0 of a match is the whole line, so the values start at 1.
        for (size_t k = 1; k < match.size(); k++) {
            values.push_back(match[k]);
        }
    }
    return values;
}

const std::string separator(57, '-');
// Times are measured and differ from run to run, so only their form with six decimals is checked.
const std::string time_re = "[0-9]+\\.[0-9]{6}";

TEST(MorsundBinary, CompleteExperimentWritesEveryReport) {
    std::string dir = workdir(TWO_TRIANGLES, "0\n0\n1\n1\n1\n1\n");
    // The best bipartition is kept under partitions/ds, which workdir leaves out and which this
    // test reads back below.
    fs::create_directories(dir + "/partitions/ds");
    RunResult r = run_program(program_path("morsund"), args("1", "2"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = split_lines(r.out);
    // The expected lines are regular expressions, hence the escaped dots. The start {1,2} cuts 2
    // edges at a volume of 4, which is 0.5; one triangle on each side cuts 1 edge at a volume of
    // 7, which is 0.1428571428. The improvement is (0.5 - 0.142857) / 0.5 = 0.714286, and the
    // density 2 * 7 / (6 * 5) = 0.466667.
    expect_lines_match(
        out, 0,
        {"finish reading", "nbNodes=6, nbEdges=7, graphDensity=0\\.466667", "",
         // per run, no construction lines and no empty line before "finish initializing"
         "finish initializing", "localBestSol = 0\\.5000000000", "", "finish initializing",
         "localBestSol = 0\\.5000000000", "",
         "Instance: g\\.graph, nodes: 6, edges: 7, graph density: 0\\.466667",
         "The metis sol: 0\\.5000000000", "The best sol: 0\\.1428571428",
         "The average sol: 0\\.1428571428", "The worst sol: 0\\.1428571428",
         "The hit time: " + time_re, "The success rate: 2/2", "The standard deviation: 0\\.000000",
         "The improved: 0\\.714286"});
    // The size check rules out further lines after the matched ones.
    EXPECT_EQ(out.size(), 18u);

    std::vector<std::string> stats =
        split_lines(read_file(dir + "/statistics/ds/g.graph.statistic"));
    const std::string summary =
        "g\\.graph, 6, 7, 0\\.466667, 1\\(s\\)\\*2\\(times\\), 0\\.5000000000, "
        "0\\.1428571428, 0\\.1428571428, 0\\.1428571428, " +
        time_re + "\\(s\\), 2/2, 0\\.000000, 0\\.714286";
    // The two middle lines hold one run each: its best value, its time and its index, counted from
    // 0 and padded with spaces.
    expect_lines_match(stats, 0,
                       {"maximum run time=1\\(s\\), number of repeat=2", separator,
                        "0\\.1428571428, " + time_re + ",  {5}0",
                        "0\\.1428571428, " + time_re + ",  {5}1", separator, summary});
    EXPECT_EQ(stats.size(), 6u);
    EXPECT_EQ(summary_values(stats[5]).size(), 15u);

    // the result file's line differs only in the two slashes of the success rate
    std::vector<std::string> result = split_lines(read_file(dir + "/finalResult.xlsx"));
    ASSERT_EQ(result.size(), 1u);
    // The expected line is built from the statistics file and not from a pattern, so the measured
    // hit time must agree in both files as well. The 7 replaced characters are ", 2/2, " with both
    // commas and blanks.
    std::string expected = stats[5];
    expected.replace(expected.find(", 2/2, "), 7, ", 2//2, ");
    EXPECT_EQ(result[0], expected);

    // the best bipartition, one triangle on each side, seeds the next experiment
    std::string part = read_file(dir + "/partitions/ds/g.graph.part");
    // Which triangle becomes side 0 depends on the search, so both labellings are accepted.
    EXPECT_TRUE(part == "0\n0\n0\n1\n1\n1\n" || part == "1\n1\n1\n0\n0\n0\n") << part;
    fs::copy_file(dir + "/partitions/ds/g.graph.part", dir + "/metis/ds/best.part");
    // With a run time of 0 the search stays at its start, so the kept partition must show up
    // unchanged as both the METIS value and the best value, with an improvement of 0.
    r = run_program(program_path("morsund"), args("0", "1", "best.part"), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("The metis sol: 0.1428571428\nThe best sol: 0.1428571428\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("The improved: 0.000000\n"), std::string::npos);
    // The result file grows by one line per experiment and now has two. The statistics file is
    // replaced: with a single run it has a heading, two separators, one run line and the summary,
    // which makes 5 lines and not 6.
    EXPECT_EQ(split_lines(read_file(dir + "/finalResult.xlsx")).size(), 2u);
    EXPECT_EQ(split_lines(read_file(dir + "/statistics/ds/g.graph.statistic")).size(), 5u);
}

TEST(MorsundBinary, ImprovementOverThePartition) {
    // The improvement is (metis - best) / metis. From 0.5 down to 1/7 it is 0.714286, from 0.5
    // down to 0 it is exactly 1, and for 0 / 0 the program has to print 0.000000 and not a NaN.
    struct Case {
        const char *name;
        const char *graph;
        const char *partition;
        const char *run_time;
        std::string metis; // the two values as printed
        std::string best;
        std::string improved;
    } cases[] = {
        {"the partition is already the best", TWO_TRIANGLES, "0\n0\n0\n1\n1\n1\n", "0",
         "0.1428571428", "0.1428571428", "0.000000"},
        {"a fraction", TWO_TRIANGLES, "0\n0\n1\n1\n1\n1\n", "1", "0.5000000000", "0.1428571428",
         "0.714286"},
        {"down to objective 0", APART_TRIANGLES, "0\n0\n1\n1\n1\n1\n", "1", "0.5000000000",
         "0.0000000000", "1.000000"},
        {"a partition of objective 0 (0 / 0)", APART_TRIANGLES, "1\n1\n1\n0\n0\n0\n", "1",
         "0.0000000000", "0.0000000000", "0.000000"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = workdir(c.graph, c.partition);
        RunResult r = run_program(program_path("morsund"), args(c.run_time, "1"), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // The first value printed after initializing must be that of the given partition, before
        // any search has improved it.
        EXPECT_NE(r.out.find("localBestSol = " + c.metis + "\n"), std::string::npos);
        EXPECT_NE(r.out.find("The metis sol: " + c.metis + "\nThe best sol: " + c.best + "\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("The improved: " + c.improved + "\n"), std::string::npos) << r.out;
        std::vector<std::string> result = split_lines(read_file(dir + "/finalResult.xlsx"));
        ASSERT_EQ(result.size(), 1u);
        // A single run reaches its own best by definition, so the success rate is 1 of 1.
        EXPECT_NE(result[0].find(", 1//1, "), std::string::npos);
        std::vector<std::string> f = summary_values(result[0]);
        ASSERT_EQ(f.size(), 15u);
        // The result line has to carry the same three texts as the standard output, at the fixed
        // positions of summary_values.
        EXPECT_EQ(f[6], c.metis);
        EXPECT_EQ(f[7], c.best);
        EXPECT_EQ(f[14], c.improved);
    }
}

// The partition file of the working directory that expect_rejections makes, and its start.
constexpr char METIS_START[] = "metis/ds/g.part";

// This description lets the checks shared with other programs drive morsund. The first function
// builds a command line from a run time and a repeat count; the second puts the starting partition
// {1,2} against the rest into a directory, because morsund, unlike a program that needs only a
// graph, cannot start without it.
const ProgramUnderTest morsund = {
    "morsund",
    [](const std::string &run_time, const std::string &repeat) { return args(run_time, repeat); },
    [](const std::string &dir) { write_file(dir + "/" + METIS_START, "0\n0\n1\n1\n1\n1\n"); }, 13};

TEST(MorsundBinary, FailuresGiveTheirMessageAndStatus) {
    // Only the number of given arguments varies in this message, so the cases with nine and with
    // eleven arguments share it.
    const auto count_line = [](const std::string &given) {
        return "morsund: " + given +
               " arguments given, 10 expected (or 1, a graph file: morsund GRAPH --metis=PART "
               "[options]); run 'morsund --help'\n";
    };
    const std::string usage =
        "\n### Input the following parameters ###\n"
        "<instanceName> <metisName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>\n";
    // These lines appear once the graph has been read. Cases that fail on the partition therefore
    // expect them on standard output, while those that fail on the arguments or the graph expect
    // none.
    const std::string reader_lines =
        "finish reading\nnbNodes=6, nbEdges=7, graphDensity=0.466667\n\n";
    // Each case gives its name, the arguments, the files to change first, the exit status, and the
    // exact standard output and standard error. A file given as std::nullopt is absent for that
    // case. An output that cannot be opened ends with status 1, the other rejections with 255. In
    // the cases with one empty side the full side has volume 14, twice the 7 edges.
    expect_rejections(
        morsund,
        {
            {"nine arguments (kelvane's command line)",
             {"g.graph", "ds", "0", "1", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             usage,
             count_line("9")},
            {"eleven arguments",
             {"g.graph", "g.part", "ds", "0", "1", "10", "100", "5", "0.2", "0.8", "x"},
             {},
             255,
             usage,
             count_line("11")},
            {"nbRepeat 0",
             {"g.graph", "g.part", "ds", "0", "0", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             "",
             "Invalid nbRepeat: 0 is below 1\n"},
            {"P0 with a tail",
             {"g.graph", "g.part", "ds", "0", "1", "10", "100", "5", "0.2", "0.8s"},
             {},
             255,
             "",
             "Invalid P0: '0.8s' is not a number\n"},
            {"missing statistics directory",
             {"g.graph", "g.part", "nods", "0", "1", "10", "100", "5", "0.2", "0.8"},
             {},
             1,
             "Open failed for output ./statistics/nods/g.graph.statistic\n",
             ""},
            {"missing instance",
             {"h.graph", "g.part", "ds", "0", "1", "10", "100", "5", "0.2", "0.8"},
             {},
             255,
             "",
             "Error in read_graph()-1\n./instances/ds/h.graph: No such file or directory\n"},
            {"missing partition file",
             args("0", "1"),
             {{METIS_START, std::nullopt}},
             255,
             reader_lines,
             "Error in read_metis()-1\n./metis/ds/g.part: No such file or directory\n"},
            {"partition lines end in CR only",
             args("0", "1"),
             {{METIS_START, "0\r0\r1\r1\r1\r1\r"}},
             255,
             reader_lines,
             "./metis/ds/g.part:1: lines end in CR only (a carriage return is followed by more "
             "text "
             "on this line): convert the line ends to LF or CRLF\n"},
            {"partition one line short",
             args("0", "1"),
             {{METIS_START, "0\n0\n1\n1\n1\n"}},
             255,
             reader_lines,
             "./metis/ds/g.part:6: no line for vertex 6: the file has 5 lines for the 6 vertices "
             "of "
             "the graph\n"},
            {"partition with a third part",
             args("0", "1"),
             {{METIS_START, "0\n0\n2\n1\n1\n1\n"}},
             255,
             reader_lines,
             "./metis/ds/g.part:3: the line of vertex 3 does not begin with 0 or 1 (it begins with "
             "'2')\n"},
            {"partition one line too long",
             args("0", "1"),
             {{METIS_START, "0\n0\n1\n1\n1\n1\n0\n"}},
             255,
             reader_lines,
             "./metis/ds/g.part:7: more lines than the 6 vertices of the graph\n"},
            // the reader names the empty side; the seeded start ends the process as before
            {"every vertex in S",
             args("0", "1"),
             {{METIS_START, "0\n0\n0\n0\n0\n0\n"}},
             255,
             reader_lines + "volumeS=14, volumeVS=0\n",
             "./metis/ds/g.part: side VS (part 1) has volume 0: every vertex is on the other side\n"
             "Error sol in initialize()1\n"},
            {"every vertex in VS",
             args("0", "1"),
             {{METIS_START, "1\n1\n1\n1\n1\n1\n"}},
             255,
             reader_lines + "volumeS=0, volumeVS=14\n",
             "./metis/ds/g.part: side S (part 0) has volume 0: every vertex is on the other side\n"
             "Error sol in initialize()1\n"},
            // the graph reader's rules are kelvane's; the partition is not read after a rejection
            {"invalid graph, no partition",
             args("0", "1"),
             {{WORKDIR_INSTANCE, "3 2\n2 3\n1\n\n"}, {METIS_START, std::nullopt}},
             255,
             "",
             "./instances/ds/g.graph:2: vertex 1 lists 3, but vertex 3 does not list 1\n"},
            // and so is its verdict on ids beyond the integer type
            {"id beyond 64 bits",
             args("0", "1"),
             {{WORKDIR_INSTANCE, "2 1\n2 99999999999999999999\n1\n"}, {METIS_START, "0\n1\n"}},
             255,
             "",
             "./instances/ds/g.graph:2: neighbour id 99999999999999999999 outside 1..2\n"},
        });
}

TEST(MorsundBinary, AStrengthBeyondTheMemoryBudgetIsRejectedBeforeTheFirstRun) {
#if defined(__SANITIZE_ADDRESS__)
    // The macro is defined in builds with AddressSanitizer, whose shadow memory reserves a huge
    // address range at the start and would not fit under the limit.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    std::vector<std::string> arguments = args("0", "1");
    arguments[8] = "1e8"; // L0: 6 x 1e8 sampled vertices of 12 bytes each
    // The last value of the case is the limit in KiB: 1048576 KiB are 1 GiB, or 1073741824 bytes,
    // far below the 7200000000 bytes that the samples need. L0 outside its range alone gives only
    // a warning; it is the memory figure that ends the program. The bytes left vary, so the
    // message is matched by a pattern.
    expect_rejections(
        morsund, {{"L0 1e8 under 1 GiB",
                   arguments,
                   {{METIS_START, "0\n0\n0\n1\n1\n1\n"}},
                   255,
                   "",
                   match_regex("Warning: L0 = 1e8 is outside its range \\(0 to 1\\); the "
                               "experiment runs with it\n"
                               "Invalid L0: 1e\\+08 gives a perturbation strength of 600000000 "
                               "vertices on 6 vertices; its samples need 7200000000 bytes, "
                               "more than the [0-9]+ bytes of memory left\n"),
                   1048576}});
}

TEST(MorsundBinary, AShortWriteOfTheResultLineLeavesNoPartOfIt) {
    check_short_result_write(morsund);
}

TEST(MorsundBinary, ARejectedInputKeepsTheOldOutputs) {
    check_rejected_input_keeps_outputs(morsund);
}

TEST(MorsundBinary, SigtermMidRunKeepsTheOldOutputs) {
    check_signal_keeps_outputs(morsund);
}

TEST(MorsundBinary, ConcurrentExperimentsLeaveWholeFiles) {
    check_concurrent_experiments(morsund);
}

TEST(MorsundBinary, ABetterPartitionInPartitionsIsKept) {
    // Without time the search stays at the METIS start, {1,2} against the rest (objective 0.5).
    struct Case {
        const char *name;
        // A file in partitions/ds survives only if it is a valid two-way partition with a strictly
        // lower value than the 0.5 of this experiment. An equal one is replaced, as is a worse
        // one: vertex 1 alone cuts 2 edges at a volume of 2, which is 1.0. Files with a wrong line
        // count, another part number or trailing text do not count as partitions and are replaced
        // without a message.
        const char *existing; // nullptr: no file
        bool kept;
    } cases[] = {
        {"no file", nullptr, false},
        {"a better bipartition (1/7)", "1\n1\n1\n0\n0\n0\n", true},
        {"the same, without the last line break and with CRLF", "0\r\n0\r\n0\r\n1\r\n1\r\n1", true},
        {"an equal one (the complement of the start)", "1\n1\n0\n0\n0\n0\n", false},
        {"a worse one", "0\n1\n1\n1\n1\n1\n", false},
        {"every vertex on one side", "0\n0\n0\n0\n0\n0\n", false},
        {"one line short", "1\n1\n1\n0\n0\n", false},
        {"one line too many", "1\n1\n1\n0\n0\n0\n0\n", false},
        {"another part number", "1\n1\n2\n0\n0\n0\n", false},
        {"text after the part", "1 \n1\n1\n0\n0\n0\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = workdir(TWO_TRIANGLES, "0\n0\n1\n1\n1\n1\n");
        const std::string part = dir + "/partitions/ds/g.graph.part";
        if (c.existing != nullptr) {
            // workdir has not made partitions/ds, so write_file has to create it on the way; the
            // other branch makes the empty directory, since the program needs it to write to.
            write_file(part, c.existing);
        } else {
            fs::create_directories(dir + "/partitions/ds");
        }
        RunResult r = run_program(program_path("morsund"), args("0", "1"), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.kept) {
            // A kept file must stay as it was byte for byte, including its CRLF line ends and the
            // absent last line break.
            EXPECT_EQ(read_file(part), c.existing);
            EXPECT_EQ(r.err, "./partitions/ds/g.graph.part kept: its conductance 0.1428571428 is "
                             "below this experiment's best 0.5000000000\n");
        } else {
            // The written file has the sides of the start itself, because a search without time
            // does not move any vertex.
            EXPECT_EQ(read_file(part), "0\n0\n1\n1\n1\n1\n");
            EXPECT_EQ(r.err, "");
        }
        // The result line is written in either case; keeping the old partition does not turn the
        // experiment into a failure.
        EXPECT_EQ(split_lines(read_file(dir + "/finalResult.xlsx")).size(), 1u);
    }
}

// The process state letter of /proc/<pid>/stat ('S' while it sleeps, 'Z' once it ended), or 0.
char process_state(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself contain ") ", so the last occurrence
    // is taken. In "12 (morsund) S 1" it is found at 11, and the state letter is at 13.
    const size_t end = stat.rfind(") ");
    // The result 0 for an unreadable or short line equals neither 'S' nor 'Z', so a caller that
    // polls simply tries again.
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

TEST(MorsundBinary, TheKeptPartitionIsDecidedAgainstTheFileThereAtItsCommit) {
    // Another experiment replaces the kept partition while this one (objective 0.5) waits for
    // the partitions' directory: the file there at the commit decides, not the one at the start.
    struct Case {
        const char *name;
        const char *meanwhile; // what the other experiment writes
        bool kept;
    } cases[] = {
        {"a better one (1/7) survives", "1\n1\n1\n0\n0\n0\n", true},
        {"a worse one is replaced", "0\n1\n1\n1\n1\n1\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = workdir(TWO_TRIANGLES, "0\n0\n1\n1\n1\n1\n");
        const std::string part = dir + "/partitions/ds/g.graph.part";
        // This text is no valid partition and could never be kept. When the better file survives
        // below, the program must therefore have judged the file that was put there while it
        // waited.
        write_file(part, "an earlier partition\n");
        // The lock is taken on the directory itself, for which a read-only descriptor is enough.
        // It is advisory: it holds back only those who also ask for it, so the test can still
        // write and rename inside the directory.
        const int lock = open((dir + "/partitions/ds").c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        // The program has to run beside the test, which still holds the lock, so it is started
        // here and waited for only after the lock is released.
        const StartedProgram started = start_program(program_path("morsund"), args("0", "1"), dir);
        // the statistics file is committed just before the kept partition's directory is locked
        LoopBound bound{"the wait for the program to wait for the lock", 4000};
        const std::string statistic = dir + "/statistics/ds/g.graph.statistic";
        // Sleeping alone proves nothing, as the program may sleep earlier too. Together with the
        // statistics file, which is committed just before the lock is requested, it shows that the
        // program is waiting. The state 'Z' ends the loop when the program has ended early; it
        // remains visible until finish_program collects the process.
        while (!(fs::exists(statistic) && process_state(started.pid) == 'S') &&
               process_state(started.pid) != 'Z') {
            bound.count_pass();
            // With pauses of 5 ms, the 4000 passes allowed by the bound amount to about 20
            // seconds.
            usleep(5000);
        }
        EXPECT_EQ(read_file(part), "an earlier partition\n") << "replaced while the lock was held";
        // Writing under another name and renaming swaps the file in one step, so at no moment does
        // a half-written partition stand at the final path. Both names are in the same directory,
        // which keeps the rename within one file system.
        write_file(dir + "/partitions/ds/.other", c.meanwhile);
        fs::rename(dir + "/partitions/ds/.other", part);
        // The explicit unlock frees the lock at once. Closing alone would not do so if the started
        // program had inherited a copy of the descriptor, because a flock lock lasts until its
        // last copy is closed.
        flock(lock, LOCK_UN);
        close(lock);
        const RunResult r = finish_program(started);
        ASSERT_EQ(r.status, 0) << r.err;
        if (c.kept) {
            EXPECT_EQ(read_file(part), c.meanwhile);
            EXPECT_EQ(r.err, "./partitions/ds/g.graph.part kept: its conductance 0.1428571428 is "
                             "below this experiment's best 0.5000000000\n");
        } else {
            EXPECT_EQ(read_file(part), "0\n0\n1\n1\n1\n1\n");
            EXPECT_EQ(r.err, "");
        }
        // Neither outcome may leave a temporary file behind, including the one where the program's
        // own partition is not put in place.
        EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
    }
}

TEST(MorsundBinary, PartitionOptionWritesWhereverItIsTold) {
    // written without ./partitions/, and replaced whatever it held
    std::string dir = workdir(TWO_TRIANGLES, "0\n0\n1\n1\n1\n1\n");
    // The file holds the better bipartition of 1/7 on purpose. Under partitions/ds it would be
    // kept, but a path named by the option is replaced even by the worse start of 0.5.
    write_file(dir + "/chosen.part", "1\n1\n1\n0\n0\n0\n");
    std::vector<std::string> line = args("0", "1");
    line.push_back("--partition=chosen.part");
    RunResult r = run_program(program_path("morsund"), line, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/chosen.part"), "0\n0\n1\n1\n1\n1\n");
    EXPECT_FALSE(fs::exists(dir + "/partitions"));

    // a directory that does not exist is refused before the graph is read
    dir = workdir(TWO_TRIANGLES, "0\n0\n1\n1\n1\n1\n");
    // The option is the last argument, so only its path changes; the rest of the command line
    // stays as in the first run.
    line.back() = "--partition=nowhere/chosen.part";
    r = run_program(program_path("morsund"), line, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Open failed for output nowhere/chosen.part\n");
    // The refusal comes before any report is committed, so no statistics file appears either.
    EXPECT_FALSE(fs::exists(dir + "/statistics/ds/g.graph.statistic"));
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
}

// Where a program is found on PATH, or "" when it is not installed.
std::string find_on_path(const std::string &name) {
    const char *path = getenv("PATH");
    // An unset PATH becomes an empty stream; the loop then finds no directory and the result is
    // "".
    std::stringstream dirs(path == nullptr ? "" : path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty entry, as between the colons of "/usr/bin::/bin", stands for the current
        // directory.
        std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return "";
}

// The fixed-point objective of a two-way partition file for a graph in METIS text, computed
// here from the two files alone.
std::int64_t partition_objective(const std::string &graph, const std::string &partition) {
    std::vector<std::string> graph_lines;
    for (const std::string &line : split_lines(graph)) {
        // Only comment lines are dropped. An empty line has to stay, because it is the line of a
        // vertex without neighbours, and removing it would shift all later vertices.
        if (!line.empty() && line[0] == '%') {
            continue;
        }
        graph_lines.push_back(line);
    }
    std::vector<std::string> sides = split_lines(partition);
    long long n = atoll(graph_lines.at(0).c_str());
    long long cut = 0, volume[2] = {0, 0};
    for (long long v = 0; v < n; v++) {
        int side = sides.at(v).at(0) - '0';
        // Lines absent at the end of the text count as vertices without neighbours.
        std::stringstream ids(v + 1 < (long long)graph_lines.size() ? graph_lines[v + 1] : "");
        long long u;
        while (ids >> u) {
            volume[side]++;
            // Each edge is listed by both of its ends, so the volume counts it twice, while the
            // cut counts it only from the end on side 0. For the two triangles with {1,2} on side
            // 0 this gives a cut of 2 and volumes of 4 and 10.
            cut += side == 0 && sides.at(u - 1).at(0) == '1';
        }
    }
    return objective_value(cut, volume[0], volume[1]);
}

TEST(MorsundBinary, RunSeededByARealGpmetisPartition) {
    std::string gpmetis = find_on_path("gpmetis");
    if (gpmetis.empty()) {
        GTEST_SKIP() << "gpmetis (Debian package metis) is not installed";
    }
    struct Case {
        std::string name;
        std::string graph;
    };
    std::vector<Case> cases = {{"grid.graph", format_metis(build_grid(20, 20))}};
    // The grid is always tested; the second graph joins only where the shared instance is
    // available.
    std::string add20 = shared_instance("add20.graph");
    if (!add20.empty()) {
        cases.push_back({"add20.graph", read_file(add20)});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = make_temp_dir();
        write_file(dir + "/instances/ds/" + c.name, c.graph);
        fs::create_directories(dir + "/statistics/ds");
        fs::create_directories(dir + "/metis/ds");
        // gpmetis writes GRAPHFILE.part.2 next to the graph
        RunResult g = run_program(gpmetis, {"instances/ds/" + c.name, "2"}, dir);
        ASSERT_EQ(g.status, 0) << g.out << g.err;
        const std::string part_name = c.name + ".part.2";
        // gpmetis leaves its result beside the graph, but morsund looks for partitions under
        // metis/ and the data set's name, so the file is moved there.
        fs::rename(dir + "/instances/ds/" + part_name, dir + "/metis/ds/" + part_name);
        std::string partition = read_file(dir + "/metis/ds/" + part_name);
        std::int64_t metis = partition_objective(c.graph, partition);
        // A positive value is needed further down, where it is the divisor of the expected
        // improvement.
        ASSERT_GT(metis, 0);

        RunResult r =
            run_program(program_path("morsund"),
                        {c.name, part_name, "ds", "1", "1", "10", "100", "5", "0.2", "0.8"}, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        char metis_text[32];
        // The objective is an integer in units of 1e-10, so ten decimals show it in full and in
        // the form that morsund prints.
        snprintf(metis_text, sizeof metis_text, "%.10f", (double)metis / 1e10);
        EXPECT_NE(r.out.find(std::string("finish initializing\nlocalBestSol = ") + metis_text),
                  std::string::npos);
        EXPECT_NE(r.out.find(std::string("The metis sol: ") + metis_text + "\n"), std::string::npos)
            << r.out;

        std::vector<std::string> result = split_lines(read_file(dir + "/finalResult.xlsx"));
        ASSERT_EQ(result.size(), 1u);
        std::vector<std::string> f = summary_values(result[0]);
        ASSERT_EQ(f.size(), 15u);
        EXPECT_EQ(f[0], c.name);
        EXPECT_EQ(f[6], metis_text);
        double best = atof(f[7].c_str());
        double improved = atof(f[14].c_str());
        // The search starts from this partition and reports the best it has seen, so the result
        // cannot be worse than the start. How much better it gets depends on time and is left
        // open.
        EXPECT_LE(best, (double)metis / 1e10);
        EXPECT_GE(improved, 0.0);
        // The improvement is printed with six decimals, so rounding alone can shift it by up to
        // 5e-7; the tolerance of 1e-6 leaves room for that.
        EXPECT_NEAR(improved, ((double)metis / 1e10 - best) / ((double)metis / 1e10), 1e-6);
    }
}

} // namespace

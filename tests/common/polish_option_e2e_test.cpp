// --polish in the three programs, run as binaries under the load-time clock (fake_clock via
// LD_PRELOAD): a polished run is the same run without the option followed by conductance-polish
// of its partition (value, bipartition, one clock reading per kept step and one at the end),
// later runs search as they do without it, the trace ends at each run's reported value and hit
// time, and the option's rejections. In a build without the flow library, the one line naming
// the missing package.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const char *programs[] = {"kelvane", "morsund", "mollan"};

// A random geometric graph of 1500 vertices: too large for the searches to finish in the 2000
// readings of a run, so that their bests leave the polish something to do.
const std::string graph = format_metis(build_random_geometric(1500, 7));

// morsund's start: the vertices alternately on each side in blocks of 7, far from any good cut.
std::string poor_start() {
    std::vector<int> side(1500);
    for (int i = 0; i < 1500; i++) {
        side[(size_t)i] = (i / 7) % 2;
    }
    return format_partition(side);
}

std::vector<std::string> positional(const std::string &program, const std::string &repeat) {
    if (program == "mollan") {
        return {"g.graph", "ds", "1", repeat};
    }
    std::vector<std::string> args = {"g.graph"};
    if (program == "morsund") {
        args.push_back("g.part");
    }
    std::vector<std::string> rest = {"ds", "1", repeat, "10", "50", "5", "0.1", "0.8"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

std::string workdir() {
    std::string dir = make_workdir(graph);
    write_file(dir + "/metis/ds/g.part", poor_start());
    return dir;
}

std::vector<std::string> with(std::vector<std::string> args,
                              const std::vector<std::string> &options) {
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

const std::vector<std::string> OUTPUTS = {"--record=rec.jsonl", "--trace=trace.tsv",
                                          "--partition=best.part"};

#if POLISH_AVAILABLE

// What an experiment leaves that these tests read.
struct Transcript {
    RunResult run;
    long long readings = 0;
    std::vector<std::vector<std::string>> runLines; // value, hit time, run of each statistics line
    std::string record, trace, partition;
};

std::vector<std::string> split(const std::string &line, const std::string &separator) {
    std::vector<std::string> f;
    size_t start = 0;
    for (size_t at = line.find(separator); at != std::string::npos;
         at = line.find(separator, start)) {
        f.push_back(line.substr(start, at - start));
        start = at + separator.size();
    }
    f.push_back(line.substr(start));
    return f;
}

Transcript run_clocked(const std::string &program,
                       const std::vector<std::string> &args,
                       const std::string &dir) {
    const char *asan = getenv("ASAN_OPTIONS");
    std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + FAKE_CLOCK_LIBRARY,
        "FAKE_CLOCK_START=1700000000",
        "FAKE_CLOCK_STEP_NS=500000",
        "FAKE_CLOCK_COUNT_FILE=" + dir + "/.readings",
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
    };
    Transcript t;
    t.run = run_program(program_path(program), args, dir, env);
    const std::string readings = read_file(dir + "/.readings");
    t.readings = readings.empty() ? -1 : std::stoll(readings);
    const std::vector<std::string> stats =
        split_lines(read_file(dir + "/statistics/ds/g.graph.statistic"));
    for (size_t i = 2; i + 2 < stats.size(); i++) {
        t.runLines.push_back(split(stats[i], ", "));
    }
    t.record = read_file(dir + "/rec.jsonl");
    t.trace = read_file(dir + "/trace.tsv");
    t.partition = read_file(dir + "/best.part");
    return t;
}

std::string tool_path(const std::string &name) {
    return std::string(TEST_BINARY_DIR) + "/src/tools/" + name;
}

// The text of field `name` in the record's object number `run` of "runs" (numbers as written,
// strings without their quotes), or "" when absent.
std::string run_field(const std::string &record, size_t run, const std::string &name) {
    const size_t runs = record.find("\"runs\":[");
    size_t at = runs;
    for (size_t k = 0; k <= run && at != std::string::npos; k++) {
        at = record.find("{\"run\":", at + 1);
    }
    if (runs == std::string::npos || at == std::string::npos) {
        return "";
    }
    const std::string object = record.substr(at, record.find('}', at) - at);
    std::smatch m;
    if (!std::regex_search(object, m, std::regex("\"" + name + "\":\"?([^,\"}]*)"))) {
        return "";
    }
    return m[1];
}

// The trace lines of run `run`, each split at its tabs.
std::vector<std::vector<std::string>> trace_of(const std::string &trace, size_t run) {
    std::vector<std::vector<std::string>> lines;
    for (const std::string &l : split_lines(trace)) {
        std::vector<std::string> f = split(l, "\t");
        EXPECT_EQ(f.size(), 4u) << l;
        if (f[0] == std::to_string(run)) {
            lines.push_back(f);
        }
    }
    return lines;
}

// Expects every run of t to end its trace at its statistics line (value and hit time), with
// strictly falling values and times that never go back.
void expect_trace_ends_at_each_run(const Transcript &t) {
    for (size_t i = 0; i < t.runLines.size(); i++) {
        SCOPED_TRACE("run " + std::to_string(i));
        const std::vector<std::vector<std::string>> lines = trace_of(t.trace, i);
        ASSERT_FALSE(lines.empty());
        for (size_t k = 1; k < lines.size(); k++) {
            EXPECT_LT(std::stod(lines[k][3]), std::stod(lines[k - 1][3]));
            EXPECT_GE(std::stod(lines[k][2]), std::stod(lines[k - 1][2]));
        }
        EXPECT_EQ(lines.back()[3], t.runLines[i][0]);
        EXPECT_EQ(lines.back()[2], t.runLines[i][1]);
    }
}

std::string figure(const std::string &out, const std::string &name) {
    for (const std::string &line : split_lines(out)) {
        if (line.rfind(name + " ", 0) == 0) {
            return line.substr(name.size() + 1);
        }
    }
    return "";
}

TEST(PolishOption, APolishedRunIsTheRunFollowedByTheToolsPolish) {
    for (const char *program : programs) {
        int improved = 0;
        for (const char *seed : {"--seed=1", "--seed=2", "--seed=3"}) {
            SCOPED_TRACE(std::string(program) + " " + seed);
            const std::string plain_dir = workdir();
            const std::string polish_dir = workdir();
            const Transcript plain = run_clocked(
                program, with(positional(program, "1"), with(OUTPUTS, {seed})), plain_dir);
            ASSERT_EQ(plain.run.status, 0) << plain.run.err;
            const Transcript polished = run_clocked(
                program, with(positional(program, "1"), with(OUTPUTS, {seed, "--polish"})),
                polish_dir);
            ASSERT_EQ(polished.run.status, 0) << polished.run.err;
            ASSERT_EQ(plain.runLines.size(), 1u);
            ASSERT_EQ(polished.runLines.size(), 1u);

            const RunResult tool =
                run_program(tool_path("conductance-polish"),
                            {plain_dir + "/instances/ds/g.graph", plain_dir + "/best.part",
                             "--output=" + plain_dir + "/tool.part"},
                            plain_dir);
            ASSERT_EQ(tool.status, 0) << tool.err;
            EXPECT_EQ(figure(tool.out, "conductance_before"), plain.runLines[0][0]);
            // the same value and the same bipartition as the tool's polish of the run's best
            EXPECT_EQ(polished.runLines[0][0], figure(tool.out, "conductance_after"));
            EXPECT_EQ(polished.partition, read_file(plain_dir + "/tool.part"));
            // one clock reading after each kept step and one at the end, nothing else
            const long long steps = std::stoll(figure(tool.out, "steps"));
            EXPECT_EQ(polished.readings, plain.readings + steps + 1);
            // the record: the search's own best is the run without the option
            EXPECT_EQ(run_field(polished.record, 0, "searchValue"),
                      run_field(plain.record, 0, "value"));
            EXPECT_EQ(run_field(polished.record, 0, "searchConductance"), plain.runLines[0][0]);
            EXPECT_EQ(run_field(polished.record, 0, "conductance"), polished.runLines[0][0]);
            EXPECT_EQ(run_field(polished.record, 0, "hitTime"), polished.runLines[0][1]);
            EXPECT_GT(std::stod(run_field(polished.record, 0, "polishSeconds")), 0.0);
            EXPECT_EQ(run_field(plain.record, 0, "polishSeconds"), "");
            // a polish never raises a value; the hit time moves only when it lowers it
            EXPECT_LE(std::stod(polished.runLines[0][0]), std::stod(plain.runLines[0][0]));
            if (steps > 0) {
                improved++;
                EXPECT_GT(std::stod(polished.runLines[0][1]), std::stod(plain.runLines[0][1]));
            } else {
                EXPECT_EQ(polished.runLines[0][1], plain.runLines[0][1]);
            }
            // the trace: the search's lines as they were, then one line per kept step
            const std::vector<std::string> plain_trace = split_lines(plain.trace);
            const std::vector<std::string> polished_trace = split_lines(polished.trace);
            ASSERT_EQ(polished_trace.size(), plain_trace.size() + (size_t)steps);
            EXPECT_TRUE(std::equal(plain_trace.begin(), plain_trace.end(), polished_trace.begin()));
            expect_trace_ends_at_each_run(polished);
        }
        EXPECT_GT(improved, 0) << program << ": no polish improved a run; the case tests nothing";
    }
}

TEST(PolishOption, LaterRunsSearchAsWithoutTheOptionAndReportThePolishedResults) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        const std::string plain_dir = workdir();
        const std::string polish_dir = workdir();
        const Transcript plain = run_clocked(
            program, with(positional(program, "3"), with(OUTPUTS, {"--seed=11"})), plain_dir);
        const Transcript polished = run_clocked(
            program, with(positional(program, "3"), with(OUTPUTS, {"--seed=11", "--polish"})),
            polish_dir);
        ASSERT_EQ(plain.run.status, 0) << plain.run.err;
        ASSERT_EQ(polished.run.status, 0) << polished.run.err;
        ASSERT_EQ(polished.runLines.size(), 3u);
        std::string best = "9";
        for (size_t i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            EXPECT_EQ(run_field(polished.record, i, "searchConductance"), plain.runLines[i][0]);
            EXPECT_LE(std::stod(polished.runLines[i][0]), std::stod(plain.runLines[i][0]));
            best = std::min(best, polished.runLines[i][0]);
        }
        expect_trace_ends_at_each_run(polished);
        // the summary, the result line and the partition are those of the polished runs
        EXPECT_NE(polished.run.out.find("The best sol: " + best + "\n"), std::string::npos)
            << polished.run.out;
        EXPECT_NE(read_file(polish_dir + "/finalResult.xlsx").find(", " + best + ", "),
                  std::string::npos);
        const RunResult eval = run_program(
            tool_path("conductance-eval"),
            {polish_dir + "/instances/ds/g.graph", polish_dir + "/best.part"}, polish_dir);
        ASSERT_EQ(eval.status, 0) << eval.err;
        EXPECT_EQ(figure(eval.out, "conductance"), best);
    }
}

TEST(PolishOption, BadUsesAreRejectedBeforeAnyFileIsOpened) {
    struct Case {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"--polish=1"}, "Invalid --polish: it takes no value"},
        {{"--polish="}, "Invalid --polish: it takes no value"},
        {{"--polish", "--polish"}, "Invalid --polish: given twice"},
    };
    for (const char *program : programs) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.options[0]);
            const std::string dir = workdir();
            const RunResult r =
                run_program(program_path(program),
                            with(positional(program, "1"), with(OUTPUTS, c.options)), dir);
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err + "\n");
            EXPECT_FALSE(fs::exists(dir + "/rec.jsonl"));
            EXPECT_FALSE(fs::exists(dir + "/finalResult.xlsx"));
            EXPECT_TRUE(fs::is_empty(dir + "/statistics/ds"));
        }
    }
}

TEST(PolishOption, APolishBeyondTheMemoryBudgetIsRejectedBeforeTheFirstRun) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // 6 x 10^6 vertices (one edge): the graph and the program's state fit in the address-space
    // limit (116 bytes per vertex in kelvane and morsund, 663 in mollan), the polish's 138 more
    // per vertex do not
    const std::string huge = "6000000 1\n2\n1\n";
    std::string start = "0\n1\n";
    for (int i = 2; i < 6000000; i++) {
        start += "0\n";
    }
    struct Case {
        const char *program;
        long long limitKb;
    } cases[] = {{"kelvane", 1 << 20}, {"morsund", 1 << 20}, {"mollan", 4 << 20}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        auto run_limited = [&](const std::string &dir) {
            std::vector<std::string> shell = {
                "-c", "ulimit -v " + std::to_string(c.limitKb) + " && exec \"$0\" \"$@\"",
                program_path(c.program)};
            const std::vector<std::string> args =
                with(positional(c.program, "1"), with(OUTPUTS, {"--polish", "--seed=1"}));
            shell.insert(shell.end(), args.begin(), args.end());
            return run_program("/bin/sh", shell, dir);
        };
        // the same limit leaves room for the polish of a small graph
        std::string dir = workdir();
        RunResult r = run_limited(dir);
        ASSERT_EQ(r.status, 0) << r.err;

        dir = make_workdir(huge);
        write_file(dir + "/metis/ds/g.part", start);
        r = run_limited(dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(std::regex_match(r.err, std::regex("polish: the flow network of 6000000 "
                                                       "vertices and 1 edges needs 828000128 "
                                                       "bytes, more than the [0-9]+ bytes of "
                                                       "memory left\n")))
            << r.err;
        EXPECT_EQ(r.out.find("finish initializing"), std::string::npos) << r.out;
        EXPECT_FALSE(fs::exists(dir + "/finalResult.xlsx"));
        EXPECT_FALSE(fs::exists(dir + "/rec.jsonl") && !read_file(dir + "/rec.jsonl").empty());
        EXPECT_TRUE(fs::is_empty(dir + "/statistics/ds"));
        EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
    }
}

#else

TEST(PolishOption, ABuildWithoutTheFlowLibraryNamesItsPackage) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        const std::string dir = workdir();
        const RunResult r =
            run_program(program_path(program),
                        with(positional(program, "1"), with(OUTPUTS, {"--polish"})), dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("Invalid --polish: this build has no flow polish; it needs ") +
                             POLISH_FLOW_PACKAGE + " (install it and rebuild)\n");
        EXPECT_FALSE(fs::exists(dir + "/rec.jsonl"));
        EXPECT_FALSE(fs::exists(dir + "/trace.tsv"));
        EXPECT_FALSE(fs::exists(dir + "/best.part"));
        EXPECT_FALSE(fs::exists(dir + "/finalResult.xlsx"));
        EXPECT_TRUE(fs::is_empty(dir + "/statistics/ds"));
    }
}

#endif

} // namespace

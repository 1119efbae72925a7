// morsund --metis-starts=K as a binary under the load-time clock (fake_clock via LD_PRELOAD): the
// starts it lists are the file's partition and the K that METIS computes, sorted, each a valid
// bipartition of the value it reports (conductance-eval); run r starts from start r modulo their
// number, exactly as a run without the option from a partition file holding that start; the
// starts cost two clock readings and no run reading; "The metis sol" and "The improved" are those
// of the best start; the rejections. In a build without METIS, the one line naming the package.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/graph.h"
#include "common/options.h"
#include "common/statistics.h"

#include "morsund/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

#if METIS_AVAILABLE
#include "morsund/metis_starts.h"
#endif

namespace {

namespace fs = std::filesystem;

const std::string PARAMETERS[] = {"10", "50", "5", "0.1", "0.8"};

// morsund's command line for g.graph in data set ds, runs of one second.
std::vector<std::string>
morsund_args(const std::string &metis_name, int repeat, const std::vector<std::string> &options) {
    std::vector<std::string> args = {"g.graph", metis_name, "ds", "1", std::to_string(repeat)};
    args.insert(args.end(), std::begin(PARAMETERS), std::end(PARAMETERS));
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

const ProgramUnderTest morsund = {
    "morsund",
    [](const std::string &run_time, const std::string &repeat) {
        std::vector<std::string> args = morsund_args("g.part", std::stoi(repeat), {});
        args[3] = run_time;
        return args;
    },
    [](const std::string &dir) { write_file(dir + "/metis/ds/g.part", "0\n0\n1\n1\n1\n1\n"); }, 15};

#if METIS_AVAILABLE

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

// What an experiment leaves that these tests read.
struct Transcript {
    RunResult run;
    long long readings = 0;
    std::vector<std::vector<std::string>> runLines; // value, hit time, run of each statistics line
    std::string record;
    std::vector<std::vector<std::string>> trace; // the fields of each trace line
};

Transcript run_clocked(const std::vector<std::string> &args, const std::string &dir) {
    const char *asan = getenv("ASAN_OPTIONS");
    const std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + FAKE_CLOCK_LIBRARY,
        "FAKE_CLOCK_START=1700000000",
        "FAKE_CLOCK_STEP_NS=500000",
        "FAKE_CLOCK_COUNT_FILE=" + dir + "/.readings",
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
    };
    std::vector<std::string> line = args;
    line.push_back("--record=rec.jsonl");
    line.push_back("--trace=trace.tsv");
    Transcript t;
    t.run = run_program(program_path("morsund"), line, dir, env);
    const std::string readings = read_file(dir + "/.readings");
    t.readings = readings.empty() ? -1 : std::stoll(readings);
    const std::vector<std::string> stats =
        split_lines(read_file(dir + "/statistics/ds/g.graph.statistic"));
    for (size_t i = 2; i + 2 < stats.size(); i++) {
        t.runLines.push_back(split(stats[i], ", "));
    }
    t.record = read_file(dir + "/rec.jsonl");
    for (const std::string &l : split_lines(read_file(dir + "/trace.tsv"))) {
        t.trace.push_back(split(l, "\t"));
    }
    return t;
}

// A start as the test expects it: computed here with the library on the same graph.
struct ExpectedStart {
    int seed; // 0: the file's
    int ufactor;
    std::int64_t value;
    std::string text; // the partition file of the start
};

std::string conductance_text(std::int64_t value) {
    char text[40];
    snprintf(text, sizeof text, "%.10lf", (double)value / 1e10);
    return text;
}

// The record's entry of a start, as record.cpp writes it.
std::string start_json(const ExpectedStart &s, const std::string &file) {
    const bool computed = s.seed != 0;
    return std::string("{\"file\":") + (computed ? "null" : "\"" + file + "\"") +
           ",\"seed\":" + (computed ? std::to_string(s.seed) : "null") +
           ",\"ufactor\":" + (computed ? std::to_string(s.ufactor) : "null") +
           ",\"value\":" + std::to_string(s.value) + ",\"conductance\":\"" +
           conductance_text(s.value) + "\"}";
}

// The list that build_metis_starts makes of graph, the file's partition (if any) and count
// starts, with the notes it writes on stderr.
std::vector<ExpectedStart>
expected_starts(const std::string &graph, const std::string *file, int count, std::string &notes) {
    load_graph_text(graph);
    std::vector<std::int32_t> file_flag;
    if (file != nullptr) {
        for (const std::string &line : split_lines(*file)) {
            file_flag.push_back(line[0] - '0');
        }
    }
    testing::internal::CaptureStderr();
    build_metis_starts(file != nullptr ? file_flag.data() : nullptr, count);
    notes = testing::internal::GetCapturedStderr();
    std::vector<ExpectedStart> list;
    for (int i = 0; i < metisStartCount; i++) {
        const MetisStart &s = metisStarts[i];
        std::vector<int> side(s.flag, s.flag + nbNodes);
        list.push_back({s.seed, s.ufactor, s.value, format_partition(side)});
    }
    free_memory();
    return list;
}

std::string tool_path(const std::string &name) {
    return std::string(TEST_BINARY_DIR) + "/src/tools/" + name;
}

// The blocks of 7 vertices alternately on each side: far above any METIS start.
std::string poor_start(int n) {
    std::vector<int> side((size_t)n);
    for (int i = 0; i < n; i++) {
        side[(size_t)i] = (i / 7) % 2;
    }
    return format_partition(side);
}

std::string all_in_s(int n) {
    return format_partition(std::vector<int>((size_t)n, 0));
}

// The partition of METIS's start 1 (seed 1, ufactor 30) of graph: a file that ties with it.
std::string metis_start_1(const std::string &graph) {
    std::string notes;
    for (const ExpectedStart &s : expected_starts(graph, nullptr, 1, notes)) {
        return s.text;
    }
    return "";
}

TEST(MetisStartsOption, RunRStartsFromStartRModuloTheirNumberAsARunFromThatFileWould) {
    const std::string geometric = format_metis(build_random_geometric(1500, 7));
    const std::string attachment = format_metis(build_preferential_attachment(400, 3, 11));
    struct Case {
        const char *name;
        std::string graph;
        std::optional<std::string> file; // the partition file g.part; none: metisName "-"
        int count;
        int repeat;
    };
    const std::vector<Case> cases = {
        {"no file, 3 starts, 4 runs", geometric, std::nullopt, 3, 4},
        {"a poor file after 2 starts, 3 runs", geometric, poor_start(1500), 2, 3},
        {"a file that ties with start 1 comes first", geometric, metis_start_1(geometric), 2, 2},
        // METIS's start 7 (ufactor 700) empties a side of this graph
        {"a file with an empty side, 7 starts, start 7 empty", attachment, all_in_s(400), 7, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string notes;
        const std::vector<ExpectedStart> starts =
            expected_starts(c.graph, c.file ? &*c.file : nullptr, c.count, notes);
        ASSERT_FALSE(starts.empty());
        // the list: lowest value first, ties in their order (the file first, then by seed), every
        // start but the skipped ones (one note each)
        for (size_t k = 1; k < starts.size(); k++) {
            EXPECT_TRUE(
                starts[k - 1].value < starts[k].value ||
                (starts[k - 1].value == starts[k].value && starts[k - 1].seed < starts[k].seed))
                << "entry " << k;
        }
        const size_t skipped = (size_t)std::count(notes.begin(), notes.end(), '\n');
        EXPECT_EQ(starts.size() + skipped, (size_t)c.count + (c.file ? 1 : 0));
        const std::string dir = make_workdir(c.graph);
        fs::create_directories(dir + "/metis/ds");
        if (c.file) {
            write_file(dir + "/metis/ds/g.part", *c.file);
        }
        const std::string metis_name = c.file ? "g.part" : "-";
        const Transcript t =
            run_clocked(morsund_args(metis_name, c.repeat,
                                     {"--seed=1", "--metis-starts=" + std::to_string(c.count)}),
                        dir);
        ASSERT_EQ(t.run.status, 0) << t.run.err;
        // the file's empty side is named by the reader, then every skipped start
        const std::string reader_note =
            c.file && *c.file == all_in_s(400)
                ? "./metis/ds/g.part: side VS (part 1) has volume 0: every vertex is on the other "
                  "side\n"
                : "";
        EXPECT_EQ(t.run.err, reader_note + notes);
        ASSERT_EQ(t.runLines.size(), (size_t)c.repeat);

        // the record lists every start in the order of the list, the first as "metis"
        std::string listed;
        for (const ExpectedStart &s : starts) {
            listed += (listed.empty() ? "" : ",") + start_json(s, "./metis/ds/g.part");
        }
        EXPECT_NE(t.record.find(",\"metis\":" + start_json(starts[0], "./metis/ds/g.part") +
                                ",\"metisStarts\":[" + listed +
                                "],\"metisStartsSeconds\":0.000500,\"improved\":"),
                  std::string::npos)
            << t.record;
        // each start is a bipartition of the graph with the reported conductance
        for (size_t k = 0; k < starts.size(); k++) {
            const std::string path = dir + "/start" + std::to_string(k) + ".part";
            write_file(path, starts[k].text);
            const RunResult eval = run_program(tool_path("conductance-eval"),
                                               {dir + "/" + WORKDIR_INSTANCE, path}, dir);
            ASSERT_EQ(eval.status, 0) << eval.err;
            EXPECT_NE(eval.out.find("\nconductance " + conductance_text(starts[k].value) + "\n"),
                      std::string::npos)
                << eval.out;
        }

        // run r is the run without the option from start r mod count, with run r's seed
        long long plain_readings = 0;
        std::int64_t best = MAX_INT;
        std::string start_lines;
        for (int r = 0; r < c.repeat; r++) {
            SCOPED_TRACE("run " + std::to_string(r));
            const ExpectedStart &start = starts[(size_t)r % starts.size()];
            start_lines +=
                "finish initializing\nlocalBestSol = " + conductance_text(start.value) + "\n\n";
            const std::string plain_dir = make_workdir(c.graph);
            write_file(plain_dir + "/metis/ds/g.part", start.text);
            const Transcript plain = run_clocked(
                morsund_args("g.part", 1, {"--seed=" + std::to_string(option_seed(1, r))}),
                plain_dir);
            ASSERT_EQ(plain.run.status, 0) << plain.run.err;
            ASSERT_EQ(plain.runLines.size(), 1u);
            plain_readings += plain.readings;
            EXPECT_EQ(t.runLines[(size_t)r][0], plain.runLines[0][0]);
            EXPECT_EQ(t.runLines[(size_t)r][1], plain.runLines[0][1]);
            std::vector<std::vector<std::string>> run_trace;
            for (const std::vector<std::string> &f : t.trace) {
                if (f[0] == std::to_string(r)) {
                    run_trace.push_back(f);
                    run_trace.back()[0] = "0";
                }
            }
            EXPECT_EQ(run_trace, plain.trace);
            best =
                std::min(best, (std::int64_t)std::llround(std::stod(plain.runLines[0][0]) * 1e10));
        }
        // the runs read the clock as they do without the option; the starts take two readings
        EXPECT_EQ(t.readings, plain_readings + 2);
        EXPECT_NE(t.run.out.find(start_lines), std::string::npos) << t.run.out;
        // the summary's METIS figure and improvement are those of the best start
        char improved[40];
        snprintf(improved, sizeof improved, "%.6lf", improvement_over(starts[0].value, best));
        EXPECT_NE(t.run.out.find("The metis sol: " + conductance_text(starts[0].value) + "\n"),
                  std::string::npos)
            << t.run.out;
        EXPECT_NE(t.run.out.find("The improved: " + std::string(improved) + "\n"),
                  std::string::npos)
            << t.run.out;
        EXPECT_NE(t.record.find(",\"improved\":" + std::string(improved) + ","), std::string::npos);
    }
}

TEST(MetisStartsOption, RejectionsGiveTheirMessageAndStatus) {
    const std::string reader_lines =
        "finish reading\nnbNodes=6, nbEdges=7, graphDensity=0.466667\n\n";
    // one clique of 4 and 6 vertices without neighbours: every METIS start puts only such vertices
    // on one side
    const std::string clique = format_metis(build_cliques(1, 4, 6));
    const std::string clique_reader =
        "finish reading\nnbNodes=10, nbEdges=6, graphDensity=0.133333\n\n";
    const std::string empty_starts = "metis start 1: a side of volume 0, skipped\n"
                                     "metis start 2: a side of volume 0, skipped\n";
    const std::string none_left =
        "metis starts: every start has a side of volume 0; no run can start\n";
    expect_rejections(
        morsund,
        {
            {"K 0",
             morsund_args("-", 1, {"--metis-starts=0"}),
             {},
             255,
             "",
             "Invalid --metis-starts: '0' is not an integer in 1..1000000\n"},
            {"K beyond the bound",
             morsund_args("-", 1, {"--metis-starts=1000001"}),
             {},
             255,
             "",
             "Invalid --metis-starts: '1000001' is not an integer in 1..1000000\n"},
            {"K not a number",
             morsund_args("-", 1, {"--metis-starts=2x"}),
             {},
             255,
             "",
             "Invalid --metis-starts: '2x' is not an integer in 1..1000000\n"},
            {"no K",
             morsund_args("-", 1, {"--metis-starts"}),
             {},
             255,
             "",
             "Invalid --metis-starts: a value is required (--metis-starts=K)\n"},
            {"given twice",
             morsund_args("-", 1, {"--metis-starts=1", "--metis-starts=2"}),
             {},
             255,
             "",
             "Invalid --metis-starts: given twice\n"},
            // without the option "-" is a file name like any other
            {"- without the option",
             morsund_args("-", 1, {}),
             {},
             255,
             reader_lines,
             "Error in read_metis()-1\n./metis/ds/-: No such file or directory\n"},
            {"every computed start skipped",
             morsund_args("-", 1, {"--metis-starts=2"}),
             {{WORKDIR_INSTANCE, clique}},
             255,
             clique_reader,
             empty_starts + none_left},
            {"the file's start and every computed one skipped",
             morsund_args("g.part", 1, {"--metis-starts=2"}),
             {{WORKDIR_INSTANCE, clique}, {"metis/ds/g.part", all_in_s(10)}},
             255,
             clique_reader,
             "./metis/ds/g.part: side VS (part 1) has volume 0: every vertex is on the other "
             "side\nmetis start file: a side of volume 0, skipped\n" +
                 empty_starts + none_left},
        });
}

TEST(MetisStartsOption, StartsBeyondTheMemoryBudgetAreRejectedBeforeThePartitionIsRead) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // 1000001 membership arrays of 1000 vertices (4 bytes each) and METIS's copy of the 20 x 50
    // grid (4 bytes x (2 x 1000 + 1 + 3860)) against 1 GiB of address space; the partition file
    // is missing, so the check comes first
    expect_rejections(
        morsund,
        {{"the starts beyond the memory budget",
          morsund_args("g.part", 1, {"--metis-starts=1000000"}),
          {{WORKDIR_INSTANCE, format_metis(build_grid(20, 50))}, {"metis/ds/g.part", std::nullopt}},
          255,
          "finish reading\nnbNodes=1000, nbEdges=1930, graphDensity=0.00386386\n\n",
          match_regex("metis starts: METIS's copy of the graph and 1000001 starts need "
                      "4000027444 bytes, more than the [0-9]+ bytes of memory left\n"),
          1 << 20}});
}

#else

TEST(MetisStartsOption, ABuildWithoutMetisNamesItsPackage) {
    expect_rejections(morsund, {{"--metis-starts without METIS",
                                 morsund_args("g.part", 1, {"--metis-starts=3"}),
                                 {},
                                 255,
                                 "",
                                 "Invalid --metis-starts: this build has no METIS starts; it "
                                 "needs libmetis-dev (install it and rebuild)\n"}});
}

#endif

// The option belongs to morsund: kelvane and mollan take it as any unknown option.
TEST(MetisStartsOption, TheOtherProgramsDoNotKnowIt) {
    struct Case {
        const char *program;
        std::vector<std::string> args;
    } cases[] = {
        {"kelvane", {"g.graph", "ds", "1", "1", "10", "50", "5", "0.1", "0.8", "--metis-starts=3"}},
        {"mollan", {"g.graph", "ds", "1", "1", "--metis-starts=3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        const std::string dir = make_workdir(TWO_TRIANGLES);
        const RunResult r = run_program(program_path(c.program), c.args, dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Unknown option: --metis-starts=3\n");
        EXPECT_TRUE(fs::is_empty(dir + "/statistics/ds"));
        const RunResult help = run_program(program_path(c.program), {"--help"}, dir);
        EXPECT_EQ(help.out.find("--metis-starts"), std::string::npos);
    }
    const RunResult help = run_program(program_path("morsund"), {"--help"}, make_temp_dir());
    EXPECT_NE(help.out.find("--metis-starts=K"), std::string::npos) << help.out;
}

} // namespace

// The options of the three programs, run as binaries under the load-time clock (fake_clock via
// LD_PRELOAD): rejections, --help and --version, seeds independent of the clock, the record and
// the trace against the statistics file, and default outputs untouched by the options.
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A graph with many equal optima: a ring of eight 5-cliques, cut best at two opposite ring edges.
const std::string ring = format_metis(build_ring_of_cliques(8, 5));
// A start for morsund that cuts through the cliques.
std::string ring_start() {
    // The 40 entries match the 8 * 5 vertices of the default ring, one side per vertex.
    std::vector<int> side(40);
    for (int i = 0; i < 40; i++) {
        // Sides change every three vertices: 0..2 get 0, 3..5 get 1, and 39 gets 13 % 2 = 1. Three
        // does not divide the clique size of 5, so the blocks cannot line up with the cliques, and
        // both sides are populated.
        side[(size_t)i] = (i / 3) % 2;
    }
    return format_partition(side);
}

const char *programs[] = {"kelvane", "morsund", "mollan"};

// The positional arguments of program for g.graph in data set ds.
std::vector<std::string>
positional(const std::string &program, const std::string &run_time, const std::string &repeat) {
    // mollan takes four positional arguments and none of the five tuning values, so it returns
    // early with its own list.
    if (program == "mollan") {
        return {"g.graph", "ds", run_time, repeat};
    }
    std::vector<std::string> args = {"g.graph"};
    // morsund alone names a start partition, and it must stand directly after the graph;
    // everything behind it moves up by one place.
    if (program == "morsund") {
        args.push_back("g.part");
    }
    std::vector<std::string> rest = {"ds", run_time, repeat, "10", "50", "5", "0.1", "0.8"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

// The start partition is written whatever the program, though only morsund's arguments name it, so
// one directory layout serves all three. A graph other than the ring would need a start of its own
// size.
std::string workdir(const std::string &graph = ring) {
    std::string dir = make_workdir(graph);
    fs::create_directories(dir + "/partitions/ds");
    write_file(dir + "/metis/ds/g.part", ring_start());
    return dir;
}

// Everything an experiment leaves: status, clock readings, streams and files.
struct Transcript {
    RunResult run;
    // Contents of the files as text, counts included: two calls read as "2\n", with the newline.
    std::string readings, time_calls, statistic, result, partition;
};

// Runs program in dir under the load-time clock started at start (whole seconds).
Transcript run_clocked(const std::string &program,
                       const std::vector<std::string> &args,
                       const std::string &dir,
                       long long start) {
    // Options already set for the sanitizer are kept in front, joined by a colon. The link order
    // check has to be off because the address sanitizer otherwise refuses to start when another
    // library is preloaded ahead of its runtime; the setting comes last so that it wins over an
    // earlier one.
    const char *asan = getenv("ASAN_OPTIONS");
    // The clock moves by 500000 ns per reading, so one second of run time passes after about 2000
    // readings, whatever the speed of the machine.
    std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + FAKE_CLOCK_LIBRARY,
        "FAKE_CLOCK_START=" + std::to_string(start),
        "FAKE_CLOCK_STEP_NS=500000",
        "FAKE_CLOCK_COUNT_FILE=" + dir + "/.readings",
        "FAKE_CLOCK_TIME_COUNT_FILE=" + dir + "/.time_calls",
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
    };
    Transcript t;
    // The program must have finished before the files are read, since they are its results. They
    // all lie under dir, so two transcripts can only be compared fairly when each run had a
    // directory of its own.
    t.run = run_program(program_path(program), args, dir, env);
    t.readings = read_file(dir + "/.readings");
    t.time_calls = read_file(dir + "/.time_calls");
    t.statistic = read_file(dir + "/statistics/ds/g.graph.statistic");
    t.result = read_file(dir + "/finalResult.xlsx");
    t.partition = read_file(dir + "/partitions/ds/g.graph.part");
    return t;
}

// Equal counts of clock readings are part of the comparison: under a clock that advances by
// reading, one extra reading would shift every later time. The checks are EXPECTs, so one failure
// still shows the other differences.
void expect_same(const Transcript &a, const Transcript &b) {
    EXPECT_EQ(a.run.status, b.run.status);
    EXPECT_EQ(a.run.out, b.run.out);
    EXPECT_EQ(a.run.err, b.run.err);
    EXPECT_EQ(a.readings, b.readings);
    EXPECT_EQ(a.time_calls, b.time_calls);
    EXPECT_EQ(a.statistic, b.statistic);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.partition, b.partition);
}

std::vector<std::string>
with(std::vector<std::string> args, const std::vector<std::string> &options, size_t position) {
    // args is a copy, so the caller's list stays as it was. position may be 0 up to args.size();
    // the tests vary it to show that options may stand before, between or after the positional
    // arguments.
    args.insert(args.begin() + (long)position, options.begin(), options.end());
    return args;
}

TEST(Options, HelpAndVersionPrintAndExitZero) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        // A bare temporary directory instead of workdir(): it starts empty, which is what lets the
        // last check of the loop show that none of these runs wrote a file.
        std::string dir = make_temp_dir();
        // they win over everything else on the line, a bad option included
        RunResult r = run_program(program_path(program), {"--bogus", "x", "--help"}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        // the graph-path form first, then the positional one
        const std::string name = program;
        const std::string path_usage =
            name == "morsund" ? "GRAPH --metis=PART [options]" : "GRAPH [options]";
        // rfind with start position 0 can only match at the very beginning, so a result of 0 means
        // that the text starts with these two usage lines.
        EXPECT_EQ(r.out.rfind("Usage: " + name + " " + path_usage + "\n       " + name +
                                  " [options] <instanceName> ",
                              0),
                  0u)
            << r.out;
        for (const char *word :
             {"runTime", "nbRepeat", "--seed=S", "--record=FILE", "--trace=FILE",
              "--partition=FILE", "--polish", "--statistics=FILE", "--result=FILE", "--time=V",
              "--repeats=V", "-h", "\"--\"", "Exit status"}) {
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
        }
        // Both directions are checked: the words must be there for kelvane and morsund and must be
        // absent for mollan, which has no such parameters.
        for (const char *word :
             {"alfa", "--depth=V", "--threshold=V", "--strength=V", "--probability=V"}) {
            EXPECT_EQ(r.out.find(word) != std::string::npos, name != "mollan") << word;
        }
        EXPECT_EQ(r.out.find("--metis=PART") != std::string::npos, name == "morsund");
        // -h and -help are --help; after "--" it is an argument like any other
        for (const char *help : {"-h", "-help"}) {
            RunResult h = run_program(program_path(program), {"x", help}, dir);
            EXPECT_EQ(h.status, 0);
            EXPECT_EQ(h.out, r.out);
        }
        std::vector<std::string> after_end = {"--", "--help"};
        // In the graph-path form morsund needs its partition as an option. It goes in front of
        // "--", because behind it the word would count as a positional argument.
        if (name == "morsund") {
            after_end.insert(after_end.begin(), "--metis=g.part");
        }
        RunResult after = run_program(program_path(program), after_end, dir);
        EXPECT_EQ(after.status, 255); // the graph file "--help" does not exist
        EXPECT_EQ(after.out, "");
        EXPECT_NE(after.err.find("--help: No such file or directory"), std::string::npos)
            << after.err;
        r = run_program(program_path(program), {"a", "--version"}, dir);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, std::string(program) + " " + TEST_PROJECT_VERSION + "\n");
        EXPECT_EQ(r.err, "");
        // Covers every run of this iteration, the failed one with the graph named "--help"
        // included.
        EXPECT_TRUE(fs::is_empty(dir));
    }
}

TEST(Options, BadOptionsAreRejectedBeforeAnyFileIsOpened) {
    struct Case {
        std::vector<std::string> options;
        // Expected stderr without its final newline, which the comparison adds. The whole stream
        // must match, so a second message would fail the case.
        std::string err;
    } cases[] = {
        {{"--bogus"}, "Unknown option: --bogus"},
        {{"--bogus=1"}, "Unknown option: --bogus=1"},
        {{"---"}, "Unknown option: ---"},
        {{"--seed=0"}, "Invalid --seed: '0' is not an integer in 1..4294967295"},
        {{"--seed=4294967296"}, "Invalid --seed: '4294967296' is not an integer in 1..4294967295"},
        {{"--seed=12x"}, "Invalid --seed: '12x' is not an integer in 1..4294967295"},
        {{"--seed=-1"}, "Invalid --seed: '-1' is not an integer in 1..4294967295"},
        {{"--seed"}, "Invalid --seed: a value is required (--seed=S)"},
        {{"--trace="}, "Invalid --trace: a value is required (--trace=FILE)"},
        {{"--partition"}, "Invalid --partition: a value is required (--partition=FILE)"},
        {{"--help=yes"}, "Invalid --help: it takes no value"},
        {{"--seed=1", "--seed=2"}, "Invalid --seed: given twice"},
        {{"--trace=a", "--trace=b"}, "Invalid --trace: given twice"},
    };
    for (const char *program : programs) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.options[0]);
            std::string dir = workdir();
            std::vector<std::string> options = c.options;
            // A valid --record goes along with each bad option: were outputs opened while the
            // options are still being checked, rec.jsonl would exist afterwards.
            options.push_back("--record=rec.jsonl");
            RunResult r = run_program(program_path(program),
                                      with(positional(program, "0", "1"), options, 2), dir);
            // Errors in the command line end with 255, whereas outputs that cannot be opened or
            // written end with 1, as the tests further down expect.
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, c.err + "\n");
            EXPECT_FALSE(fs::exists(dir + "/rec.jsonl"));
            EXPECT_FALSE(fs::exists(dir + "/finalResult.xlsx"));
            // is_empty throws when the path does not exist, so this line also relies on the
            // directory being part of the prepared tree.
            EXPECT_TRUE(fs::is_empty(dir + "/statistics/ds"));
        }
        // options are taken out before the argument count is checked
        std::string dir = workdir();
        // One positional argument is removed and one option added, so the number of words equals
        // that of a full line (for mollan 4 - 1 + 1 = 4). A count that included options would let
        // this line through.
        std::vector<std::string> short_line = positional(program, "0", "1");
        short_line.pop_back();
        RunResult r = run_program(program_path(program), with(short_line, {"--seed=3"}, 0), dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out.rfind("\n### Input the following parameters ###\n", 0), 0u);
    }
}

// Two clocks started 54321 seconds apart must give equal transcripts once a seed is given, and
// different ones without it. The second half keeps the first honest: it shows that the two starts
// do matter when nothing else fixes the seed.
TEST(Options, SeedMakesTheExperimentIndependentOfTheClock) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        const std::vector<std::string> args =
            with(positional(program, "1", "2"), {"--seed=12345"}, 1);
        std::string first = workdir();
        std::string second = workdir();
        Transcript a = run_clocked(program, args, first, 1700000000);
        Transcript b = run_clocked(program, args, second, 1700054321);
        ASSERT_EQ(a.run.status, 0) << a.run.err;
        expect_same(a, b);
        EXPECT_EQ(a.time_calls, "0\n"); // the clock's second is not read for seeding
        // without the option the seed is the clock's second, and the two differ
        std::string third = workdir();
        std::string fourth = workdir();
        a = run_clocked(program, positional(program, "1", "2"), third, 1700000000);
        b = run_clocked(program, positional(program, "1", "2"), fourth, 1700054321);
        // Joined together, it is enough that either the output or the partition differs; two seeds
        // may well end in the same partition.
        EXPECT_NE(a.run.out + a.partition, b.run.out + b.partition);
        // One call for each of the two runs, as each is seeded with its own second.
        EXPECT_EQ(a.time_calls, "2\n");
    }
}

// The ring has four pairs of opposite edges, hence four equally good cuts. Six seeds must agree on
// the best value while reaching at least two different partition files.
TEST(Options, DifferentSeedsFindDifferentEqualOptima) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        std::set<std::string> partitions;
        std::set<std::string> bests;
        for (int s = 1; s <= 6; s++) {
            std::string dir = workdir();
            Transcript t =
                run_clocked(program,
                            with(positional(program, "1", "1"),
                                 {"--partition=best.part", "--seed=" + std::to_string(s)}, 0),
                            dir, 1700000000);
            ASSERT_EQ(t.run.status, 0) << t.run.err;
            // The set holds file texts, so the same cut with its two side labels exchanged would
            // count as another partition.
            partitions.insert(read_file(dir + "/best.part"));
            // The file chosen by --partition must equal the one written to the default place.
            EXPECT_EQ(read_file(dir + "/best.part"), t.partition);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(t.run.out, m, std::regex("The best sol: ([0-9.]+)\n")));
            bests.insert(m[1]);
        }
        EXPECT_EQ(bests.size(), 1u);      // every seed reaches an optimum ...
        EXPECT_GE(partitions.size(), 2u); // ... not always the same one
    }
}

// A small JSON reader, enough to check that a record is one well-formed object and to read it.
struct Json {
    // 0 means that nothing was read, which is how a missing key is told from a null, whose kind is
    // 'l'.
    char kind = 0;    // '{', '[', '"', 'n' (number), 'l' (literal: null, true, false)
    std::string text; // a string's content, a number's or literal's text
    // Members keep the order of the text. A repeated key would be stored twice, and the lookup
    // below would return the first.
    std::vector<std::pair<std::string, Json>> members;
    std::vector<Json> items;
    // A missing key gives a shared empty value instead of an error, so lookups can be chained:
    // r["parameters"]["L0"].text is "" when there is no L0. The reference otherwise points into
    // this object and lives no longer than it.
    const Json &operator[](const std::string &key) const {
        for (const auto &m : members) {
            if (m.first == key) {
                return m.second;
            }
        }
        static const Json none;
        return none;
    }
};

bool parse_json(const std::string &s, size_t &at, Json &out);

// Reads a string from its opening quote and leaves at just behind the closing one. Escapes are
// checked by their letter but not added to out, so a\nb written with an escape is read as ab.
bool parse_json_string(const std::string &s, size_t &at, std::string &out) {
    if (at >= s.size() || s[at] != '"') {
        return false;
    }
    for (at++; at < s.size() && s[at] != '"'; at++) {
        // Control characters must be escaped in JSON. Without the cast, bytes from 0x80 up would
        // be negative where char is signed and would be rejected as well.
        if ((unsigned char)s[at] < 0x20) {
            return false;
        }
        if (s[at] == '\\') {
            at++;
            if (at >= s.size() || std::string("\"\\/bfnrtu").find(s[at]) == std::string::npos) {
                return false;
            }
            if (s[at] == 'u') {
                // at stands on the u; four steps bring it to the last digit, and the loop's own
                // at++ passes that. If this runs beyond the end, the return below gives false.
                at += 4;
            }
            continue;
        }
        out += s[at];
    }
    // False when the text ended before a closing quote; otherwise at moves past the quote.
    return at++ < s.size();
}

// Reads one value starting exactly at at and leaves at behind it. No white space is skipped, so
// only compact JSON is accepted. On false, at and out may be partly advanced and filled.
bool parse_json(const std::string &s, size_t &at, Json &out) {
    if (at >= s.size()) {
        return false;
    }
    const char c = s[at];
    if (c == '{' || c == '[') {
        out.kind = c;
        const char close = c == '{' ? '}' : ']';
        at++;
        // Empty containers are settled here, so the loop below can demand a value after each
        // comma: in [1,] the closing bracket is then read as an empty scalar and refused.
        if (at < s.size() && s[at] == close) {
            at++;
            return true;
        }
        for (;;) {
            Json value;
            if (c == '{') {
                std::string key;
                // The order of the conditions matters: the key moves at to the colon, the bound is
                // checked before s[at++] reads it, and the value is parsed only after the colon
                // was found.
                if (!parse_json_string(s, at, key) || at >= s.size() || s[at++] != ':' ||
                    !parse_json(s, at, value)) {
                    return false;
                }
                out.members.push_back({key, value});
            } else {
                if (!parse_json(s, at, value)) {
                    return false;
                }
                out.items.push_back(value);
            }
            if (at < s.size() && s[at] == ',') {
                at++;
                continue;
            }
            // Anything but a comma has to be the bracket that matches the opening one, so {"a":1]
            // is refused.
            return at < s.size() && s[at++] == close;
        }
    }
    if (c == '"') {
        out.kind = '"';
        return parse_json_string(s, at, out.text);
    }
    static const std::regex number("-?(0|[1-9][0-9]*)(\\.[0-9]+)?([eE][-+]?[0-9]+)?");
    static const std::regex literal("null|true|false");
    // A number or literal reaches up to the next comma or closing bracket, or to the end. Stray
    // characters and spaces therefore stay in the text and make both patterns fail. The text is
    // kept as written, which allows exact comparison with the statistics file.
    size_t end = at;
    while (end < s.size() && std::string(",]}").find(s[end]) == std::string::npos) {
        end++;
    }
    out.text = s.substr(at, end - at);
    at = end;
    out.kind = std::regex_match(out.text, number) ? 'n' : 'l';
    return out.kind == 'n' || std::regex_match(out.text, literal);
}

Json parse_record(const std::string &line) {
    Json j;
    size_t at = 0;
    // The value must use up the whole line, so text behind the closing brace fails. A failure is
    // only reported; the caller goes on with what was read.
    EXPECT_TRUE(parse_json(line, at, j) && at == line.size() && j.kind == '{') << line;
    return j;
}

// The ", "-separated fields of a line.
std::vector<std::string> fields(const std::string &line) {
    std::vector<std::string> f;
    size_t start = 0;
    // The first search starts at 0 and later ones behind the last separator: "a, b" gives a, then
    // start = 3 and the rest b. A line without a separator gives one field, an empty line one
    // empty field.
    for (size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", start)) {
        f.push_back(line.substr(start, at - start));
        start = at + 2;
    }
    f.push_back(line.substr(start));
    return f;
}

TEST(Options, RecordAndTraceAgreeWithTheStatisticsFile) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        std::string dir = workdir();
        const bool morsund = std::string(program) == "morsund";
        const std::vector<std::string> args =
            with(positional(program, "1", "3"),
                 {"--record=out/rec.jsonl", "--trace=out/trace.tsv", "--seed=4294967294"}, 2);
        Transcript t = run_clocked(program, args, dir, 1700000000);
        // the record and the trace go where they are told: a directory that does not exist is
        // an output that cannot be opened
        EXPECT_EQ(t.run.status, 1);
        // Both paths lie in the missing directory, but only the trace is reported, and it is the
        // whole of stdout: the program stops before any run prints.
        EXPECT_EQ(t.run.out, "Open failed for output out/trace.tsv\n");
        fs::create_directories(dir + "/out");
        write_file(dir + "/out/rec.jsonl", "{\"an\":\"earlier record\"}\n");
        t = run_clocked(program, args, dir, 1700000000);
        ASSERT_EQ(t.run.status, 0) << t.run.err;
        std::vector<std::string> stats = split_lines(t.statistic);
        // Three runs give seven lines: the runs are at index 2 to 4 and the summary at index 6.
        ASSERT_EQ(stats.size(), 7u);
        std::vector<std::string> records = split_lines(read_file(dir + "/out/rec.jsonl"));
        ASSERT_EQ(records.size(), 2u); // appended, never truncated
        Json r = parse_record(records[1]);
        EXPECT_EQ(r["program"].text, program);
        EXPECT_EQ(r["version"].text, TEST_PROJECT_VERSION);
        EXPECT_EQ(r["instance"].text, "./instances/ds/g.graph");
        EXPECT_EQ(r["n"].text, "40");
        // Eight cliques of 10 edges each plus 8 ring edges: 80 + 8 = 88.
        EXPECT_EQ(r["m"].text, "88");
        EXPECT_EQ(r["parameters"]["runTime"].text, "1");
        EXPECT_EQ(r["parameters"]["nbRepeat"].text, "3");
        // The lookup of a parameter that mollan does not have gives the empty text.
        EXPECT_EQ(r["parameters"]["L0"].text, std::string(program) != "mollan" ? "0.1" : "");
        EXPECT_EQ(r["seedFrom"].text, "option");
        ASSERT_EQ(r["runs"].items.size(), 3u);
        const char *seeds[] = {"4294967294", "4294967295", "1"}; // 0 is skipped
        std::vector<std::string> trace = split_lines(read_file(dir + "/out/trace.tsv"));
        for (size_t i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            const Json &run = r["runs"].items[i];
            std::vector<std::string> line = fields(stats[2 + i]);
            EXPECT_EQ(run["run"].text, std::to_string(i));
            EXPECT_EQ(run["seed"].text, seeds[i]);
            EXPECT_EQ(run["conductance"].text, line[0]);
            char text[32];
            // The value is the conductance scaled by 10^10: 227272727 becomes 0.0227272727.
            // Formatting it with ten decimals makes it comparable as text with the statistics
            // line.
            snprintf(text, sizeof text, "%.10lf", std::stod(run["value"].text) / 1e10);
            EXPECT_EQ(text, line[0]);
            EXPECT_EQ(run["hitTime"].text, line[1]);
            // the trace: the run's improvements, strictly better each time, the last one the
            // run's line in the statistics file (value and hit time)
            std::vector<std::vector<std::string>> improvements;
            // The trace holds the lines of all runs, so each pass filters by the run number in the
            // first field. The others are the seed, the time and the conductance. The count is
            // checked on every line, so a header of another shape would fail.
            for (const std::string &l : trace) {
                std::vector<std::string> f;
                std::stringstream in(l);
                std::string field;
                while (std::getline(in, field, '\t')) {
                    f.push_back(field);
                }
                ASSERT_EQ(f.size(), 4u) << l;
                if (f[0] == std::to_string(i)) {
                    EXPECT_EQ(f[1], seeds[i]);
                    improvements.push_back(f);
                }
            }
            // Has to be an ASSERT, since back() below needs at least one element.
            ASSERT_FALSE(improvements.empty());
            for (size_t k = 1; k < improvements.size(); k++) {
                EXPECT_LT(std::stod(improvements[k][3]), std::stod(improvements[k - 1][3]));
                // Times may be equal, because the hit time is not required to advance between two
                // improvements; only the value must strictly fall.
                EXPECT_GE(std::stod(improvements[k][2]), std::stod(improvements[k - 1][2]));
            }
            EXPECT_EQ(improvements.back()[3], line[0]);
            EXPECT_EQ(improvements.back()[2], line[1]);
        }
        std::vector<std::string> summary = fields(stats[6]);
        // The shift applies to every summary field from index 5 on: the best is field 5 for
        // kelvane and mollan and field 6 for morsund.
        const size_t b = morsund ? 1 : 0; // morsund's METIS objective comes before the best
        EXPECT_EQ(r["best"]["conductance"].text, summary[5 + b]);
        EXPECT_EQ(r["worst"]["conductance"].text, summary[6 + b]);
        EXPECT_EQ(r["average"].text, summary[7 + b]);
        EXPECT_EQ(r["hitTime"].text + "(s)", summary[8 + b]);
        EXPECT_EQ(r["successes"].text + "/3", summary[9 + b]);
        EXPECT_EQ(r["standardDeviation"].text, summary[10 + b]);
        if (morsund) {
            EXPECT_EQ(r["metis"]["file"].text, "./metis/ds/g.part");
            EXPECT_EQ(r["metis"]["conductance"].text, summary[5]);
            // Field 12 follows the standard deviation, which is at 10 + 1 = 11 for morsund.
            EXPECT_EQ(r["improved"].text, summary[12]);
        } else {
            // The key is absent altogether; a null would have kind 'l'.
            EXPECT_EQ(r["metis"].kind, 0);
        }
        // No --partition was given, and the record says so with a null instead of leaving the key
        // out.
        EXPECT_EQ(r["partition"].text, "null");
    }
}

TEST(Options, DefaultOutputsAreUnchangedByRecordTraceAndPartition) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        std::string plain = workdir();
        std::string optioned = workdir();
        Transcript a = run_clocked(program, positional(program, "1", "2"), plain, 1700000000);
        Transcript b = run_clocked(
            program,
            with(positional(program, "1", "2"),
                 {"--record=rec.jsonl", "--trace=trace.tsv", "--partition=chosen.part"}, 1),
            optioned, 1700000000);
        ASSERT_EQ(a.run.status, 0);
        // This includes the clock readings: the options must not read the clock themselves, or the
        // runs would stop at another point of their search.
        expect_same(a, b);
        EXPECT_EQ(read_file(optioned + "/chosen.part"), b.partition);
        EXPECT_EQ(split_lines(read_file(optioned + "/rec.jsonl")).size(), 1u);
        EXPECT_FALSE(read_file(optioned + "/trace.tsv").empty());
    }
}

TEST(Options, AFailedResultLineLeavesNoRecordAndNoTrace) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        std::string dir = workdir();
        std::string earlier;
        // The line has 29 bytes, so the loop stops after 565 of them, at 16385 bytes.
        while (earlier.size() < 16384) {
            earlier += "an earlier experiment's line\n";
        }
        write_file(dir + "/finalResult.xlsx", earlier);
        write_file(dir + "/rec.jsonl", "{}\n");
        write_file(dir + "/trace.tsv", "0\t1\t0.000000\t0.5000000000\n");
        // Leaves room for 20 more bytes in the result file, so writing the new line can begin but
        // not finish. The limit holds for each file by itself, so outputs shorter than it are not
        // hindered.
        const rlim_t limit = (rlim_t)earlier.size() + 20;
        RunResult r = run_program(
            program_path(program),
            with(positional(program, "0", "1"), {"--record=rec.jsonl", "--trace=trace.tsv"}, 0),
            dir, {}, [limit] {
                // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write
                // fail with EFBIG, which the program can report. Ignored signals and resource
                // limits both survive exec.
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit size_limit = {limit, limit};
                setrlimit(RLIMIT_FSIZE, &size_limit);
            });
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("Write failed for output ./finalResult.xlsx\n"), std::string::npos);
        // Compared inside EXPECT_TRUE, so a failure prints the short message and not two texts of
        // 16 KB.
        EXPECT_TRUE(read_file(dir + "/finalResult.xlsx") == earlier) << "the result file changed";
        // Both files had content before the run, so this shows that they were neither extended nor
        // emptied or replaced.
        EXPECT_EQ(read_file(dir + "/rec.jsonl"), "{}\n");
        EXPECT_EQ(read_file(dir + "/trace.tsv"), "0\t1\t0.000000\t0.5000000000\n");
    }
}

} // namespace

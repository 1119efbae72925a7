// Reference trajectories: complete runs of the three programs under the load-time clock
// (fake_clock, loaded with LD_PRELOAD), compared with the recorded outputs in this directory.
// Each case's transcript holds the exit status, the number of clock readings, standard output,
// standard error, the statistics file, the result file and the written partition. Small cases
// are compared as text; large ones through FNV-1a digests of each section, with the digest of
// the generated graph stored too, so that a change of the generator is told apart from a change
// of the programs.
//
// The recorded files are the verified behaviour. A difference is a fault of the change that
// caused it, never a reason to record again (REFERENCE_RECORD=1 exists only to add new cases).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// One run of one program. A change to the graph, partition, parameters or clock values of an
// existing case changes the run, which then no longer belongs to its recorded file.
struct Case {
    // Also the name of the test and of the recorded file, so it must be unique and, as GoogleTest
    // demands, hold only letters, digits and underscores.
    std::string name;
    std::string program;
    // A function and not a text, so the large graphs are generated only when their test runs and
    // not while the table is built.
    std::function<std::string()> graph;
    // Empty for the other programs. Calling an empty std::function throws, so transcript asks for
    // the program before it calls this.
    std::function<std::string()> partition; // morsund only
    // Seven values for kelvane and morsund, two for mollan. The runtime0 cases pass 0 as the first
    // value, the depth0 cases as the fourth.
    std::vector<std::string> parameters;    // the arguments after the file names
    // With 2000000, each reading moves the clock by 2 ms, so one virtual second passes in 500
    // readings, however fast the machine is.
    long long step_ns;                      // clock advance per reading
    long long start;                        // virtual origin, whole seconds
    // Also decides the suite, Small or Large, in which the case runs.
    bool digest;                            // compare digests instead of text
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failure would print the bytes of the object.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// For an odd n the second side is the larger one: n = 5 gives 0 0 1 1 1.
std::vector<int> first_half(std::int64_t n) {
    std::vector<int> side((size_t)n);
    for (std::int64_t i = 0; i < n; i++) {
        side[(size_t)i] = i < n / 2 ? 0 : 1;
    }
    return side;
}

// Numbers the vertices row by row. For 6 x 7, cols / 2 is 3, so columns 0 to 2 (18 vertices) go to
// side 0 and the other four (24 vertices) to side 1.
std::vector<int> grid_columns(int rows, int cols) {
    std::vector<int> side((size_t)rows * cols);
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            side[(size_t)r * cols + c] = c < cols / 2 ? 0 : 1;
        }
    }
    return side;
}

// Generates the graph again just for the coordinates of its vertices. n and seed_value must be
// those of the graph in the same case, or the halves would belong to other points.
std::vector<int> geometric_halves(std::int64_t n, std::uint64_t seed_value) {
    std::vector<std::int64_t> x;
    build_random_geometric(n, seed_value, &x);
    std::vector<int> side((size_t)n);
    for (std::int64_t i = 0; i < n; i++) {
        side[(size_t)i] = x[(size_t)i] < GEOMETRIC_SIDE / 2 ? 0 : 1;
    }
    return side;
}

// 64-bit FNV-1a of a text.
std::uint64_t hash_fnv1a(const std::string &text) {
    std::uint64_t hash = 1469598103934665603ULL;
    // Plain char may be signed; unsigned char keeps bytes from 128 up from being sign-extended
    // into the upper bits of the hash.
    for (unsigned char c : text) {
        // The exclusive or comes before the multiplication; swapping them gives other digests than
        // those recorded. The product wraps modulo 2^64, which is well defined for unsigned
        // integers.
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::vector<Case> cases() {
    // The inner lambdas here and below capture by value, because they are called long after
    // cases() has returned and its locals are gone.
    auto text = [](const std::string &t) { return [t] { return t; }; };
    auto grid_text = [](int r, int c) { return [r, c] { return format_metis(build_grid(r, c)); }; };
    auto ring_text = [] { return format_metis(build_ring_of_cliques(8, 12)); };
    auto geo_text = [](std::int64_t n, std::uint64_t s) {
        return [n, s] { return format_metis(build_random_geometric(n, s)); };
    };
    auto pa_text = [](std::int64_t n, int k, std::uint64_t s) {
        return [n, k, s] { return format_metis(build_preferential_attachment(n, k, s)); };
    };
    auto none = std::function<std::string()>();
    // Vertices 1, 2 and 6 are on side 0. That cuts 1-3, 2-3, 4-6 and 5-6, four of the seven edges,
    // while the best split cuts only the bridge 3-4.
    const std::string six_split = "0\n0\n1\n1\n1\n0\n";
    const std::string ring_split = [] {
        // 96 is 8 * 12, the vertex count of ring_text, and must follow it. Vertices 0 to 4 get
        // side 0, 5 to 9 side 1, 10 to 14 side 0 again; as 5 does not divide 12, the pattern
        // shifts from one group of twelve to the next.
        std::vector<int> side(96);
        for (int i = 0; i < 96; i++) {
            side[(size_t)i] = (i / 5) % 2; // cuts through the cliques: much to improve
        }
        return format_partition(side);
    }();
    // Twelve lines for two cliques of five and two isolated vertices. Read in that order, the
    // cliques are split 3 to 2 and 2 to 3, and each side gets one isolated vertex.
    const std::string cliques_split = "0\n0\n0\n1\n1\n1\n1\n0\n0\n1\n0\n1\n";
    // A morsund case names its graph and its partition separately, so size and seed appear twice
    // and must agree, as in geo_text(300, 11) with geometric_halves(300, 11).
    return {
        // kelvane
        {"kelvane_triangles",
         "kelvane",
         text(TWO_TRIANGLES),
         none,
         {"1", "2", "10", "20", "3", "0.5", "0.5"},
         2000000,
         1700000000,
         false},
        {"kelvane_grid6x7",
         "kelvane",
         grid_text(6, 7),
         none,
         {"1", "3", "10", "100", "5", "0.1", "0.5"},
         1000000,
         1700000100,
         false},
        {"kelvane_ring8x12",
         "kelvane",
         ring_text,
         none,
         {"1", "2", "10", "200", "10", "0.05", "0.8"},
         500000,
         1700000200,
         false},
        {"kelvane_geometric300",
         "kelvane",
         geo_text(300, 11),
         none,
         {"1", "2", "5", "500", "20", "0.02", "0.3"},
         250000,
         1700000300,
         false},
        {"kelvane_powerlaw500",
         "kelvane",
         pa_text(500, 2, 12),
         none,
         {"1", "2", "10", "1000", "1000", "0.01", "0.8"},
         250000,
         1700000400,
         false},
        // two disjoint cliques of five and two isolated vertices: the cut can become empty
        {"kelvane_cliques_isolated",
         "kelvane",
         [] { return format_metis(build_cliques(2, 5, 2)); },
         none,
         {"1", "2", "10", "10", "2", "0.3", "0.5"},
         5000000,
         1700000500,
         false},
        {"kelvane_star10",
         "kelvane",
         [] { return format_metis(build_star(9)); },
         none,
         {"1", "2", "10", "10", "2", "0.3", "0.5"},
         5000000,
         1700000600,
         false},
        {"kelvane_edge",
         "kelvane",
         text("2 1\n2\n1\n"),
         none,
         {"1", "1", "10", "10", "2", "0.5", "0.5"},
         10000000,
         1700000700,
         false},
        {"kelvane_geometric300_shallow",
         "kelvane",
         geo_text(300, 11),
         none,
         {"1", "2", "10", "3", "5", "0.05", "0.9"},
         100000,
         1700000800,
         false},
        {"kelvane_powerlaw500_shallow",
         "kelvane",
         pa_text(500, 2, 12),
         none,
         {"1", "2", "5", "2", "3", "0.03", "0.9"},
         100000,
         1700000900,
         false},
        {"kelvane_tree400_shallow",
         "kelvane",
         pa_text(400, 1, 13),
         none,
         {"1", "2", "10", "1", "4", "0.1", "0.9"},
         100000,
         1700000920,
         false},
        // without tabu moves (D = 0) the explorations start from perturbed states and improve
        {"kelvane_geometric300_depth0",
         "kelvane",
         geo_text(300, 11),
         none,
         {"1", "2", "10", "0", "2", "0.5", "0.9"},
         100000,
         1700000930,
         false},
        {"kelvane_ring8x12_runtime0",
         "kelvane",
         ring_text,
         none,
         {"0", "2", "10", "200", "10", "0.05", "0.8"},
         500000,
         1700000950,
         false},
        // morsund
        {"morsund_triangles",
         "morsund",
         text(TWO_TRIANGLES),
         text(six_split),
         {"1", "2", "10", "20", "3", "0.5", "0.5"},
         2000000,
         1700001000,
         false},
        {"morsund_grid6x7",
         "morsund",
         grid_text(6, 7),
         [] { return format_partition(grid_columns(6, 7)); },
         {"1", "2", "10", "100", "5", "0.1", "0.5"},
         1000000,
         1700001100,
         false},
        {"morsund_ring8x12",
         "morsund",
         ring_text,
         text(ring_split),
         {"1", "2", "10", "200", "10", "0.05", "0.8"},
         500000,
         1700001200,
         false},
        {"morsund_geometric300",
         "morsund",
         geo_text(300, 11),
         [] { return format_partition(geometric_halves(300, 11)); },
         {"1", "2", "5", "500", "20", "0.02", "0.3"},
         250000,
         1700001300,
         false},
        {"morsund_powerlaw500",
         "morsund",
         pa_text(500, 2, 12),
         [] { return format_partition(first_half(500)); },
         {"1", "2", "10", "1000", "1000", "0.01", "0.8"},
         250000,
         1700001400,
         false},
        {"morsund_cliques_isolated",
         "morsund",
         [] { return format_metis(build_cliques(2, 5, 2)); },
         text(cliques_split),
         {"1", "2", "10", "10", "2", "0.3", "0.5"},
         5000000,
         1700001500,
         false},
        {"morsund_geometric300_shallow",
         "morsund",
         geo_text(300, 11),
         [] { return format_partition(first_half(300)); },
         {"1", "2", "10", "2", "5", "0.1", "0.9"},
         100000,
         1700001600,
         false},
        {"morsund_tree400_shallow",
         "morsund",
         pa_text(400, 1, 13),
         [] { return format_partition(first_half(400)); },
         {"1", "2", "10", "1", "4", "0.1", "0.9"},
         100000,
         1700001700,
         false},
        {"morsund_tree400_depth0",
         "morsund",
         pa_text(400, 1, 13),
         [] { return format_partition(first_half(400)); },
         {"1", "2", "10", "0", "3", "0.3", "0.9"},
         100000,
         1700001800,
         false},
        // mollan
        {"mollan_triangles",
         "mollan",
         text(TWO_TRIANGLES),
         none,
         {"1", "2"},
         100000,
         1700002000,
         false},
        {"mollan_grid6x7", "mollan", grid_text(6, 7), none, {"1", "2"}, 20000, 1700002100, false},
        {"mollan_ring8x12", "mollan", ring_text, none, {"1", "2"}, 20000, 1700002200, false},
        {"mollan_geometric300",
         "mollan",
         geo_text(300, 11),
         none,
         {"1", "1"},
         10000,
         1700002300,
         false},
        {"mollan_star10",
         "mollan",
         [] { return format_metis(build_star(9)); },
         none,
         {"1", "1"},
         100000,
         1700002400,
         false},
        {"mollan_ring8x12_runtime0",
         "mollan",
         ring_text,
         none,
         {"0", "2"},
         20000,
         1700002500,
         false},
        // large graphs, compared through digests
        {"kelvane_grid100x100",
         "kelvane",
         grid_text(100, 100),
         none,
         {"1", "1", "10", "1000", "100", "0.01", "0.8"},
         250000,
         1700003000,
         true},
        {"kelvane_geometric20000",
         "kelvane",
         geo_text(20000, 21),
         none,
         {"1", "1", "10", "1000", "100", "0.005", "0.8"},
         250000,
         1700003100,
         true},
        {"morsund_grid100x100",
         "morsund",
         grid_text(100, 100),
         [] { return format_partition(grid_columns(100, 100)); },
         {"1", "2", "10", "1000", "100", "0.01", "0.8"},
         100000,
         1700004000,
         true},
        {"morsund_geometric20000",
         "morsund",
         geo_text(20000, 21),
         [] { return format_partition(geometric_halves(20000, 21)); },
         {"1", "2", "10", "1000", "100", "0.005", "0.8"},
         100000,
         1700004100,
         true},
        {"morsund_powerlaw50000",
         "morsund",
         pa_text(50000, 2, 22),
         [] { return format_partition(first_half(50000)); },
         {"1", "2", "10", "1000", "100", "0.002", "0.8"},
         100000,
         1700004200,
         true},
        {"mollan_grid100x100",
         "mollan",
         grid_text(100, 100),
         none,
         {"1", "1"},
         2000000,
         1700005000,
         true},
        {"mollan_powerlaw50000",
         "mollan",
         pa_text(50000, 2, 22),
         none,
         {"1", "1"},
         5000000,
         1700005100,
         true},
    };
}

std::string hex(std::uint64_t value) {
    char text[24];
    // Sixteen digits with leading zeros and the final null take 17 of the 24 bytes. The cast makes
    // the argument fit %llx where std::uint64_t is unsigned long.
    snprintf(text, sizeof text, "%016llx", (unsigned long long)value);
    return text;
}

// One section of a transcript: its text, or for digest cases its digest and size.
std::string section(const std::string &title, const std::string &content, bool digest) {
    // The text goes in unchanged. No newline is added, so output that lacks its last one has the
    // next "== " heading on the same line and differs from output that has it.
    std::string body = digest ? "fnv1a=" + hex(hash_fnv1a(content)) +
                                    " bytes=" + std::to_string(content.size()) + "\n"
                              : content;
    return "== " + title + "\n" + body;
}

// The marker tells a file that was not written from an empty one. In a digest case the marker
// itself is hashed, so an absent file shows as bytes=9.
std::string read_if_exists(const std::string &path) {
    return fs::exists(path) ? read_file(path) : std::string("(absent)\n");
}

// Runs the program in a fresh directory and joins all it left behind into one text. The order and
// titles of the sections are part of the recorded files, so changing either makes the comparison
// fail.
std::string transcript(const Case &c) {
    const std::string graph = c.graph();
    const std::string dir = make_workdir(graph, "g.graph");
    fs::create_directories(dir + "/partitions/ds");
    // The order is graph, partition for morsund only, "ds", then the parameters: mollan_triangles
    // runs with "g.graph ds 1 2". "ds" is also the directory name in the partition and statistics
    // paths below.
    std::vector<std::string> args = {"g.graph"};
    if (c.program == "morsund") {
        write_file(dir + "/metis/ds/g.part", c.partition());
        args.push_back("g.part");
    }
    args.push_back("ds");
    args.insert(args.end(), c.parameters.begin(), c.parameters.end());
    // AddressSanitizer stops a program when another library is loaded ahead of its runtime, as
    // LD_PRELOAD does here; verify_asan_link_order=0 turns that check off. Options already set are
    // kept in front of it, and the null test is needed because std::string cannot be built from a
    // null pointer.
    const char *asan = getenv("ASAN_OPTIONS");
    // The case's origin and step drive the clock, and the number of readings is left in .readings,
    // which goes into the transcript below.
    std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + FAKE_CLOCK_LIBRARY,
        "FAKE_CLOCK_START=" + std::to_string(c.start),
        "FAKE_CLOCK_STEP_NS=" + std::to_string(c.step_ns),
        "FAKE_CLOCK_COUNT_FILE=" + dir + "/.readings",
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
    };
    RunResult r = run_program(program_path(c.program), args, dir, env);
    std::string t;
    // Only digest cases record their inputs. The partition function is called a second time here,
    // so it must return the same text on each call.
    if (c.digest) {
        t += section("graph", graph, true);
        if (c.program == "morsund") {
            t += section("partition", c.partition(), true);
        }
    }
    // The status and the number of readings stay readable in digest cases too. One reading more or
    // less moves all later times, so the count helps to explain other differences.
    t += "== status\n" + std::to_string(r.status) + "\n";
    t += "== clock readings\n" + read_if_exists(dir + "/.readings");
    t += section("stdout", r.out, c.digest);
    t += section("stderr", r.err, c.digest);
    t += section("statistics", read_if_exists(dir + "/statistics/ds/g.graph.statistic"), c.digest);
    t += section("finalResult.xlsx", read_if_exists(dir + "/finalResult.xlsx"), c.digest);
    t += section("partition file", read_if_exists(dir + "/partitions/ds/g.graph.part"), c.digest);
    // Only now, since the sections above read their files from this directory.
    fs::remove_all(dir);
    return t;
}

// Each line must begin with '#', because stored_transcript drops just such lines. The wording
// takes no part in the comparison.
const char *fixtureHeader =
    "# Reference trajectory, recorded from the verified behaviour of the programs: a complete\n"
    "# run under the load-time clock of tests/support/fake_clock.c (see reference_test.cpp for\n"
    "# the graph, the arguments and the clock). Any difference is a fault of the change that\n"
    "# caused it; this file is never recorded again.\n";

// The transcript stored in a fixture: everything after its '#' header lines.
std::string stored_transcript(const std::string &text) {
    size_t pos = 0;
    // Stops at the first line without '#', so such lines further down are kept. In "# a\n# b\n==
    // status\n" pos goes from 0 to 4 to 8, where the transcript begins. A header line without a
    // newline ends the text, and the result is empty.
    while (pos < text.size() && text[pos] == '#') {
        size_t end = text.find('\n', pos);
        pos = end == std::string::npos ? text.size() : end + 1;
    }
    return text.substr(pos);
}

class ReferenceTrajectory : public testing::TestWithParam<Case> {};

TEST_P(ReferenceTrajectory, OutputsAreUnchanged) {
    const Case &c = GetParam();
    const std::string path = std::string(REFERENCE_DIR) + "/" + c.name + ".txt";
    const std::string actual = transcript(c);
    const char *record = getenv("REFERENCE_RECORD");
    // Recording needs the variable to be exactly "1" and the file to be absent, so an existing
    // record is never overwritten. A new one is then read back and compared like the others.
    if (record != nullptr && std::string(record) == "1" && !fs::exists(path)) {
        write_file(path, fixtureHeader + actual);
    }
    // Without a record the test fails here, before read_file is called on a path that does not
    // exist.
    ASSERT_TRUE(fs::exists(path)) << "no recorded trajectory " << path;
    EXPECT_EQ(stored_transcript(read_file(path)), actual) << c.name;
}

// Makes the test names end in the case name instead of an index, as in
// Small/ReferenceTrajectory.OutputsAreUnchanged/kelvane_edge, so a case keeps its test name when
// others are added before it.
std::string case_name(const testing::TestParamInfo<Case> &info) {
    return info.param.name;
}

// Copies the chosen cases in table order. The copies hold the graph and partition functions, and
// none of these is called here.
std::vector<Case> select(bool digest) {
    std::vector<Case> chosen;
    for (const Case &c : cases()) {
        if (c.digest == digest) {
            chosen.push_back(c);
        }
    }
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(Small, ReferenceTrajectory, testing::ValuesIn(select(false)), case_name);
INSTANTIATE_TEST_SUITE_P(Large, ReferenceTrajectory, testing::ValuesIn(select(true)), case_name);

} // namespace

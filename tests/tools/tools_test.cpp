// graph2metis and conductance-eval: conversions of irregular edge lists and MatrixMarket files
// round-tripped through the programs' reader, every rejection, and hand-computed conductances.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if GZIP_AVAILABLE
#include <zlib.h>
#endif
#if ZSTD_AVAILABLE
#include <zstd.h>
#endif

#include "common/graph.h"

#include "kelvane/memory.h"
#include "support/test_support.h"

namespace {

// Runs the two command-line tools as child processes on small inputs and compares exit status,
// standard output, standard error and the map file with expected text. The fixture gives each test
// a temporary directory, and its helpers write the input under a fixed name there and start the
// tool. Converted graphs are also loaded through the reader linked into this process, which leaves
// its result in global tables that are released before the next load. Most tests walk a table of
// cases, so files from one case stay in the directory until a later case overwrites or removes
// them.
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
    // Overwrites input.txt on each call and puts the options before the file name. A map file
    // written by an earlier call is left alone, so a test that checks for the absence or the
    // content of map.txt has to take earlier calls into account.
    RunResult convert(const std::string &input, const std::vector<std::string> &options = {}) {
        write_file(dir + "/input.txt", input);
        std::vector<std::string> args = options;
        args.push_back("input.txt");
        return run_program(tool_path("graph2metis"), args, dir);
    }
    // Both files are replaced on each call and stay there afterwards; a later run_program call in
    // the same test sees the graph and partition of the last case.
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
        // The child shows only whether the reader accepts the text: what it loads into its globals
        // is lost when it exits, hence the second load below in this process.
        EXPECT_EXIT(
            {
                load_graph_path(path);
                exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << metis;
        // HasFailure covers the whole current test, not just the child's exit. After any earlier
        // failed check this returns an empty set without loading, so a caller that compares the
        // edges may report a second failure that only follows from the first.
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
                // An edge appears in the lists of both its ends, and ordering the pair makes the
                // two sightings one set element. For the path 1-2-3 the lists hold 4 entries,
                // giving {1,2} twice and {2,3} twice, so the set ends with 2 edges. The + 1 turns
                // the reader's 0-based vertices into the 1-based numbers of the METIS text.
                edges.insert({std::min(u, v) + 1, std::max(u, v) + 1});
                entries++;
            }
        }
        // Counts raw list entries, not set elements, because the set would hide a neighbour listed
        // twice.
        EXPECT_EQ(entries, 2 * nbEdges);
        // The edges have been copied out, so the global graph can go. Callers run this in a loop,
        // and each load has to start from released tables.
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
        std::string format = "an edge list"; // what the first line on stderr says was read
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
         "1 1\n2 2\n3 3\n4 4\n5 5\n", "a MatrixMarket coordinate file"},
        {"MatrixMarket real general: values ignored, both triangles merged",
         "%%MatrixMarket matrix coordinate real general\n3 3 5\n1 2 0.5\n2 1 -1e3\n2 3 "
         "7\n3 2 7\n1 1 2.0\n",
         "3 2\n2\n1 3\n2\n", "dropped 1 self loops and 2 repeated", "1 1\n2 2\n3 3\n",
         "a MatrixMarket coordinate file"},
        {"MatrixMarket banner words in capitals, carriage returns",
         "%%MatrixMarket MATRIX Coordinate Integer Symmetric\r\n2 2 1\r\n2 1 4\r\n", "2 1\n2\n1\n",
         "dropped 0 self loops and 0 repeated", "1 1\n2 2\n", "a MatrixMarket coordinate file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert(c.input, {"--map=map.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.metis);
        const std::vector<std::string> lines = split_lines(r.err);
        // A successful conversion prints exactly two lines, the format read and then the summary.
        // The check is an ASSERT because both lines are indexed below.
        ASSERT_EQ(lines.size(), 2u) << r.err;
        EXPECT_EQ(lines[0], "graph2metis: input.txt: read " + c.format);
        EXPECT_NE(lines[1].find(c.counts), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir + "/map.txt"), c.map);
        // The returned edges are not needed here since the text was already compared; the call is
        // made for the checks inside it, which show that the reader accepts the expected text.
        read_back(r.out);
    }
}

// Random edge lists over scattered ids, with reversed, repeated and self-loop edges in any
// order: the reader sees exactly the distinct edges, renumbered through the map.
TEST_F(Tools, ConverterRoundTripsRandomEdgeListsThroughTheReader) {
    // The standard fixes the output sequence of mt19937_64 for a given seed, and the draws are
    // reduced with % instead of a library distribution, so the trials can be repeated with any
    // standard library.
    std::mt19937_64 random(12345);
    for (int trial = 0; trial < 20; trial++) {
        SCOPED_TRACE(trial);
        std::vector<std::uint64_t> ids;
        int n = 2 + (int)(random() % 60);
        for (int k = 0; k < n; k++) {
            // About a quarter of the ids use the full 64-bit range and the others lie below 1000.
            // The small ones may coincide, so ids can hold the same value at several positions.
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
            // Compares values, not positions: besides the roughly one line in eight forced to be a
            // loop, two draws can hit the same id by chance, and the converter counts those as
            // self loops too.
            if (a == b) {
                loops++;
            } else {
                expected.insert({std::min(a, b), std::max(a, b)});
            }
        }
        // With nothing but self loops the converter exits with an error, which the rejection test
        // covers, so such a trial has no graph to compare.
        if (expected.empty()) {
            continue;
        }
        RunResult r = convert(input, {"--map=map.txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The unused element 0 lets the new 1-based number serve as the index. It also makes
        // size() the next number expected: the first map line must start with 1, the second with
        // 2, and so on without gaps.
        std::vector<std::uint64_t> old_of(1, 0); // 1-based
        for (const std::string &line : split_lines(read_file(dir + "/map.txt"))) {
            size_t blank = line.find(' ');
            ASSERT_EQ(std::stoull(line.substr(0, blank)), old_of.size());
            old_of.push_back(std::stoull(line.substr(blank + 1)));
        }
        EXPECT_TRUE(std::is_sorted(old_of.begin() + 1, old_of.end()));
        std::set<std::pair<std::uint64_t, std::uint64_t>> converted;
        for (const auto &[u, v] : read_back(r.out)) {
            // Translates the edge back to old ids. Since old_of is ascending, u < v keeps the
            // smaller old id first, so the pairs have the same form as those in expected and need
            // no reordering.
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
    // The message may stand anywhere in standard error, so the cases give only the telling part.
    // The id 18446744073709551616 is one more than the largest id accepted by the conversion test
    // above, which pins the 64-bit limit from both sides.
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
    // The failed --map=missing/map.txt case must not have created the directory on its way.
    EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
}

// The refusal of an input that needs no conversion: what the programs' reader accepts with the
// header's edge count matching its lines. --from=edges reads it as an edge list all the same
// (the header and each line's first two ids as edges: the wrong graph the refusal guards
// against).
TEST_F(Tools, ConverterRefusesMetisGraphsUnlessAskedForAnEdgeList) {
    const std::string refusal = "input.txt: already a METIS graph (the programs read it as ";
    const std::string advice = "use it as it is, or give --from=edges to read it as an edge list";
    // An empty refused selects the branch that expects a normal conversion. In the second case
    // both readings give the same triangle: the header 3 3 0 becomes a self loop on 3 with an
    // ignored extra column, and the three lines below it become the edges 2-3, 1-3 and 1-2.
    struct Case {
        const char *name;
        std::string input;
        std::string refused; // the counts of the refusal, or "" when converted as an edge list
        std::string asEdges; // stdout with --from=edges (and without it when not refused)
    } cases[] = {
        // the 4-cycle 1-2-3-4: as edges (4, 4), (2, 4), (1, 3), (2, 4), (1, 3)
        {"a 4-cycle", "4 4\n2 4\n1 3\n2 4\n1 3\n", "4 vertices and 4 edges", "4 2\n3\n4\n1\n2\n"},
        {"comments before the header, a format code 0, carriage returns",
         "% a METIS graph\n\n3 3 0\r\n2 3\r\n1 3\r\n1 2\r\n", "3 vertices and 3 edges",
         "3 3\n2 3\n1 3\n1 2\n"},
        // the reader accepts it with a warning: not a consistent METIS graph, so converted;
        // as edges (3, 5), (2, 3), (1, 3), (1, 2)
        {"a wrong edge count in the header", "3 5\n2 3\n1 3\n1 2\n", "",
         "4 4\n2 3\n1 3\n1 2 4\n3\n"},
        // 0-based ids: vertex count 0 in the reader's eyes
        {"an edge list the reader rejects", "0 1\n1 2\n2 0\n", "", "3 3\n2 3\n1 3\n1 2\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert(c.input, {"--map=map.txt"});
        if (c.refused.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.out, c.asEdges);
        } else {
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, refusal + c.refused + "): " + advice + "\n");
            // Nothing deletes map.txt between cases, so this holds only while the refused cases
            // stand before the converted ones, which do write a map. A refused case added at the
            // end would find the map of an earlier case.
            EXPECT_FALSE(std::filesystem::exists(dir + "/map.txt"));
        }
        RunResult edges = convert(c.input, {"--from=edges"});
        EXPECT_EQ(edges.status, 0) << edges.err;
        EXPECT_EQ(edges.out, c.asEdges);
        EXPECT_EQ(split_lines(edges.err).at(0), "graph2metis: input.txt: read an edge list");
    }
    // --from=edges reads a MatrixMarket banner as a comment like any line starting with %
    RunResult banner =
        convert("%%MatrixMarket matrix coordinate pattern general\n3 3 1\n2 1\n", {"--from=edges"});
    EXPECT_EQ(banner.status, 0) << banner.err;
    // Vertex 3 comes only from the size line, taken as a self loop, and so has the empty last
    // list.
    EXPECT_EQ(banner.out, "3 1\n2\n1\n\n"); // edges (3, 3) and (2, 1)
    // standard input is checked as well
    write_file(dir + "/cycle.graph", "4 4\n2 4\n1 3\n2 4\n1 3\n");
    RunResult piped =
        run_program("/bin/sh", {"-c", "cat cycle.graph | " + tool_path("graph2metis") + " -"}, dir);
    // The status of a shell pipeline is that of its last command, here the converter, not cat.
    EXPECT_EQ(piped.status, 255);
    // rfind with start position 0 can match only at the beginning, so comparing with 0 tests for a
    // prefix. The name shown for the input - is "standard input".
    EXPECT_EQ(piped.err.rfind("standard input: already a METIS graph", 0), 0u) << piped.err;
    for (const char *option : {"--from=metis", "--from", "--from="}) {
        RunResult bad = convert("1 2\n", {option});
        EXPECT_EQ(bad.status, 255) << option;
        EXPECT_NE(bad.err.find("--from takes one value: --from=edges"), std::string::npos)
            << bad.err;
    }
}

#if GZIP_AVAILABLE
// text as one gzip member
std::string gzip(const std::string &text) {
    z_stream stream = {};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own
    // zlib wrapper.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is asked after the initialisation so that it allows for the gzip wrapper. With
    // that much room a single deflate call with Z_FINISH completes the stream; with less it would
    // return Z_OK and the check below would fail.
    std::string out(deflateBound(&stream, (uLong)text.size()), '\0');
    stream.next_in = (Bytef *)text.data();
    stream.avail_in = (uInt)text.size();
    stream.next_out = (Bytef *)out.data();
    stream.avail_out = (uInt)out.size();
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
#endif

#if ZSTD_AVAILABLE
// text as one zstd frame with a content checksum
std::string zstd(const std::string &text) {
    ZSTD_CCtx *context = ZSTD_createCCtx();
    // The library writes no content checksum by default. The corrupt-input test needs one, since
    // it damages or cuts the last bytes of the frame and expects that to be noticed.
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    std::string out(ZSTD_compressBound(text.size()), '\0');
    // The result is either the compressed size or an error code in the same type, which only
    // ZSTD_isError tells apart.
    size_t size = ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
    EXPECT_FALSE(ZSTD_isError(size));
    out.resize(size);
    ZSTD_freeCCtx(context);
    return out;
}
#endif

// Compressed inputs give exactly the output of their text: the graph, the map and the summary
// line; only the line naming the format read differs.
TEST_F(Tools, ConverterReadsGzipAndZstdInputsAsTheirText) {
    std::mt19937_64 random(2024);
    std::string large = "# a larger edge list: the decompressed text outgrows its first buffer\n";
    for (int k = 0; k < 40000; k++) {
        // The language does not fix which of the two draws in this expression comes first, so the
        // text may differ between compilers. No expectation depends on it: the compressed run is
        // compared with a plain run on the same string.
        large += std::to_string(random() % 5000) + "\t" + std::to_string(random() % 5000) + "\n";
    }
    const std::string texts[] = {
        "# FromNodeId\tToNodeId\n0\t4\n4\t0\n0\t17\n4\t17\n17\t17\n17\t42\n",
        "%%MatrixMarket matrix coordinate pattern symmetric\n4 4 3\n2 1\n3 2\n4 3\n",
        large,
    };
    // The name goes into the expected format line, as in "gzip-compressed edge list", so variants
    // of one format share it. The trace adds the index to tell them apart.
    struct Compression {
        const char *name;
        std::function<std::string(const std::string &)> compress;
    };
    // The first element is used again after the loop for the pipe and for the refused METIS graph,
    // so it should remain a plain single-stream form of whichever library is available.
    std::vector<Compression> compressions;
#if GZIP_AVAILABLE
    compressions.push_back({"gzip", [](const std::string &t) { return gzip(t); }});
    // cat of two .gz files, split inside a line
    compressions.push_back({"gzip", [](const std::string &t) {
                                return gzip(t.substr(0, t.size() / 2)) +
                                       gzip(t.substr(t.size() / 2));
                            }});
    // Zero bytes after the last member count as padding and are accepted, unlike the text after
    // the stream in the corrupt-input test.
    compressions.push_back(
        {"gzip", [](const std::string &t) { return gzip(t) + std::string(7, '\0'); }});
#endif
#if ZSTD_AVAILABLE
    compressions.push_back({"zstd", [](const std::string &t) { return zstd(t); }});
    // Two frames in a row must be read as one text, just as two gzip members are; the cut at a
    // third of the length need not fall at a line end.
    compressions.push_back({"zstd", [](const std::string &t) {
                                return zstd(t.substr(0, t.size() / 3)) +
                                       zstd(t.substr(t.size() / 3));
                            }});
#endif
    if (compressions.empty()) {
        GTEST_SKIP() << "built without zlib and libzstd";
    }
    for (const std::string &text : texts) {
        const bool matrix = text[0] == '%';
        SCOPED_TRACE(text.substr(0, 60));
        RunResult plain = convert(text, {"--map=map.txt"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        const std::string plain_map = read_file(dir + "/map.txt");
        const std::vector<std::string> plain_err = split_lines(plain.err);
        ASSERT_EQ(plain_err.size(), 2u);
        for (size_t k = 0; k < compressions.size(); k++) {
            SCOPED_TRACE(std::string(compressions[k].name) + " variant " + std::to_string(k));
            // Without this the map of the plain run would still be there, and the comparison below
            // would pass even if the compressed run wrote none.
            std::filesystem::remove(dir + "/map.txt");
            // The packed bytes are stored under the same name, input.txt, so no file extension
            // gives the format away and the tool has to tell it from the content.
            RunResult packed = convert(compressions[k].compress(text), {"--map=map.txt"});
            ASSERT_EQ(packed.status, 0) << packed.err;
            EXPECT_EQ(packed.out, plain.out);
            EXPECT_EQ(read_file(dir + "/map.txt"), plain_map);
            const std::vector<std::string> err = split_lines(packed.err);
            ASSERT_EQ(err.size(), 2u) << packed.err;
            EXPECT_EQ(err[0], std::string("graph2metis: input.txt: read a ") +
                                  compressions[k].name + "-compressed " +
                                  (matrix ? "MatrixMarket coordinate file" : "edge list"));
            EXPECT_EQ(err[1], plain_err[1]);
        }
    }
    // from a pipe, and a compressed METIS graph refused like a plain one
    const std::string packed = compressions[0].compress(texts[0]);
    write_file(dir + "/edges.packed", packed);
    RunResult piped = run_program(
        "/bin/sh", {"-c", "cat edges.packed | " + tool_path("graph2metis") + " -"}, dir);
    EXPECT_EQ(piped.status, 0) << piped.err;
    // The ids 0, 4, 17 and 42 become 1 to 4. After dropping the loop 17-17 and the reversed 4-0,
    // the edges are 1-2, 1-3, 2-3 and 3-4, so vertex 3 lists 1 2 4.
    EXPECT_EQ(piped.out, "4 4\n2 3\n1 3\n1 2 4\n3\n");
    EXPECT_EQ(split_lines(piped.err).at(0), std::string("graph2metis: standard input: read a ") +
                                                compressions[0].name + "-compressed edge list");
    RunResult metis = convert(compressions[0].compress("3 3\n2 3\n1 3\n1 2\n"));
    EXPECT_EQ(metis.status, 255);
    EXPECT_EQ(metis.err.rfind("input.txt: already a METIS graph", 0), 0u) << metis.err;
}

// A compressed input that cannot be read whole: one line naming the file and the problem,
// status 255, nothing written.
TEST_F(Tools, ConverterRejectsCorruptCompressedInputs) {
    const std::string text = "1 2\n2 3\n3 1\n3 4\n";
    struct Case {
        std::string name;
        std::string bytes;
        std::string message; // after "input.txt: "
    };
    // Needs an explicit length for the xz bytes, because a string built from a plain literal would
    // stop at the first of its zero bytes. These two formats are recognised only to be refused
    // with advice, whatever libraries the build has.
    std::vector<Case> cases = {
        {"xz",
         std::string("\xfd"
                     "7zXZ\0\0\x04",
                     8),
         "xz-compressed: decompress it first (graph2metis reads gzip and zstd)"},
        {"bzip2", std::string("BZh91AY&SY\x01\x02", 12),
         "bzip2-compressed: decompress it first (graph2metis reads gzip and zstd)"},
    };
#if GZIP_AVAILABLE
    const std::string gz = gzip(text);
    std::string bad_crc = gz;
    // The trailer is 8 bytes, the CRC-32 followed by the length of the text, so size - 8 is the
    // first CRC byte. Flipping one bit leaves the compressed data readable and makes only the
    // final check fail.
    bad_crc[bad_crc.size() - 8] ^= 1; // the CRC-32 of the trailer
    std::string bad_method = gz;
    // Byte 2 follows the two magic bytes and names the compression method; deflate is 8, so 7 is
    // unknown.
    bad_method[2] = 7;
    // Cutting 6 of the 8 trailer bytes leaves the compressed data whole, so the text could be
    // decoded in full and only the missing trailer shows that the file is truncated.
    cases.insert(
        cases.end(),
        {
            {"gzip: the magic alone", "\x1f\x8b", "the gzip data ends early"},
            {"gzip: the trailer cut off", gz.substr(0, gz.size() - 6),
             "the gzip data ends early: the file is truncated"},
            {"gzip: a wrong checksum", bad_crc, "corrupt gzip data (incorrect data check)"},
            {"gzip: an unknown method", bad_method,
             "corrupt gzip data (unknown compression method)"},
            {"gzip: text after the stream", gz + "5 6\n",
             "data after the end of the gzip stream (not another gzip member)"},
        });
#else
    cases.push_back({"gzip without zlib", "\x1f\x8b\x08",
                     "gzip-compressed, but this graph2metis was built without zlib: install the "
                     "Debian package zlib1g-dev and rebuild, or decompress the input first"});
#endif
#if ZSTD_AVAILABLE
    const std::string zst = zstd(text);
    std::string bad_sum = zst;
    bad_sum.back() ^= 1; // the content checksum
    // The frame ends with its 4-byte checksum, so removing 3 bytes cuts into that and not into the
    // data. The message for the wrong checksum is given only up to the parenthesis, leaving the
    // wording of the reason inside it open.
    cases.insert(cases.end(),
                 {
                     {"zstd: the magic alone", "\x28\xb5\x2f\xfd", "the zstd data ends early"},
                     {"zstd: the end cut off", zst.substr(0, zst.size() - 3),
                      "the zstd data ends early: the file is truncated"},
                     {"zstd: a wrong checksum", bad_sum, "corrupt zstd data ("},
                     {"zstd: text after the frame", zst + "5 6\n",
                      "data after the end of the zstd stream (not another zstd frame)"},
                 });
#else
    cases.push_back({"zstd without libzstd", "\x28\xb5\x2f\xfd\x00",
                     "zstd-compressed, but this graph2metis was built without libzstd: install "
                     "the Debian package libzstd-dev and rebuild, or decompress the input first"});
#endif
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = convert(c.bytes, {"--map=map.txt"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.out, "");
        // Exactly one line means that the format line of a successful run must not appear before
        // the error.
        ASSERT_EQ(split_lines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("input.txt: " + c.message, 0), 0u) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir + "/map.txt"));
    }
}

// The graph below with S = {1, 2} (side 0) and VS = {3, 4, 5, 6}:
//
//     4 --- 1 --- 2 --- 6      edges 1-2, 1-3, 1-4, 2-5, 2-6, 3-4, 3-5, 5-6
//      \   /       \   /       volume_S = 3 + 3 = 6, volume_VS = 3 + 2 + 3 + 2 = 10
//        3 --------- 5         cut: 1-3, 1-4, 2-5, 2-6 = 4
//
// conductance 4 / 6 = 0.666..., truncated in fixed point to 0.6666666666 (not ...667).
const char *sixVertices = "6 8\n2 3 4\n1 5 6\n1 4 5\n1 3\n2 6 3\n2 5\n";

// In the last case only the first character of a partition line counts, so 01 is side 0 and 10 is
// side 1. S is then the triangle 1-2-3 with volume 2 + 2 + 3 = 7, and the other side has 3 + 2 + 2
// + 0 = 7. One cut edge gives 1 / 7, cut off at 0.1428571428 where rounding would end in 9, and
// the isolated vertex 7 makes side 1 disconnected.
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
    // The last case left a graph that is rejected. A good one is put back so that the calls with a
    // bad partition argument cannot fail on the graph instead.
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
    // Must exist before the calls run, or the two cases naming sub would get a different reason
    // than "Is a directory".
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

// The help text is only checked for its opening, so its body can change freely, while the version
// output has to match as a whole, including the single line break at its end.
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

// Graph reader: the line scanner, the line rules, every rejection, the reader against a plain
// one over random files in both id widths, the file layer (mapped, streamed, shrinking, missing)
// and the memory budget.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/fatal.h"
#include "common/graph.h"
#include "common/input_file.h"
#include "common/output_files.h"

#include "tabu/state.h"

#include "kelvane/memory.h"
#include "support/plain_graph_reader.h"
#include "support/test_support.h"

namespace {

// An integer as the scanner gives it: its text, and its value when it fits ("!" when not).
std::vector<std::string> scan(const std::string &text, int bits, bool *cr_inside = nullptr) {
    // The copy has exactly the text's length, so a scanner that runs beyond the end leaves the
    // allocation, where a memory checker can report it.
    std::vector<char> exact(text.begin(), text.end()); // no terminator to read past
    std::vector<std::string> integers;
    // The scanner hands over each integer through the callback, and only the summary (count,
    // carriage return flag) comes back as its result. The callback turns each integer into one
    // string, so a case can compare text, value and order at once.
    LineScan line =
        scan_line(exact.data(), exact.data() + exact.size(), bits, [&](const ScannedInteger &x) {
            // The integer's text points into the scanned line and has no terminator, so the length
            // must limit the copy.
            std::string written(x.text, (size_t)x.length);
            integers.push_back(x.fits ? written + "=" + std::to_string(x.value) : written + "!");
        });
    // The count includes integers that do not fit: "3 99999999999999999999 4" must count 3, not 2.
    EXPECT_EQ(line.count, (long long)integers.size());
    if (cr_inside != nullptr) {
        *cr_inside = line.crInsideLine;
    }
    return integers;
}

// Each case gives a line, the id width in bits, the integers expected from it and whether a
// carriage return is followed by more text. In "5 7x 9" the digits before the x still give 7, then
// the scan stops, so 9 does not appear. An integer that is too large does not stop the scan.
TEST(ScanLine, TokenRules) {
    struct Case {
        const char *name;
        std::string text;
        int bits;
        std::vector<std::string> expected;
        bool crInside;
    } cases[] = {
        {"plain", "5 7 9", 64, {"5=5", "7=7", "9=9"}, false},
        {"prefix of a token counts and ends the line", "5 7x 9", 64, {"5=5", "7=7"}, false},
        {"prefix glued to a sign", "5 7-8 9", 64, {"5=5", "7=7"}, false},
        {"non-numeric token ends the line", "5 x 9", 64, {"5=5"}, false},
        {"comment marker after the header is text", "% 1 2", 64, {}, false},
        {"tabs, trailing blanks, carriage return", "\t3  4 \r", 64, {"3=3", "4=4"}, false},
        {"the line ends at its line feed", "3 4\n5", 64, {"3=3", "4=4"}, false},
        {"signs", "+3 -4", 64, {"+3=3", "-4=-4"}, false},
        {"a lone sign fails", "3 - 4", 64, {"3=3"}, false},
        {"leading zeros, short and long",
         "0000042 00000000000000000000000000042 0",
         64,
         {"0000042=42", "00000000000000000000000000042=42", "0=0"},
         false},
        {"seven, eight and nine digits",
         "1234567 12345678 123456789",
         64,
         {"1234567=1234567", "12345678=12345678", "123456789=123456789"},
         false},
        {"64-bit overflow is given, not dropped",
         "3 99999999999999999999 4",
         64,
         {"3=3", "99999999999999999999!", "4=4"},
         false},
        {"64-bit limits",
         "9223372036854775807 9223372036854775808 -9223372036854775808 -9223372036854775809",
         64,
         {"9223372036854775807=9223372036854775807", "9223372036854775808!",
          "-9223372036854775808=-9223372036854775808", "-9223372036854775809!"},
         false},
        {"32-bit limits",
         "2147483647 2147483648 -2147483648 -2147483649",
         32,
         {"2147483647=2147483647", "2147483648!", "-2147483648=-2147483648", "-2147483649!"},
         false},
        {"64-bit ids take what 32 bits cannot", "2147483648", 64, {"2147483648=2147483648"}, false},
        {"a carriage return before text", "1 2\r3 4", 64, {"1=1", "2=2"}, true},
        {"a carriage return before a tail's text", "1 2x\r3", 64, {"1=1", "2=2"}, true},
        {"carriage returns before blanks only", "1 2\r \r\t", 64, {"1=1", "2=2"}, false},
        {"empty", "", 64, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool cr_inside = false;
        EXPECT_EQ(scan(c.text, c.bits, &cr_inside), c.expected);
        EXPECT_EQ(cr_inside, c.crInside);
    }
}

// The reader leaves its graph in globals (nbNodes, adjacLength, adjacTable), not in a returned
// object. The fixture therefore releases them after each test, so that no graph is carried over
// into the next one.
class GraphReader : public ::testing::Test {
  protected:
    // This runs even when an ASSERT leaves the test early. Tests that have already called
    // free_memory() reach it a second time, so a repeated release must do no harm.
    void TearDown() override {
        free_memory();
    }
    // Kept because the reader's warnings begin with the file's path, which a test needs to build
    // the expected text.
    std::string path;
    // No process end hook is installed here, so a text that the reader rejects ends the whole test
    // process. Use it for acceptable texts only; rejections belong in EXPECT_EXIT or
    // read_in_process().
    void load(const std::string &text) {
        path = temp_graph_file(text);
        read_graph(path.c_str());
    }
    // Vertices and neighbours are counted from 0 here but from 1 in the file, so the line "1 3" of
    // vertex 2 is neighbours(1) == {0, 2}. The length limits the loop, so a vertex without
    // neighbours never has its null row read.
    std::vector<std::int64_t> neighbours(std::int64_t v) {
        std::vector<std::int64_t> list;
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            list.push_back(adjacTable[v][j]);
        }
        return list;
    }
};

// The path 1 - 2 - 3 - 4 in several spellings that must all give the same graph.
TEST_F(GraphReader, LineRulesGiveTheSameGraph) {
    // Each text must give the same four lists and the same console line. In "1 3x 9" the 3 counts
    // and the 9 is ignored; were the 9 read, it would be an id outside 1..4.
    struct Case {
        const char *name;
        std::string text;
    } cases[] = {
        {"two header fields", "4 3\n2\n1 3\n2 4\n3\n"},
        {"format code 0", "4 3 0\n2\n1 3\n2 4\n3\n"},
        {"fourth header field ignored", "4 3 0 1\n2\n1 3\n2 4\n3\n"},
        {"comments and empty lines before the header", "% a comment\n\n%\n4 3\n2\n1 3\n2 4\n3\n"},
        {"carriage returns and trailing blanks", "4 3\r\n2 \r\n1 3\t\r\n2 4\r\n3\r\n"},
        {"no final line break", "4 3\n2\n1 3\n2 4\n3"},
        {"trailing empty lines", "4 3\n2\n1 3\n2 4\n3\n\n\n"},
        {"text after a prefix ends the line", "4 3\n2\n1 3x 9\n2 4\n3\n"},
        {"leading zeros and plus signs", "4 3\n+2\n0001 3\n2 00000000000000000004\n3\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only standard output is captured. The case with "3x" also causes a warning, which goes
        // to standard error and is not checked here.
        testing::internal::CaptureStdout();
        load(c.text);
        std::string out = testing::internal::GetCapturedStdout();
        // The density is 3 edges out of 4 * 3 / 2 = 6 possible ones, which is 0.5.
        EXPECT_EQ(out, "finish reading\nnbNodes=4, nbEdges=3, graphDensity=0.5\n\n");
        // This has to be an ASSERT, since the checks below index the tables for vertices 0 to 3.
        ASSERT_EQ(nbNodes, 4);
        EXPECT_EQ(nbEdges, 3);
        EXPECT_EQ(neighbours(0), (std::vector<std::int64_t>{1}));
        EXPECT_EQ(neighbours(1), (std::vector<std::int64_t>{0, 2}));
        EXPECT_EQ(neighbours(2), (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(neighbours(3), (std::vector<std::int64_t>{2}));
        // TearDown runs once per test, not once per case, so each round releases its own graph
        // before the next load.
        free_memory();
    }
}

TEST_F(GraphReader, LinesAfterTheHeaderAreVerticesAndOrderIsKept) {
    // A '%' line and an empty line after the header are vertices 1 and 2 without neighbours;
    // a missing last line is vertex 5 without neighbours. Neighbour order is file order.
    testing::internal::CaptureStdout();
    load("5 1\n%\n\n4\n3\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(adjacLength[0], 0);
    // A vertex without neighbours has a null row, not a pointer into the shared block, so code
    // must look at the length before it uses the row.
    EXPECT_EQ(adjacTable[0], nullptr);
    EXPECT_EQ(adjacLength[1], 0);
    EXPECT_EQ(neighbours(2), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(neighbours(3), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(adjacLength[4], 0);
    // The second graph of this test is loaded into the same globals, so the first one is released
    // before that.
    free_memory();
    testing::internal::CaptureStdout();
    load("3 3\n3 2\n1 3\n2 1\n");
    testing::internal::GetCapturedStdout();
    // The line of vertex 1 is "3 2", which gives {2, 1}; a reader that sorted its lists would give
    // {1, 2} and fail here.
    EXPECT_EQ(neighbours(0), (std::vector<std::int64_t>{2, 1}));
    // the lists lie back to back in one block
    EXPECT_EQ(adjacTable[1], adjacTable[0] + 2);
    // Each vertex of the triangle has two neighbours, so each row starts two entries after the one
    // before it.
    EXPECT_EQ(adjacTable[2], adjacTable[1] + 2);
}

TEST_F(GraphReader, DensityIsPrintedInShortestForm) {
    // 1000 vertices and 5000 header edges: 5000 / 499500 prints as 0.01001. The lines hold one
    // edge, so a warning names the disagreement, and the header's count is kept.
    std::string text = "1000 5000\n2\n1\n";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    load(text);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // 1000 * 999 / 2 = 499500 possible edges, and 5000 / 499500 = 0.01001001..., which six
    // significant digits without trailing zeros shorten to 0.01001. The density uses the header's
    // edge count, not the one found in the lines.
    EXPECT_EQ(out, "finish reading\nnbNodes=1000, nbEdges=5000, graphDensity=0.01001\n\n");
    // The two lines hold two entries, and an edge takes one entry at each of its ends, so they
    // hold 1 edge. The 998 missing lines are vertices without neighbours.
    EXPECT_EQ(err, path + ": warning: the header gives 5000 edges, the vertex lines hold 1\n");
    EXPECT_EQ(nbEdges, 5000);
}

TEST_F(GraphReader, FreeLeavesEverythingNull) {
    testing::internal::CaptureStdout();
    load("2 1\n2\n1\n");
    testing::internal::GetCapturedStdout();
    // TearDown calls this again on the emptied state, so the test also covers releasing twice.
    free_memory();
    EXPECT_EQ(adjacTable, nullptr);
    EXPECT_EQ(adjacLength, nullptr);
    EXPECT_EQ(setFlag, nullptr);
    EXPECT_EQ(setCut, nullptr);
    EXPECT_EQ(moveStamp, nullptr);
    // The count must go back to 0 together with the tables, or a loop over nbNodes would index
    // null pointers.
    EXPECT_EQ(nbNodes, 0);
}

TEST(GraphReaderDeath, InvalidInputIsRejectedWithFileAndLine) {
    // The parentheses are escaped because the message is used as a regular expression.
    const std::string cr_only = "lines end in CR only \\(a carriage return is followed by more "
                                "text on this line\\): convert the line ends to LF or CRLF";
    const std::string blank_header = "this line holds only blanks, but the header must be the "
                                     "first line that is neither empty nor a comment";
    // The messages may be cut short, because the match is anchored only at its start. An id that
    // fits no integer type is still reported as written, and one of 100 digits is shortened to its
    // first 60 and three dots.
    struct Case {
        const char *name;
        std::string text;
        std::string message; // regex after "<file>:"
    } cases[] = {
        {"empty file", "", " no header line"},
        {"only comments", "% x\n\n%\n", " no header line"},
        {"blank line before the header", "  \n4 3\n", "1: " + blank_header},
        {"carriage return alone before the header", "\r\n4 3\n", "1: " + blank_header},
        {"blank line after empty and comment lines", "\n% c\n\t\r\n4 3\n", "3: " + blank_header},
        {"lines end in CR only", "4 3\r2\r1 3\r2 4\r3\r", "1: " + cr_only},
        {"a CR-only comment before the header", "% c\r4 3\r2\r", "1: " + cr_only},
        {"a vertex line ends in CR only", "3 2\n2\r3\n1\n1\n", "2: " + cr_only},
        {"text in the header", "n m\n", "1: the header holds no vertex count"},
        {"no edge count", "4\n", "1: the header holds no edge count"},
        {"one vertex", "1 0\n\n", "1: vertex count 1 is below 2"},
        {"negative count", "4 -3\n", "1: negative vertex or edge count"},
        {"negative count beyond 64 bits", "-99999999999999999999 3\n",
         "1: negative vertex or edge count"},
        {"edge count beyond 64 bits", "4 99999999999999999999\n",
         "1: edge count 99999999999999999999 does not fit in a 64-bit integer"},
        {"edge weights", "2 1 1\n2 5\n1 5\n",
         "1: format code 1: weighted graphs are not supported"},
        {"vertex weights", "% c\n2 1 10\n", "2: format code 10: weighted graphs"},
        {"format code beyond 64 bits", "2 1 99999999999999999999\n",
         "1: format code 99999999999999999999: weighted graphs"},
        {"too large", "999999999999999 1\n", "1: vertex count 999999999999999 is too large"},
        {"vertex count beyond 64 bits", "99999999999999999999 1\n",
         "1: vertex count 99999999999999999999 is too large to allocate"},
        {"id above n", "3 1\n2\n1 4\n\n", "3: neighbour id 4 outside 1..3"},
        {"id 0", "3 1\n0\n", "2: neighbour id 0 outside 1..3"},
        {"negative id", "3 1\n-2\n", "2: neighbour id -2 outside 1..3"},
        {"id beyond 64 bits, as written", "2 1\n2 99999999999999999999\n1\n",
         "2: neighbour id 99999999999999999999 outside 1..2"},
        {"long id shortened", "2 1\n" + std::string(100, '9') + "\n",
         "2: neighbour id " + std::string(60, '9') + "\\.\\.\\. outside 1..2"},
        {"self loop", "3 1\n1 2\n1\n", "2: vertex 1 lists itself"},
        {"listed twice", "3 2\n2 2\n1\n", "2: neighbour 2 listed twice"},
        {"listed twice, apart", "4 3\n2 3 4 2\n1\n1\n1\n", "2: neighbour 2 listed twice"},
        {"asymmetric", "3 2\n2 3\n1\n\n", "2: vertex 1 lists 3, but vertex 3 does not list 1"},
        {"missing line of a listed vertex", "3 1\n3\n",
         "2: vertex 1 lists 3, but vertex 3 does not"},
        {"too many lines", "2 1\n2\n1\n1\n", "4: more vertex lines than the 2 vertices"},
        {"no edge", "3 0\n\n\n\n", " the graph has no edge"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file is written by the parent process, so its path is known when the expected
        // message is put together.
        std::string file = temp_graph_file(c.text);
        // The reader ends the process with status -1, of which the parent sees the low 8 bits,
        // 255. The ^ means that nothing may be printed to standard error before the message.
        EXPECT_EXIT(read_graph(file.c_str()), testing::ExitedWithCode(255),
                    "^" + file + ":" + c.message);
    }
}

// These failures concern the file and not its content, so the message has two lines: the fixed
// text of the read mode, then the path and the system's reason.
TEST(GraphReaderDeath, UnreadableFilesKeepTheirMessageAndNameTheReason) {
    EXPECT_EXIT(read_graph("/nonexistent/graph"), testing::ExitedWithCode(255),
                "^Error in read_graph\\(\\)-1\n/nonexistent/graph: No such file or directory\n$");
    // Opening a directory for reading succeeds on Linux, so this reason has to come from a step
    // after the open.
    std::string dir = make_temp_dir();
    EXPECT_EXIT(read_graph(dir.c_str()), testing::ExitedWithCode(255),
                "^Error in read_graph\\(\\)-1\n" + dir + ": Is a directory\n$");
    // mollan's reader keeps its own message
    const GraphReadMode mollan_mode = {32, "Error in reading file1\n", 80};
    // The first line of the message comes from the mode's second field, so each program can keep
    // its own wording while the reason line stays the same.
    EXPECT_EXIT(load_graph("/nonexistent/graph", mollan_mode), testing::ExitedWithCode(255),
                "^Error in reading file1\n/nonexistent/graph: No such file or directory\n$");
    // a stream without end is read no further than the memory budget
    const GraphReadMode small_budget = {64, "Error in read_graph()-1\n", 80, 1 << 20};
    // The budget here is 1 << 20 = 1048576 bytes. Without such a limit the read of /dev/zero would
    // never reach an end of file.
    EXPECT_EXIT(load_graph("/dev/zero", small_budget), testing::ExitedWithCode(255),
                "^Error in read_graph\\(\\)-1\n/dev/zero: File too large\n$");
}

// A rejection inside the test process: the reader returns here by the exception.
struct ProcessEnded {
    // The status the process would have ended with, kept so that the catching code can check it.
    int status;
};

// The reader's code after a rejection counts on not being resumed. Throwing keeps that promise
// without ending the test process, as the reader's frames are left and not returned to.
[[noreturn]] void throw_process_end(int status) {
    throw ProcessEnded{status};
}

// The result of one read in a form that can be compared: the real reader fills it in
// read_in_process(), the plain reader's verdict is turned into it by expected_outcome(). After a
// rejection the lists are empty and only the error text tells what happened.
struct ReadOutcome {
    std::string out;
    std::string err;
    std::vector<std::vector<std::int64_t>> lists;
};

// Reads text with the program's reader (from memory, or from a file at path), catching the
// rejection; the graph is released again.
ReadOutcome
read_in_process(const std::string &text, const GraphReadMode &mode, const std::string &path) {
    ReadOutcome outcome;
    // While the hook is set, a rejection arrives as a ProcessEnded exception. It has to be in
    // place before the read starts, or the first rejected text would end the test program.
    processEndHook = throw_process_end;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    try {
        // An empty path selects the read from memory; otherwise the text is first written to the
        // path and read back through the file layer.
        if (path.empty()) {
            std::vector<char> exact(text.begin(), text.end());
            // The name given here opens no file; it only appears in messages, so
            // expected_outcome() must be given the same "g.graph".
            load_graph_from_memory(exact.data(), (long long)exact.size(), "g.graph", mode);
        } else {
            write_file(path, text);
            load_graph(path.c_str(), mode);
        }
        // This stands inside the try block, so a rejection skips it and no half-built graph is
        // copied. A vertex without neighbours gives a range of length 0 and thus an empty list.
        for (std::int64_t v = 0; v < nbNodes; v++) {
            outcome.lists.emplace_back(adjacTable[v], adjacTable[v] + adjacLength[v]);
        }
    } catch (const ProcessEnded &ended) {
        // Status -1 is what the death tests above see as exit code 255.
        EXPECT_EQ(ended.status, -1);
    }
    // The captures end here on both paths, accepted and rejected. Left open, they would swallow
    // the output of later tests.
    outcome.out = testing::internal::GetCapturedStdout();
    outcome.err = testing::internal::GetCapturedStderr();
    // From here on a rejection ends the process again, which is what the death tests need.
    processEndHook = nullptr;
    // This also runs after a rejection, when the reader may have built only a part of the graph,
    // so free_memory() has to cope with any such state.
    free_memory();
    return outcome;
}

// What the plain reader expects on the console for text read as file.
ReadOutcome expected_outcome(const PlainGraph &g, const std::string &file) {
    ReadOutcome outcome;
    if (!g.accepted) {
        outcome.err = g.line > 0 ? file + ":" + std::to_string(g.line) + ": " + g.problem + "\n"
                                 : file + ": " + g.problem + "\n";
        return outcome;
    }
    char density[64];
    // An accepted graph has at least 2 vertices, so the divisor is at least 2 * 1 / 2 = 1.
    snprintf(density, sizeof density, "%g", (double)g.m / (double)(g.n * (g.n - 1) / 2));
    outcome.out = "finish reading\nnbNodes=" + std::to_string(g.n) +
                  ", nbEdges=" + std::to_string(g.m) + ", graphDensity=" + density + "\n\n";
    // The warning about a reading that stopped comes before the one about the edge count; the
    // texts are compared whole, so this order is part of what is tested.
    outcome.err = plain_reader::stop_warning(file, g.stoppedLine, g.stoppedCharacter);
    if (g.edgeCountWarning) {
        long long entries = 0;
        for (const auto &list : g.lists) {
            entries += (long long)list.size();
        }
        // An accepted graph is symmetric, so each edge was counted in two lists and the halving
        // leaves no remainder.
        outcome.err += file + ": warning: the header gives " + std::to_string(g.m) +
                       " edges, the vertex lines hold " + std::to_string(entries / 2) + "\n";
    }
    outcome.lists = g.lists;
    return outcome;
}

// A random instance text: a random simple graph in random spellings, often with one fault.
std::string random_instance(std::mt19937_64 &rng) {
    // Both helpers draw from the shared generator, so an added, removed or reordered call changes
    // every file generated after it for the same seed. pick() gives 0 to count - 1 and needs a
    // positive count, since it takes a remainder.
    auto chance = [&](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    auto pick = [&](int count) { return (int)(rng() % (unsigned)count); };
    // A quarter of the files are dense graphs of 17 to 46 vertices, which gives long lists; the
    // others have 2 to 9 vertices and any density from 0 to 0.99.
    const bool long_lists = chance(0.25);
    const int n = long_lists ? 17 + pick(30) : 2 + pick(8);
    const double density = long_lists ? 0.5 + 0.5 * (pick(100) / 100.0) : pick(100) / 100.0;
    std::vector<std::vector<std::string>> lists(n);
    std::vector<std::vector<int>> ids(n);
    // Each pair is drawn once and recorded at both ends, so the graph starts out symmetric,
    // without loops or double entries. The lists come out in ascending order.
    for (int u = 0; u < n; u++) {
        for (int v = u + 1; v < n; v++) {
            if (chance(density)) {
                ids[u].push_back(v + 1);
                ids[v].push_back(u + 1);
            }
        }
    }
    long long edges = 0;
    for (int v = 0; v < n; v++) {
        edges += (long long)ids[v].size();
        // About half of the lists lose their ascending order, so that both sorted and unsorted
        // lists are read.
        if (chance(0.5)) {
            std::shuffle(ids[v].begin(), ids[v].end(), rng);
        }
        for (int id : ids[v]) {
            std::string text = std::to_string(id);
            // Spellings such as "0007" and "+7" must mean the same id as "7", so they change the
            // text but not the expected lists.
            if (chance(0.03)) {
                text = "000" + text;
            } else if (chance(0.03)) {
                text = "+" + text;
            }
            lists[v].push_back(text);
        }
    }
    // Each edge was counted at both of its ends.
    edges /= 2;
    // at most one fault in the lists
    const int v = pick(n);
    // The values lie just outside the allowed range or an integer type. 4294967297 is 2^32 + 1,
    // which would turn into the valid id 1 if it were cut to 32 bits.
    const std::string odd_ids[] = {"0",
                                   std::to_string(n + 1),
                                   "-1",
                                   "2147483648",
                                   "4294967297",
                                   "9223372036854775808",
                                   "99999999999999999999",
                                   "-99999999999999999999"};
    // Half of the files take -1 and so no fault, and picks 6 to 8 also end in the default branch.
    // That leaves a fault attempted in 1/2 * 6/9, or one third, of the files.
    switch (chance(0.5) ? pick(9) : -1) {
    case 0: // drop an entry: asymmetric
        // An empty list has nothing to drop, and pick(0) would take a remainder by zero.
        if (!lists[v].empty()) {
            lists[v].erase(lists[v].begin() + pick((int)lists[v].size()));
        }
        break;
    case 1: // an extra entry: asymmetric, or listed twice
        // The position may be one past the last entry, so the insertion can also append. The id is
        // drawn from 1..n and may be the vertex's own, which makes it a self loop.
        lists[v].insert(lists[v].begin() + pick((int)lists[v].size() + 1),
                        std::to_string(1 + pick(n)));
        break;
    case 2: // a self loop
        lists[v].push_back(std::to_string(v + 1));
        break;
    case 3: // an id outside 1..n, or outside an integer type
        lists[v].insert(lists[v].begin() + pick((int)lists[v].size() + 1), odd_ids[pick(8)]);
        break;
    case 4: // a tail that ends the line's reading
        // "7x" still gives the id 7 before the reading stops, while "%" gives nothing. Entries
        // after it are lost, which often leaves the graph asymmetric.
        lists[v].insert(lists[v].begin() + pick((int)lists[v].size() + 1),
                        chance(0.5) ? "7x" : "%");
        break;
    case 5: // a carriage return inside the line
        // With entries after it, the carriage return makes the file invalid; as the last item of
        // the line it is only a trailing blank.
        lists[v].insert(lists[v].begin() + pick((int)lists[v].size() + 1), "\r");
        break;
    default:
        break;
    }
    std::string text;
    if (chance(0.2)) {
        text += chance(0.5) ? "% comment\n" : "\n";
    }
    // A line of blanks before the header is an error, unlike the empty or comment line above.
    if (chance(0.03)) {
        text += chance(0.5) ? " \n" : "\r\n";
    }
    // One edge too many in the header is no reason to reject a file; it only calls for the
    // warning.
    const long long stated_edges = chance(0.1) ? edges + 1 : edges;
    std::string header = std::to_string(n) + " " + std::to_string(stated_edges);
    // Format code 0 is accepted. The other variants are rejected: weights, no edge count, fewer
    // than 2 vertices, a negative count and a count beyond 64 bits.
    switch (chance(0.15) ? pick(6) : -1) {
    case 0:
        header += " 0";
        break;
    case 1:
        header += " 1";
        break;
    case 2:
        header = std::to_string(n);
        break;
    case 3:
        header = "1 0";
        break;
    case 4:
        header = std::to_string(n) + " -1";
        break;
    case 5:
        header = "99999999999999999999 1";
        break;
    default:
        break;
    }
    // Entries are repeated to make the plain forms more frequent: a single space is half of the
    // picks, and so is a bare line feed.
    const char *separators[] = {" ", " ", " ", "  ", "\t", " \t"};
    const char *line_ends[] = {"\n", "\n", "\n", "\r\n", " \n", "\t\r\n"};
    // One line end is picked for the whole file, so the header and the vertex lines share it.
    const std::string line_end = line_ends[pick(6)];
    text += header + line_end;
    int written = n;
    if (chance(0.1)) {
        written = pick(n + 1); // missing lines at the end
    }
    for (int k = 0; k < written; k++) {
        for (size_t j = 0; j < lists[k].size(); j++) {
            // The first entry gets no separator, and the generator is not called for it.
            text += (j == 0 ? "" : separators[pick(6)]) + lists[k][j];
        }
        text += line_end;
    }
    if (chance(0.05)) {
        // If all n lines were written, "1" is one vertex line too many; if some are missing, it
        // becomes the line of the next vertex.
        text += chance(0.5) ? "1\n" : " \n\n";
    }
    // The last line must be read the same whether or not a line feed ends it.
    if (chance(0.1) && !text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (chance(0.02)) {
        for (char &c : text) {
            c = c == '\n' ? '\r' : c; // a file whose lines end in CR only
        }
    }
    return text;
}

// The reader against the plain reader on random files, from memory and from a mapped file, in
// both id widths: the same console lines, the same lists. The two widths give the same verdict,
// since no graph that fits in memory has 2^31 vertices.
TEST(GraphReaderAgainstPlain, RandomFilesGiveTheSameVerdictMessageAndLists) {
    // The seed is fixed, so every run checks the same files and a failing round can be repeated.
    std::mt19937_64 rng(20240611);
    const std::string path = make_temp_dir() + "/g.graph";
    // A stated budget makes the verdict on large vertex counts independent of the memory of the
    // machine that runs the test.
    const long long budget = 1LL << 30;
    const GraphReadMode mode64 = {64, "Error in read_graph()-1\n", 80, budget};
    const GraphReadMode mode32 = {32, "Error in reading file1\n", 80, budget};
    int accepted = 0;
    const int rounds = 3000;
    for (int round = 0; round < rounds; round++) {
        const std::string text = random_instance(rng);
        // A failure prints the whole text of the file, so it can be turned into a case of its own.
        SCOPED_TRACE("round " + std::to_string(round) + ": " + text);
        const PlainGraph plain = plain_read_graph(text, 64, budget, 80);
        accepted += plain.accepted;
        // The plain reader has to agree with itself in both widths first, because its 64-bit
        // result serves below as the expectation for both modes.
        ASSERT_EQ(plain.accepted, plain_read_graph(text, 32, budget, 80).accepted);
        const ReadOutcome expected = expected_outcome(plain, "g.graph");
        for (const GraphReadMode *mode : {&mode64, &mode32}) {
            const ReadOutcome memory = read_in_process(text, *mode, "");
            EXPECT_EQ(memory.out, expected.out);
            EXPECT_EQ(memory.err, expected.err);
            EXPECT_EQ(memory.lists, expected.lists);
        }
        // The path through a file is checked with 64-bit ids only. Its expectation is built anew
        // because the messages now begin with the path instead of "g.graph".
        const ReadOutcome mapped = read_in_process(text, mode64, path);
        const ReadOutcome from_file = expected_outcome(plain, path);
        EXPECT_EQ(mapped.out, from_file.out);
        EXPECT_EQ(mapped.err, from_file.err);
        EXPECT_EQ(mapped.lists, from_file.lists);
        // One broken rule tends to fail in many rounds, so the first failing one ends the loop and
        // its output stays readable.
        if (testing::Test::HasFailure()) {
            break;
        }
    }
    // both verdicts are well represented
    EXPECT_GT(accepted, rounds / 5);
    EXPECT_LT(accepted, rounds * 4 / 5);
}

// A line whose reading stops at a non-blank before its end gives one warning per file, naming
// the first such line and its character; the lists are read as before, and the plain reader
// expects the same.
TEST(GraphReaderAgainstPlain, AReadingThatStopsEarlyIsNamedOnce) {
    const GraphReadMode mode = {64, "Error in read_graph()-1\n", 80, 1LL << 30};
    // The part shared by the expected warnings. It starts with the quote that closes the
    // character, so a case adds only the file, the line and the character before it.
    const std::string WARNING = "' before the end of the line; the rest of the line is ignored\n";
    struct Case {
        const char *name;
        std::string text;
        std::string warning; // "": none
    } cases[] = {
        {"a normal file", "% c\n3 2\n2 3\n1\n1\n", ""},
        {"comments and blanks before the header", "%a\n\n% b 7x\n3 2 0\n2 3 \t\n1\n1\n\n", ""},
        {"a tail on an id", "3 2\n2 3x\n1\n1\n",
         "g.graph:2: warning: reading stopped at 'x" + WARNING},
        {"a decimal point", "3 2\n2 3\n1.5\n1\n",
         "g.graph:3: warning: reading stopped at '." + WARNING},
        {"a comment line after the header", "4 1\n2\n1\n% note\n",
         "g.graph:4: warning: reading stopped at '%" + WARNING},
        {"a word in the header", "3 2 edges\n2 3\n1\n1\n",
         "g.graph:1: warning: reading stopped at 'e" + WARNING},
        {"a sign without digits", "3 2\n2 3 -\n1\n1\n",
         "g.graph:2: warning: reading stopped at '-" + WARNING},
        {"only the first of two lines is named", "4 4\n2 3 4\n1 x\n1 ,\n1\n",
         "g.graph:3: warning: reading stopped at 'x" + WARNING +
             "g.graph: warning: the header gives 4 "
             "edges, the vertex lines hold 3\n"},
        {"a control byte", "3 2\n2 3\x01\n1\n1\n",
         "g.graph:2: warning: reading stopped at '\\x01" + WARNING},
        {"a CRLF file", "3 2\r\n2 3\r\n1\r\n1\r\n", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ReadOutcome got = read_in_process(c.text, mode, "");
        EXPECT_EQ(got.err, c.warning);
        // A search that may only match at position 0 tests for a prefix: the file was accepted in
        // spite of the warning.
        EXPECT_EQ(got.out.rfind("finish reading\n", 0), 0u);
        // The cases also check the plain reader, which would otherwise be trusted for this warning
        // in the random comparison.
        const ReadOutcome expected =
            expected_outcome(plain_read_graph(c.text, 64, 1LL << 30, 80), "g.graph");
        EXPECT_EQ(got.err, expected.err);
        EXPECT_EQ(got.lists, expected.lists);
    }
}

TEST(GraphReaderAgainstPlain, LongListsInEveryOrderAndFault) {
    // One vertex joined to all others: the long lists take the marks and the sorted copies.
    std::mt19937_64 rng(7);
    const long long budget = 1LL << 30;
    const GraphReadMode mode = {64, "Error in read_graph()-1\n", 80, budget};
    for (int round = 0; round < 200; round++) {
        // The graph has 20 to 219 vertices, so the first vertex has 19 to 218 neighbours.
        const int n = 20 + (int)(rng() % 200);
        std::vector<std::vector<int>> ids(n);
        for (int u = 1; u < n; u++) {
            ids[0].push_back(u + 1);
            ids[u].push_back(1);
            // About half of the neighbouring leaves are joined as well, with an entry at both
            // ends, so the leaf lists have one to three entries.
            if (u + 1 < n && rng() % 2 == 0) {
                ids[u].push_back(u + 2);
                ids[u + 1].push_back(u + 1);
            }
        }
        // Even rounds keep the hub's list ascending and odd rounds shuffle it, so both orders are
        // read.
        if (round % 2 == 1) {
            std::shuffle(ids[0].begin(), ids[0].end(), rng);
        }
        // Three of every eight rounds carry a fault. Cases 2 and 4 fall on an ascending hub list
        // and case 3 on a shuffled one.
        switch (round % 8) {
        case 2:
            ids[0].push_back(ids[0][rng() % ids[0].size()]); // listed twice, far apart
            break;
        case 3:
            ids[0].erase(ids[0].begin() + (long)(rng() % ids[0].size())); // asymmetric hub
            break;
        case 4:
            // The index runs from 1 to n - 1, so the hub itself is never the one that is cleared.
            ids[1 + rng() % (n - 1)].clear(); // a leaf forgets the hub
            break;
        default:
            break;
        }
        // The header counts only the n - 1 edges of the hub. Edges between leaves come on top, so
        // most of the accepted rounds also compare the edge count warning.
        std::string text = std::to_string(n) + " " + std::to_string(n - 1) + "\n";
        for (const auto &list : ids) {
            for (size_t j = 0; j < list.size(); j++) {
                text += (j == 0 ? "" : " ") + std::to_string(list[j]);
            }
            text += "\n";
        }
        SCOPED_TRACE("round " + std::to_string(round));
        const ReadOutcome expected =
            expected_outcome(plain_read_graph(text, 64, budget, 80), "g.graph");
        const ReadOutcome got = read_in_process(text, mode, "");
        EXPECT_EQ(got.out, expected.out);
        EXPECT_EQ(got.err, expected.err);
        EXPECT_EQ(got.lists, expected.lists);
    }
}

TEST(GraphReaderFiles, MappedStreamedAndPageSizedFilesReadTheSame) {
    const long long budget = 1LL << 30;
    const GraphReadMode mode = {64, "Error in read_graph()-1\n", 80, budget};
    // Files of exactly one and two pages whose last id ends at the last byte: nothing may be read
    // beyond the mapping.
    for (long long size : {4096LL, 8192LL}) {
        const std::string body = "4 3\n2\n1 3\n2 4\n3";
        // The body has 15 bytes, so for 4096 the comment line holds 4096 - 2 - 15 = 4079 letters;
        // the 2 are the percent sign and the line feed. A file that fills its last page leaves no
        // zero bytes after its end to stop an over-read.
        const std::string padded =
            "%" + std::string((size_t)(size - 2 - (long long)body.size()), 'p') + "\n" + body;
        ASSERT_EQ((long long)padded.size(), size);
        const std::string path = make_temp_dir() + "/g.graph";
        ReadOutcome got = read_in_process(padded, mode, path);
        EXPECT_EQ(got.out, "finish reading\nnbNodes=4, nbEdges=3, graphDensity=0.5\n\n");
        EXPECT_EQ(got.lists, (std::vector<std::vector<std::int64_t>>{{1}, {0, 2}, {1, 3}, {2}}));
    }
    // a pipe cannot be mapped: it is read to its end
    const std::string fifo = make_temp_dir() + "/g.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = "4 3\n2\n1 3\n2 4\n3\n";
    // Opening a pipe for reading waits until someone opens it for writing, so the writer has to be
    // a process of its own.
    pid_t writer = fork();
    if (writer == 0) {
        int fd = open(fifo.c_str(), O_WRONLY);
        ssize_t written = write(fd, text.data(), text.size());
        // _exit() ends the child at once, without running the test framework's exit code or
        // flushing buffers copied from the parent.
        _exit(written == (ssize_t)text.size() ? 0 : 1);
    }
    testing::internal::CaptureStdout();
    // read_in_process() cannot be used here, as it would write the file itself and wait for a
    // reader of the pipe.
    load_graph(fifo.c_str(), mode);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "finish reading\nnbNodes=4, nbEdges=3, graphDensity=0.5\n\n");
    EXPECT_EQ(adjacLength[1], 2);
    // This is a plain TEST without the fixture, so nothing else releases the graph.
    free_memory();
    int status = 0;
    // Waiting collects the child, and status 0 confirms that it wrote the whole text.
    waitpid(writer, &status, 0);
    EXPECT_EQ(status, 0);
}

TEST(GraphReaderFilesDeath, AFileThatShrinksWhileMappedEndsWithAMessage) {
    const std::string dir = make_temp_dir();
    // Three pages of content; the text is never parsed, only mapped and touched.
    const std::string path = write_file(dir + "/g.graph", std::string(3 * 4096, '1'));
    // The lambda runs in the child process of EXPECT_EXIT. Exit codes 3 and 4 mark a failed
    // preparation, so they cannot be mistaken for the expected 255.
    auto shrink_and_read = [&]() {
        // an output being written meanwhile: its temporary file goes with the exit
        OutputFile out;
        open_output(out, dir + "/out.statistic");
        InputFile file;
        if (open_input_file(path.c_str(), &file, 1 << 20) != 0) {
            _exit(3);
        }
        // The mapping keeps its old length, but its pages no longer have a file behind them, so
        // the next access raises SIGBUS instead of returning data.
        if (truncate(path.c_str(), 0) != 0) {
            _exit(4);
        }
        // The volatile variable keeps the compiler from dropping a read whose value is not used.
        // The byte at offset 12287 lies in the third page.
        volatile char last = file.text[file.size - 1];
        (void)last;
        // Reached only if the access went through without a signal; the exit code 0 then fails the
        // test.
        _exit(0);
    };
    EXPECT_EXIT(shrink_and_read(), testing::ExitedWithCode(255),
                "^" + path + ": the file shrank while it was read\n$");
    // The parent checks the directory after the child has ended: neither a temporary file nor a
    // finished output may remain from the interrupted write.
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.statistic"));
}

// A limit of -1 means unknown or not set and must not win as the smallest number. With nothing
// known at all the budget is INT64_MAX.
TEST(MemoryBudget, IsTheSmallestLimitThatIsSet) {
    struct Case {
        const char *name;
        long long physical;
        long long address_limit;
        long long expected;
    } cases[] = {
        {"physical memory alone", 1000000, -1, 1000000},
        {"address-space limit below it", 1000000, 500000, 500000},
        {"physical memory unknown", -1, -1, INT64_MAX},
    };
    const std::string dir = make_temp_dir(); // holds no cgroup files at all
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(memory_budget_from(c.physical, c.address_limit, dir), c.expected);
    }
    // The real machine's value cannot be predicted, so only its sign is checked.
    EXPECT_GT(memory_budget_bytes(), 0);
    std::filesystem::remove_all(dir);
}

// Fake /proc/self/cgroup, /proc/self/mountinfo and cgroup trees: the budget is the smallest
// limit of the process's own cgroup and the cgroups above it, never one beside it.
TEST(MemoryBudget, ReadsTheProcessesOwnCgroupAndItsParents) {
    // In a mountinfo line the fourth field is the directory of the hierarchy that is mounted and
    // the fifth is the mount point; the file system type follows the dash.
    const std::string V2_MOUNT = "36 27 0:32 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
    const std::string V1_MOUNTS =
        "37 36 0:33 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
        "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";
    // In the namespace case the mount shows /job at /sys/fs/cgroup, so the cgroup /job/step is
    // found at /sys/fs/cgroup/step. In a mount point \040 is the octal form of a space. The v1
    // number 9223372036854771712 is 2^63 - 4096, far above the physical memory given, so it does
    // not lower the budget.
    struct Case {
        const char *name;
        std::string cgroup;    // /proc/self/cgroup, or "-" for none
        std::string mountinfo; // /proc/self/mountinfo
        std::vector<std::pair<std::string, std::string>> files; // path below the root, text
        long long expected;
    } cases[] = {
        {"v2 limit at a parent",
         "0::/job/step/task\n",
         V2_MOUNT,
         {{"/sys/fs/cgroup/memory.max", "max\n"},
          {"/sys/fs/cgroup/job/memory.max", "300000\n"},
          {"/sys/fs/cgroup/job/step/memory.max", "max\n"},
          {"/sys/fs/cgroup/job/step/task/memory.max", "max\n"}},
         300000},
        {"v2 limit at the leaf below a larger parent",
         "0::/job/step\n",
         V2_MOUNT,
         {{"/sys/fs/cgroup/job/memory.max", "700000\n"},
          {"/sys/fs/cgroup/job/step/memory.max", "400000\n"}},
         400000},
        {"v2 max everywhere",
         "0::/job/step\n",
         V2_MOUNT,
         {{"/sys/fs/cgroup/memory.max", "max\n"},
          {"/sys/fs/cgroup/job/memory.max", "max\n"},
          {"/sys/fs/cgroup/job/step/memory.max", "max\n"}},
         1000000},
        {"v2 limit of a sibling cgroup is not ours",
         "0::/job/a\n",
         V2_MOUNT,
         {{"/sys/fs/cgroup/job/b/memory.max", "100000\n"},
          {"/sys/fs/cgroup/job/a/memory.max", "max\n"}},
         1000000},
        {"v2 root limit still counts",
         "0::/job\n",
         V2_MOUNT,
         {{"/sys/fs/cgroup/memory.max", "600000\n"}},
         600000},
        {"v2 mount whose root is the process's cgroup (a namespace)",
         "0::/job/step\n",
         "36 27 0:32 /job /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
         {{"/sys/fs/cgroup/step/memory.max", "250000\n"}},
         250000},
        {"v2 mount point with an escaped space",
         "0::/job\n",
         "36 27 0:32 / /cg\\040root rw - cgroup2 cgroup2 rw\n",
         {{"/cg root/job/memory.max", "350000\n"}},
         350000},
        {"v1 memory controller, limit at a parent",
         "4:memory:/slurm/uid/job\n1:cpu:/\n",
         V1_MOUNTS,
         {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/slurm/uid/memory.limit_in_bytes", "200000\n"},
          {"/sys/fs/cgroup/memory/slurm/uid/job/memory.limit_in_bytes", "9223372036854771712\n"}},
         200000},
        {"v1 without a limit",
         "4:memory:/slurm\n",
         V1_MOUNTS,
         {{"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/memory/slurm/memory.limit_in_bytes", "9223372036854771712\n"}},
         1000000},
        {"v1 and v2 together: the smaller",
         "4:memory:/a\n0::/b\n",
         V1_MOUNTS + V2_MOUNT,
         {{"/sys/fs/cgroup/memory/a/memory.limit_in_bytes", "450000\n"},
          {"/sys/fs/cgroup/b/memory.max", "550000\n"}},
         450000},
        {"no cgroup file", "-", V2_MOUNT, {{"/sys/fs/cgroup/memory.max", "100000\n"}}, 1000000},
        {"no mount of the hierarchy",
         "0::/job\n",
         "36 27 0:32 / /sys/fs/cgroup rw - tmpfs tmpfs rw\n",
         {{"/sys/fs/cgroup/job/memory.max", "100000\n"}},
         1000000},
        {"unreadable limit texts",
         "0::/job\n",
         V2_MOUNT,
         {{"/sys/fs/cgroup/memory.max", "lots\n"}, {"/sys/fs/cgroup/job/memory.max", ""}},
         1000000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a root of its own, so limit files of one case cannot be found by the
        // next.
        const std::string root = make_temp_dir();
        std::filesystem::create_directories(root + "/proc/self");
        // With "-" the file is left out altogether, which is not the same as an empty file.
        if (c.cgroup != "-") {
            write_file(root + "/proc/self/cgroup", c.cgroup);
        }
        write_file(root + "/proc/self/mountinfo", c.mountinfo);
        for (const auto &[path, text] : c.files) {
            // The paths start with a slash and are appended to the root as strings; joining them
            // as filesystem paths would discard the root.
            std::filesystem::create_directories(std::filesystem::path(root + path).parent_path());
            write_file(root + path, text);
        }
        // Physical memory is 1000000 with no address-space limit, so an expected 1000000 means
        // that no cgroup limit was applied.
        EXPECT_EQ(memory_budget_from(1000000, -1, root), c.expected);
        std::filesystem::remove_all(root);
    }
}

TEST(MemoryBudget, TheVertexCountMustFitTheBudget) {
    // 1000 vertices at 80 + 24 bytes each need 104000 bytes
    const std::string text = "1000 1\n2\n1\n";
    const GraphReadMode fits = {64, "Error in read_graph()-1\n", 80, 104000};
    // The need equals the budget exactly and is still accepted, so the limit itself is allowed.
    ReadOutcome got = read_in_process(text, fits, "");
    EXPECT_EQ(got.err, "");
    EXPECT_EQ(got.lists.size(), 1000u);
    const GraphReadMode short_of_it = {64, "Error in read_graph()-1\n", 80, 103999};
    got = read_in_process(text, short_of_it, "");
    EXPECT_EQ(got.err, "g.graph:1: vertex count 1000 is too large to allocate (104 bytes per "
                       "vertex, 103999 bytes of memory available)\n");
    EXPECT_TRUE(got.lists.empty());
}

TEST_F(GraphReader, ReadsALargeFileQuickly) {
    // A ring of 2,000,000 vertices, each also joined to the vertex 1000 ahead (about 30 MB).
    const long long n = 2000000;
    // Each vertex has 4 neighbours and each edge two ends, so there are 4n / 2 = 2n edges.
    std::string text = std::to_string(n) + " " + std::to_string(2 * n) + "\n";
    text.reserve(40000000);
    for (long long v = 0; v < n; v++) {
        // Adding n before the remainder keeps the backward steps from going negative: for v = 0
        // the ids are 1999000, 1999999, 1 and 1000, written one higher in the file.
        long long ids[4] = {(v + n - 1000) % n, (v + n - 1) % n, (v + 1) % n, (v + 1000) % n};
        for (int k = 0; k < 4; k++) {
            text += std::to_string(ids[k] + 1);
            text += k < 3 ? ' ' : '\n';
        }
    }
    path = temp_graph_file(text);
    // clock() measures processor time, so waiting on a busy machine counts little. The clock
    // starts after the file has been written, which is why load() is not used here.
    clock_t start = clock();
    testing::internal::CaptureStdout();
    read_graph(path.c_str());
    testing::internal::GetCapturedStdout();
    double seconds = (double)(clock() - start) / CLOCKS_PER_SEC;
    EXPECT_EQ(adjacLength[0], 4);
    // The last id on the first line is 1001, which is vertex 1000 when counted from 0.
    EXPECT_EQ(adjacTable[0][3], 1000);
    EXPECT_LT(seconds, 10.0); // about 1 s unoptimised; sanitizer builds are slower
}

} // namespace

// The METIS partition reader: which lines give which side, and every rejection.
#include <cstdint>
#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/graph.h"

#include "tabu/state.h"

#include "morsund/memory.h"
#include "morsund/metis_start.h"
#include "support/test_support.h"

namespace {

// The cycle 0 - 1 - 2 - 3 - 0.
const char *cycle4 = "4 4\n2 4\n1 3\n2 4\n1 3\n";

// The tests write graph and partition texts to temporary files, run read_metis on them and compare
// metisFlag, the exit message or the stderr text with the expected result. The graph has to be
// loaded first, because the reader checks the partition's lines against its vertex count. Graph
// and partition live in globals, so a test that loads repeatedly calls free_memory between cases,
// while rejected files are read in a child process and leave the loaded graph as it was.
class PartitionReader : public ::testing::Test {
  protected:
    // Several tests have already called free_memory when this runs, so it must accept a second
    // call in a row with nothing loaded.
    void TearDown() override {
        free_memory();
    }
    void load(const std::string &graph) {
        graphPath = load_graph_text(graph);
    }
    std::string graphPath;
};

// Only the first character decides: "10" puts its vertex on side 1 and "01" on side 0. Once every
// vertex has its line, blank lines may follow.
TEST_F(PartitionReader, EachLineGivesItsVertexASideByItsFirstCharacter) {
    const std::string long_tail(100000, 'x'); // longer than one read chunk
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::int32_t> sides;
    } cases[] = {
        {"one part number per line", "0\n1\n1\n0\n", {0, 1, 1, 0}},
        {"no final line break", "0\n1\n1\n0", {0, 1, 1, 0}},
        {"text after the part number", "0 part\n1abc\n10\n01\n", {0, 1, 1, 0}},
        {"carriage returns", "0\r\n1\r\n1\r\n0\r\n", {0, 1, 1, 0}},
        {"carriage returns, no final line break", "1\r\n0\r\n0\r\n1\r", {1, 0, 0, 1}},
        {"empty lines after the last vertex", "1\n0\n0\n1\n\n\n", {1, 0, 0, 1}},
        {"blank lines after the last vertex", "1\n0\n0\n1\n \t\r\n\r\n  ", {1, 0, 0, 1}},
        {"a line longer than a read chunk",
         "1" + long_tail + "\n0\n1" + long_tail + "\n0\n",
         {1, 0, 1, 0}},
        {"blanks after the last vertex longer than a read chunk",
         "0\n0\n1\n1\n" + std::string(100000, ' ') + "\n",
         {0, 0, 1, 1}},
    };
    // Each case loads the graph anew, since free_memory at the end of the pass drops the graph
    // together with the partition.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(cycle4);
        std::string path = write_file(make_temp_dir() + "/g.part", c.text);
        read_metis(path.c_str());
        EXPECT_EQ(std::vector<std::int32_t>(metisFlag, metisFlag + nbNodes), c.sides);
        free_memory();
    }
}

// A vertex's line must begin with 0 or 1, so an empty line between vertices is an error although
// one after the last vertex is not. The number that starts each message is the line at fault; for
// a file that is too short it is the first absent line, such as 4 after three lines.
TEST_F(PartitionReader, FilesThatLeaveAVertexWithoutSideAreRejected) {
    struct Case {
        const char *name;
        std::string text;
        // Part of a regular expression, hence the escaped parentheses.
        std::string message; // after "<file>:"
    } cases[] = {
        {"empty file", "",
         "1: no line for vertex 1: the file has 0 lines for the 4 vertices of the graph"},
        {"one line short", "0\n1\n1\n",
         "4: no line for vertex 4: the file has 3 lines for the 4 vertices of the graph"},
        {"one line short, no final line break", "0\n1\n1",
         "4: no line for vertex 4: the file has 3 lines for the 4 vertices of the graph"},
        {"empty line among the vertices", "0\n\n1\n0\n",
         "2: the line of vertex 2 does not begin with 0 or 1 \\(it is empty\\)"},
        {"carriage return alone", "0\r\n1\r\n\r\n0\r\n",
         "3: the line of vertex 3 does not begin with 0 or 1 \\(it begins with a carriage "
         "return\\)"},
        {"leading blank", "0\n 1\n1\n0\n",
         "2: the line of vertex 2 does not begin with 0 or 1 \\(it begins with a blank\\)"},
        {"leading tab", "\t0\n1\n1\n0\n",
         "1: the line of vertex 1 does not begin with 0 or 1 \\(it begins with a tab\\)"},
        {"part number 2", "0\n1\n2\n0\n",
         "3: the line of vertex 3 does not begin with 0 or 1 \\(it begins with '2'\\)"},
        {"negative part number", "0\n1\n1\n-1\n",
         "4: the line of vertex 4 does not begin with 0 or 1 \\(it begins with '-'\\)"},
        {"control byte", std::string("0\n1\n\x01\n0\n"),
         "3: the line of vertex 3 does not begin with 0 or 1 \\(it begins with byte 0x01\\)"},
        {"one line too many", "0\n1\n1\n0\n1\n", "5: more lines than the 4 vertices of the graph"},
        {"a line too many after empty lines", "0\n1\n1\n0\n\n\n x",
         "7: more lines than the 4 vertices of the graph"},
        {"text after a long blank line", "0\n1\n1\n0\n" + std::string(100000, ' ') + "1\n",
         "5: more lines than the 4 vertices of the graph"},
        {"lines end in CR only", "0\r1\r1\r0\r",
         "1: lines end in CR only \\(a carriage return is followed by more text on this "
         "line\\): convert the line ends to LF or CRLF"},
        {"one line ends in CR only", "0\n1\n1 x\r0\n",
         "3: lines end in CR only \\(a carriage return"},
    };
    // One load serves all cases: EXPECT_EXIT runs read_metis in a child process, so neither its
    // exit nor its writes reach this one.
    load(cycle4);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern is anchored at both ends, so nothing may be printed before the message. The
        // ".*" before the final line break lets a case give just the beginning of its message, as
        // the last one does.
        std::string path = write_file(make_temp_dir() + "/g.part", c.text);
        EXPECT_EXIT(read_metis(path.c_str()), testing::ExitedWithCode(255),
                    "^" + path + ":" + c.message + ".*\n$");
    }
    // a file that cannot be opened or read keeps its message and names the reason
    EXPECT_EXIT(read_metis("/nonexistent/g.part"), testing::ExitedWithCode(255),
                "^Error in read_metis\\(\\)-1\n/nonexistent/g.part: No such file or directory\n$");
    // A directory exists but cannot be read as a file, which gives a different system reason from
    // the missing path above.
    std::string dir = make_temp_dir();
    EXPECT_EXIT(read_metis(dir.c_str()), testing::ExitedWithCode(255),
                "^Error in read_metis\\(\\)-1\n" + dir + ": Is a directory\n$");
}

// Volume is the sum of degrees, so vertices 5 and 6 add nothing. With "1 1 1 1 0 0" side S holds
// two vertices and still has volume 0. The reader reports this on stderr and returns instead of
// exiting.
TEST_F(PartitionReader, ASideOfVolumeZeroIsNamed) {
    // the cycle 0 - 1 - 2 - 3 and two vertices without neighbours
    const std::string graph = "6 4\n2 4\n1 3\n2 4\n1 3\n\n\n";
    struct Case {
        const char *name;
        std::string text;
        std::string err; // after "<file>: "
    } cases[] = {
        {"both sides hold volume", "0\n0\n1\n1\n0\n1\n", ""},
        {"every vertex in S", "0\n0\n0\n0\n0\n0\n",
         "side VS (part 1) has volume 0: every vertex is on the other side\n"},
        {"every vertex in VS", "1\n1\n1\n1\n1\n1\n",
         "side S (part 0) has volume 0: every vertex is on the other side\n"},
        {"S holds only vertices without neighbours", "1\n1\n1\n1\n0\n0\n",
         "side S (part 0) has volume 0: its vertices have no neighbours\n"},
        {"VS holds only vertices without neighbours", "0\n0\n0\n0\n1\n0\n",
         "side VS (part 1) has volume 0: its vertices have no neighbours\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(graph);
        std::string path = write_file(make_temp_dir() + "/g.part", c.text);
        // Capturing starts after the load, so the text compared below comes from read_metis alone.
        testing::internal::CaptureStderr();
        read_metis(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        // This is an exact comparison, not a pattern: a partition with volume on both sides must
        // print nothing at all.
        EXPECT_EQ(err, c.err.empty() ? "" : path + ": " + c.err);
        free_memory();
    }
}

TEST_F(PartitionReader, ReadsALargeFileQuickly) {
    // A ring of 1,000,000 vertices; its partition lines carry a tail, as some tools write them.
    const long long n = 1000000;
    std::string graph = std::to_string(n) + " " + std::to_string(n) + "\n";
    std::string partition;
    // Reserved above the final sizes to avoid regrowing: the partition takes 10 bytes per line,
    // 10,000,000 in all.
    graph.reserve(20000000);
    partition.reserve(12000000);
    for (long long v = 0; v < n; v++) {
        // The neighbours before and after v on the ring, numbered from 1: vertex 0 gets "1000000
        // 2" and the last vertex "999999 1".
        graph += std::to_string((v + n - 1) % n + 1) + " " + std::to_string((v + 1) % n + 1) + "\n";
        // 7919 leaves remainder 2 when divided by 3, so the sides repeat as 1, 0, 0 and a vertex
        // shifted by one place would show.
        partition += (v * 7919) % 3 == 0 ? "1 vertex\r\n" : "0 vertex\r\n";
    }
    load(graph);
    std::string path = write_file(make_temp_dir() + "/ring.part", partition);
    // clock() counts processor time, so waiting on the disk or on other processes hardly counts
    // towards the limit.
    clock_t start = clock();
    read_metis(path.c_str());
    double seconds = (double)(clock() - start) / CLOCKS_PER_SEC;
    long long wrong = 0;
    for (long long v = 0; v < n; v++) {
        // Mismatches are counted so that a broken reader gives one failure instead of up to a
        // million.
        wrong += metisFlag[v] != ((v * 7919) % 3 == 0 ? 1 : 0);
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_LT(seconds, 5.0); // a few hundredths of a second unoptimised
}

// free_memory must reset the pointers as well as release them, and clear the vertex count and the
// partition's objective, so that no later load sees old values.
TEST_F(PartitionReader, FreeMemoryReleasesThePartition) {
    load(cycle4);
    std::string path = write_file(make_temp_dir() + "/g.part", "0\n0\n1\n1\n");
    read_metis(path.c_str());
    free_memory();
    EXPECT_EQ(metisFlag, nullptr);
    EXPECT_EQ(setFlag, nullptr);
    EXPECT_EQ(globalsetFlag, nullptr);
    EXPECT_EQ(setCut, nullptr);
    EXPECT_EQ(adjacLength, nullptr);
    EXPECT_EQ(adjacTable, nullptr);
    EXPECT_EQ(nbNodes, 0);
    EXPECT_EQ(metisBestSol, 0);
}

} // namespace

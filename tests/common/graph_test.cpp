// Graph reader: line rules, the validation of invalid input, the progress lines.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/graph.h"
#include "common/state.h"

#include "kelvane/memory.h"
#include "support/test_support.h"

namespace {

std::vector<std::int64_t> scan(const std::string &text, int bits) {
    std::vector<std::int64_t> values;
    scan_integers(text.data(), (long long)text.size(), bits,
                  [&](std::int64_t v) { values.push_back(v); });
    return values;
}

TEST(ScanIntegers, TokenRules) {
    struct Case {
        const char *name;
        std::string text;
        int bits;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"plain", "5 7 9", 64, {5, 7, 9}},
        {"prefix of a token counts and ends the line", "5 7x 9", 64, {5, 7}},
        {"prefix glued to a sign", "5 7-8 9", 64, {5, 7}},
        {"non-numeric token ends the line", "5 x 9", 64, {5}},
        {"comment marker after the header is text", "% 1 2", 64, {}},
        {"tabs, trailing blanks, carriage return", "\t3  4 \r", 64, {3, 4}},
        {"signs", "+3 -4", 64, {3, -4}},
        {"a lone sign fails", "3 - 4", 64, {3}},
        {"64-bit overflow fails without counting", "3 99999999999999999999 4", 64, {3}},
        {"32-bit ids: a larger one ends the line", "3 2147483648 4", 32, {3}},
        {"32-bit ids: the largest fits", "2147483647", 32, {2147483647}},
        {"64-bit ids take what 32 bits cannot", "2147483648", 64, {2147483648LL}},
        {"empty", "", 64, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scan(c.text, c.bits), c.expected);
    }
}

class GraphReader : public ::testing::Test {
  protected:
    void TearDown() override {
        free_memory();
    }
    std::string path;
    void load(const std::string &text) {
        path = temp_graph_file(text);
        read_graph(path.c_str());
    }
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        load(c.text);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, "finish reading\nnbNodes=4, nbEdges=3, graphDensity=0.5\n\n");
        ASSERT_EQ(nbNodes, 4);
        EXPECT_EQ(nbEdges, 3);
        EXPECT_EQ(neighbours(0), (std::vector<std::int64_t>{1}));
        EXPECT_EQ(neighbours(1), (std::vector<std::int64_t>{0, 2}));
        EXPECT_EQ(neighbours(2), (std::vector<std::int64_t>{1, 3}));
        EXPECT_EQ(neighbours(3), (std::vector<std::int64_t>{2}));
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
    EXPECT_EQ(adjacTable[0], nullptr);
    EXPECT_EQ(adjacLength[1], 0);
    EXPECT_EQ(neighbours(2), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(neighbours(3), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(adjacLength[4], 0);
    free_memory();
    testing::internal::CaptureStdout();
    load("3 3\n3 2\n1 3\n2 1\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(neighbours(0), (std::vector<std::int64_t>{2, 1}));
    // the lists lie back to back in one block
    EXPECT_EQ(adjacTable[1], adjacTable[0] + 2);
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
    EXPECT_EQ(out, "finish reading\nnbNodes=1000, nbEdges=5000, graphDensity=0.01001\n\n");
    EXPECT_EQ(err, path + ": warning: the header gives 5000 edges, the vertex lines hold 1\n");
    EXPECT_EQ(nbEdges, 5000);
}

TEST_F(GraphReader, FreeLeavesEverythingNull) {
    testing::internal::CaptureStdout();
    load("2 1\n2\n1\n");
    testing::internal::GetCapturedStdout();
    free_memory();
    EXPECT_EQ(adjacTable, nullptr);
    EXPECT_EQ(adjacLength, nullptr);
    EXPECT_EQ(setFlag, nullptr);
    EXPECT_EQ(setCut, nullptr);
    EXPECT_EQ(moveStamp, nullptr);
    EXPECT_EQ(nbNodes, 0);
}

TEST(GraphReaderDeath, InvalidInputIsRejectedWithFileAndLine) {
    struct Case {
        const char *name;
        std::string text;
        std::string message; // regex after "<file>:"
    } cases[] = {
        {"empty file", "", " no header line"},
        {"only comments", "% x\n\n%\n", " no header line"},
        {"blank header", "  \n1\n", "1: the header holds no vertex count"},
        {"no edge count", "4\n", "1: the header holds no edge count"},
        {"one vertex", "1 0\n\n", "1: vertex count 1 is below 2"},
        {"negative count", "4 -3\n", "1: negative vertex or edge count"},
        {"edge weights", "2 1 1\n2 5\n1 5\n",
         "1: format code 1: weighted graphs are not supported"},
        {"vertex weights", "% c\n2 1 10\n", "2: format code 10: weighted graphs"},
        {"too large", "999999999999999 1\n", "1: vertex count 999999999999999 is too large"},
        {"id above n", "3 1\n2\n1 4\n\n", "3: neighbour id 4 outside 1..3"},
        {"id 0", "3 1\n0\n", "2: neighbour id 0 outside 1..3"},
        {"self loop", "3 1\n1 2\n1\n", "2: vertex 1 lists itself"},
        {"listed twice", "3 2\n2 2\n1\n", "2: neighbour 2 listed twice"},
        {"asymmetric", "3 2\n2 3\n1\n\n", "2: vertex 1 lists 3, but vertex 3 does not list 1"},
        {"missing line of a listed vertex", "3 1\n3\n",
         "2: vertex 1 lists 3, but vertex 3 does not"},
        {"too many lines", "2 1\n2\n1\n1\n", "4: more vertex lines than the 2 vertices"},
        {"no edge", "3 0\n\n\n\n", " the graph has no edge"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = temp_graph_file(c.text);
        EXPECT_EXIT(read_graph(file.c_str()), testing::ExitedWithCode(255),
                    "^" + file + ":" + c.message);
    }
    EXPECT_EXIT(read_graph("/nonexistent/graph"), testing::ExitedWithCode(255),
                "^Error in read_graph\\(\\)-1\n$");
}

TEST_F(GraphReader, ReadsALargeFileQuickly) {
    // A ring of 2,000,000 vertices, each also joined to the vertex 1000 ahead (about 30 MB).
    const long long n = 2000000;
    std::string text = std::to_string(n) + " " + std::to_string(2 * n) + "\n";
    text.reserve(40000000);
    for (long long v = 0; v < n; v++) {
        long long ids[4] = {(v + n - 1000) % n, (v + n - 1) % n, (v + 1) % n, (v + 1000) % n};
        for (int k = 0; k < 4; k++) {
            text += std::to_string(ids[k] + 1);
            text += k < 3 ? ' ' : '\n';
        }
    }
    path = temp_graph_file(text);
    clock_t start = clock();
    testing::internal::CaptureStdout();
    read_graph(path.c_str());
    testing::internal::GetCapturedStdout();
    double seconds = (double)(clock() - start) / CLOCKS_PER_SEC;
    EXPECT_EQ(adjacLength[0], 4);
    EXPECT_EQ(adjacTable[0][3], 1000);
    EXPECT_LT(seconds, 10.0); // about 1 s unoptimised; sanitizer builds are slower
}

} // namespace

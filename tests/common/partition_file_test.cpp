// Partition files: the strict rules of the files the programs write, and the one recount of a
// bipartition's figures.
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/bipartition.h"
#include "common/graph.h"
#include "common/partition_file.h"

#include "support/test_support.h"

// The reader's allocation step: these tests keep nothing per vertex beside the graph.
void allocate_memory() {}

namespace {

// The cycle 0 - 1 - 2 - 3 - 0 and an isolated vertex 4.
const char *cycle4 = "5 4\n2 4\n1 3\n2 4\n1 3\n\n";

class PartitionFile : public ::testing::Test {
  protected:
    void SetUp() override {
        const GraphReadMode mode = {64, "Error in read_graph()-1\n", 0, 1LL << 30};
        testing::internal::CaptureStdout();
        load_graph_from_memory(cycle4, (long long)std::string(cycle4).size(), "g.graph", mode);
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override {
        free_graph();
    }
};

// The strict rules as a reader of one character at a time states them: a part number, an
// optional carriage return, then a line break or the end of the file; exactly nbNodes lines.
bool plain_strict(const std::string &text, std::vector<std::int32_t> &sides) {
    size_t pos = 0;
    auto get = [&]() -> int { return pos < text.size() ? (unsigned char)text[pos++] : -1; };
    std::int64_t lines = 0;
    for (;;) {
        const int c = get();
        if (c == -1) {
            break;
        }
        int next = get();
        if (next == '\r') {
            next = get();
        }
        if ((c != '0' && c != '1') || (next != '\n' && next != -1) || lines == nbNodes) {
            return false;
        }
        sides[(size_t)lines++] = c - '0';
    }
    return lines == nbNodes;
}

TEST_F(PartitionFile, StrictRulesAcceptOnlyTheFormThatTheProgramsWrite) {
    struct Case {
        const char *text;
        bool accepted;
    } cases[] = {
        {"0\n1\n1\n0\n1\n", true},
        {"0\n1\n1\n0\n1", true},
        {"0\r\n1\r\n1\r\n0\r\n1\r\n", true},
        {"0\n1\n1\n0\n1\r", true},
        {"0\n1\n1\n0\n", false},        // a line short
        {"0\n1\n1\n0\n1\n0\n", false},  // a line too many
        {"0\n1\n1\n0\n1\n\n", false},   // an empty line after the last vertex
        {"0 \n1\n1\n0\n1\n", false},    // text after the part number
        {"01\n1\n1\n0\n1\n", false},    // two digits
        {"0\n2\n1\n0\n1\n", false},     // not a part number
        {"0\r\r\n1\n1\n0\n1\n", false}, // two carriage returns
        {"", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        std::vector<std::int32_t> sides(5, -1);
        const std::string text = c.text;
        EXPECT_EQ(parse_partition_strict(text.data(), (long long)text.size(), sides.data()),
                  c.accepted);
        if (c.accepted) {
            EXPECT_EQ(sides, (std::vector<std::int32_t>{0, 1, 1, 0, 1}));
        }
    }
}

TEST_F(PartitionFile, StrictRulesEqualThePlainReaderOnRandomTexts) {
    std::mt19937 random(7);
    const char alphabet[] = {'0', '1', '\n', '\r', ' ', '2'};
    for (int round = 0; round < 20000; round++) {
        std::string text;
        const int length = (int)(random() % 16);
        for (int i = 0; i < length; i++) {
            // mostly well-formed lines, so that acceptance is reached often
            text += random() % 3 != 0 ? std::string(1, "01"[random() % 2]) + "\n"
                                      : std::string(1, alphabet[random() % 6]);
        }
        std::vector<std::int32_t> expected(5, -1);
        std::vector<std::int32_t> got(5, -1);
        const bool plain = plain_strict(text, expected);
        ASSERT_EQ(parse_partition_strict(text.data(), (long long)text.size(), got.data()), plain)
            << testing::PrintToString(text);
        if (plain) {
            ASSERT_EQ(got, expected) << testing::PrintToString(text);
        }
    }
}

TEST_F(PartitionFile, StrictReadRefusesWhatIsNotARegularFileOfThatForm) {
    const std::string dir = make_temp_dir();
    std::vector<std::int32_t> sides(5, -1);
    EXPECT_TRUE(read_partition_strict(write_file(dir + "/good.part", "1\n1\n0\n0\n1\n").c_str(),
                                      sides.data()));
    EXPECT_EQ(sides, (std::vector<std::int32_t>{1, 1, 0, 0, 1}));
    EXPECT_FALSE(
        read_partition_strict(write_file(dir + "/bad.part", "1\n1\n0\n").c_str(), sides.data()));
    EXPECT_FALSE(read_partition_strict((dir + "/absent.part").c_str(), sides.data()));
    EXPECT_FALSE(read_partition_strict(dir.c_str(), sides.data()));
    // a FIFO without a writer would block a reader: refused before it is opened
    const std::string fifo = dir + "/fifo.part";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(read_partition_strict(fifo.c_str(), sides.data()));
}

TEST_F(PartitionFile, CountsGiveSizesVolumesAndEachCutEdgeOnce) {
    struct Case {
        std::vector<std::int32_t> sides;
        std::int64_t size_s, volume_s, volume_vs, cut;
    } cases[] = {
        {{0, 0, 1, 1, 1}, 2, 4, 4, 2},
        {{0, 1, 0, 1, 0}, 3, 4, 4, 4},
        {{1, 1, 1, 1, 0}, 1, 0, 8, 0},
    };
    for (const Case &c : cases) {
        const PartitionCounts counts = count_partition(c.sides.data());
        EXPECT_EQ(counts.size[0], c.size_s);
        EXPECT_EQ(counts.size[1], 5 - c.size_s);
        EXPECT_EQ(counts.volume[0], c.volume_s);
        EXPECT_EQ(counts.volume[1], c.volume_vs);
        EXPECT_EQ(counts.cut, c.cut);
    }
}

} // namespace

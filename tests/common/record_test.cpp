// The record and the trace, text for text: the JSON escapes, every field of the record in its
// order for the forms an experiment can take (seeded by the option or the clock, with the polish's
// fields, with morsund's METIS start, with a partition file), and the trace's lines.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/bipartition.h"
#include "common/clock.h"
#include "common/graph.h"
#include "common/options.h"
#include "common/record.h"

// The reader's allocation step: these tests read no graph.
void allocate_memory() {}

namespace {

TEST(Record, JsonStringsEscapeQuotesBackslashesControlCharactersAndInvalidUtf8) {
    struct Case {
        std::string text;
        const char *json;
    };
    const Case cases[] = {
        {"plain text", "\"plain text\""},
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"a\\b", "\"a\\\\b\""},
        {"tab\there", "\"tab\\u0009here\""},
        {"line\nbreak", "\"line\\u000abreak\""},
        {std::string("\x01\x1f\x20\x7f", 4), "\"\\u0001\\u001f \x7f\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        // valid sequences of three and four bytes stay, the highest included
        {"\xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
         "\"\xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\""},
        // invalid UTF-8: each byte of no well-formed sequence as \u00XX
        {"caf\xe9", "\"caf\\u00e9\""},                            // Latin-1
        {"\xc3", "\"\\u00c3\""},                                  // cut short at the end
        {"\xc3(", "\"\\u00c3(\""},                                // cut short by an ASCII byte
        {"\x80\xbf", "\"\\u0080\\u00bf\""},                       // lone continuation bytes
        {"\xc0\xaf", "\"\\u00c0\\u00af\""},                       // overlong '/'
        {"\xe0\x80\xaf", "\"\\u00e0\\u0080\\u00af\""},            // overlong of three
        {"\xed\xa0\x80", "\"\\u00ed\\u00a0\\u0080\""},            // a surrogate
        {"\xf4\x90\x80\x80", "\"\\u00f4\\u0090\\u0080\\u0080\""}, // above U+10FFFF
        {"\xff\xc3\xa9", "\"\\u00ff\xc3\xa9\""},                  // a valid one after
    };
    for (const Case &c : cases) {
        EXPECT_EQ(json_string(c.text), c.json) << c.json;
    }
    EXPECT_EQ(json_number(-12LL), "-12");
    EXPECT_EQ(json_number(0.1), "0.1");
    EXPECT_EQ(json_number(0.047619047619047616), "0.047619047619047616");
}

class RecordLine : public ::testing::Test {
  protected:
    void SetUp() override {
        nbNodes = 6;
        nbEdges = 7;
        graphDensity = 7.0 / 15.0;
        programName = "kelvane";
        seedOption = 0;
    }
    void TearDown() override {
        nbNodes = nbEdges = 0;
        graphDensity = 0.0;
        seedOption = 0;
    }
    std::vector<RecordedParameter> parameters_ = {{"runTime", "2"}, {"nbRepeat", "2"}};
    std::uint32_t seeds_[2] = {1766389999u, 4294967295u};
    std::int64_t values_[2] = {1428571428, 2500000000};
    double hitTimes_[2] = {0.25, 1.0000004};
    std::int64_t searchValues_[2] = {1428571428, 3333333333};
    double polishSeconds_[2] = {0.001, 0.5};
    ExperimentStatistics stats_ = {1428571428, 2500000000, 1964285714.0, 0.6250002, 535714286.0,
                                   1,          2};
    std::int64_t metis_ = 5000000000;
    RecordData data() {
        return {"./instances/ds/g\"1.graph",
                "g\"1.graph",
                "ds",
                &parameters_,
                seeds_,
                values_,
                hitTimes_,
                nullptr,
                nullptr,
                &stats_,
                nullptr,
                nullptr,
                nullptr};
    }
    std::string head() {
        return "{\"program\":\"kelvane\",\"version\":\"" + std::string(project_version()) +
               "\",\"instance\":\"./instances/ds/g\\\"1.graph\",\"instanceName\":\"g\\\"1.graph\","
               "\"dataSet\":\"ds\",\"n\":6,\"m\":7,\"density\":0.4666666666666667,"
               "\"parameters\":{\"runTime\":2,\"nbRepeat\":2},";
    }
    static constexpr char TAIL[] =
        "\"best\":{\"value\":1428571428,\"conductance\":\"0.1428571428\"},"
        "\"worst\":{\"value\":2500000000,\"conductance\":\"0.2500000000\"},"
        "\"average\":\"0.1964285714\",\"hitTime\":0.625000,\"successes\":1,"
        "\"standardDeviation\":\"0.053571\"";
};

TEST_F(RecordLine, EveryFieldInItsOrder) {
    const std::string runs = "\"runs\":[{\"run\":0,\"seed\":1766389999,\"value\":1428571428,"
                             "\"conductance\":\"0.1428571428\",\"hitTime\":0.250000},"
                             "{\"run\":1,\"seed\":4294967295,\"value\":2500000000,"
                             "\"conductance\":\"0.2500000000\",\"hitTime\":1.000000}],";
    EXPECT_EQ(record_line(data()),
              head() + "\"seedFrom\":\"clock\"," + runs + TAIL + ",\"partition\":null}\n");

    seedOption = 1766389999u;
    RecordData polished = data();
    polished.searchValues = searchValues_;
    polished.polishSeconds = polishSeconds_;
    polished.partitionFile = "out/best.part";
    const std::string polished_runs =
        "\"runs\":[{\"run\":0,\"seed\":1766389999,\"value\":1428571428,"
        "\"conductance\":\"0.1428571428\",\"hitTime\":0.250000,\"searchValue\":1428571428,"
        "\"searchConductance\":\"0.1428571428\",\"polishSeconds\":0.001000},"
        "{\"run\":1,\"seed\":4294967295,\"value\":2500000000,"
        "\"conductance\":\"0.2500000000\",\"hitTime\":1.000000,\"searchValue\":3333333333,"
        "\"searchConductance\":\"0.3333333333\",\"polishSeconds\":0.500000}],";
    EXPECT_EQ(record_line(polished), head() + "\"seedFrom\":\"option\"," + polished_runs + TAIL +
                                         ",\"partition\":\"out/best.part\"}\n");

    seedOption = 0;
    programName = "morsund";
    RecordData seeded = data();
    seeded.metisPath = "./partitions/ds/g.part";
    seeded.metisSol = &metis_;
    std::string morsund_head = head();
    morsund_head.replace(morsund_head.find("kelvane"), 7, "morsund");
    EXPECT_EQ(record_line(seeded),
              morsund_head + "\"seedFrom\":\"clock\"," + runs + TAIL +
                  ",\"metis\":{\"file\":\"./partitions/ds/g.part\",\"value\":5000000000,"
                  "\"conductance\":\"0.5000000000\"},\"improved\":0.714286,\"partition\":null}\n");

    // one run, no parameter
    std::vector<RecordedParameter> none;
    RecordData single = data();
    single.parameters = &none;
    ExperimentStatistics one = stats_;
    one.runs = 1;
    single.stats = &one;
    const std::string line = record_line(single);
    EXPECT_NE(line.find("\"parameters\":{},\"seedFrom\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"hitTime\":0.250000}],\"best\""), std::string::npos) << line;
}

// Nothing before keep_trace; then one line per call, for the run last set and the process-wide
// seed, seconds with six decimals and the value as a conductance with ten.
TEST(Trace, OneLinePerImprovementOfTheRunsBest) {
    seed = 1766389999;
    globalTime = 0.5;
    globalBestSol = 1428571428;
    trace_run_best();
    EXPECT_EQ(trace_text(), "");
    keep_trace();
    set_trace_run(0);
    trace_run_best();
    globalTime = 1.2345678;
    globalBestSol = 0;
    trace_run_best();
    set_trace_run(3);
    seed = 4294967295;
    globalTime = 12.0000004;
    globalBestSol = MAX_INT;
    trace_run_best();
    EXPECT_EQ(trace_text(), "0\t1766389999\t0.500000\t0.1428571428\n"
                            "0\t1766389999\t1.234568\t0.0000000000\n"
                            "3\t4294967295\t12.000000\t1.0000000000\n");
}

} // namespace

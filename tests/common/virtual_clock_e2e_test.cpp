// --clock=virtual:NS in the three binaries: a run under the virtual clock is the same run under
// the tests' load-time clock (tests/reference) set to the same step, started at the virtual
// origin and seeded alike; every run starts its clock at that origin; the machine's clock is
// never read; without --seed the runs are seeded as from 1.
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/program_outputs.h"

namespace {

struct Graph {
    std::string name;
    std::string text;
    std::int64_t n;
};

// a ring of cliques (many equal optima), a mesh-like graph, and a star, on which no bipartition
// gets below conductance 1 (no run records a best of its own)
std::vector<Graph> graphs() {
    return {{"ring", format_metis(build_ring_of_cliques(8, 5)), 40},
            {"geometric", format_metis(build_random_geometric(200, 5)), 200},
            {"star", format_metis(build_star(9)), 10}};
}

const std::vector<std::string> OUTPUT_OPTIONS = {"--record=rec.jsonl", "--trace=trace.tsv",
                                                 "--partition=best.part"};

ProgramOutputs run_under_load_time_clock(const std::string &program,
                                         const std::vector<std::string> &args,
                                         const Graph &g,
                                         long long start,
                                         long long step_ns) {
    const std::string dir = outputs_workdir(g.text, g.n);
    return read_outputs(
        run_program(program_path(program), args, dir, load_time_clock(dir, start, step_ns)), dir);
}

// The trace without its run column: what a run traced, whichever run it was.
std::string trace_of_run(const std::string &trace, int run) {
    std::string lines;
    for (const std::string &line : split_lines(trace)) {
        const size_t tab = line.find('\t');
        if (line.substr(0, tab) == std::to_string(run)) {
            lines += line.substr(tab) + "\n";
        }
    }
    return lines;
}

// A run's line of the statistics file without its run number.
std::string statistic_of_run(const std::string &statistic, int run) {
    const std::vector<std::string> lines = split_lines(statistic);
    const std::string &line = lines.at(2 + (size_t)run);
    return line.substr(0, line.rfind(','));
}

std::string without_clock_field(std::string record, long long step) {
    const std::string field = ",\"clock\":" + std::to_string(step);
    const size_t at = record.find(field);
    EXPECT_NE(at, std::string::npos) << record;
    return at == std::string::npos ? record : record.erase(at, field.size());
}

TEST(VirtualClock, RunEqualsTheLoadTimeClockAtTheSameStepStartAndSeed) {
    const long long step = 300000;
    const std::string clock = "--clock=virtual:" + std::to_string(step);
    for (const Graph &g : graphs()) {
        for (const char *program : PROGRAMS) {
            SCOPED_TRACE(std::string(program) + " on " + g.name);
            // one run: every output equal, but for the record's clock field
            std::vector<std::string> options = OUTPUT_OPTIONS;
            options.push_back("--seed=77");
            const ProgramOutputs shim = run_under_load_time_clock(
                program, with_options(positional_args(program, "1", "1"), options), g,
                VIRTUAL_CLOCK_ORIGIN, step);
            options.push_back(clock);
            // under the load-time clock too, at another start and step: the virtual clock reads
            // neither the machine's clock nor its second
            const ProgramOutputs virt = run_under_load_time_clock(
                program, with_options(positional_args(program, "1", "1"), options), g, 1600000000,
                7000000);
            ASSERT_EQ(shim.run.status, 0) << shim.run.err;
            EXPECT_EQ(virt.run.status, 0);
            EXPECT_EQ(virt.readings, "0\n");
            EXPECT_EQ(virt.timeCalls, "0\n");
            EXPECT_NE(shim.readings, "0\n");
            EXPECT_EQ(virt.run.out, shim.run.out);
            EXPECT_EQ(virt.run.err, shim.run.err);
            EXPECT_EQ(virt.statistic, shim.statistic);
            EXPECT_EQ(virt.result, shim.result);
            EXPECT_EQ(virt.trace, shim.trace);
            EXPECT_EQ(virt.partition, shim.partition);
            EXPECT_EQ(virt.kept, shim.kept);
            EXPECT_EQ(without_clock_field(virt.record, step), shim.record);

            // three runs: each starts its clock at the origin, so run r is the one-run experiment
            // seeded with 77 + r
            const ProgramOutputs three = run_under_load_time_clock(
                program, with_options(positional_args(program, "1", "3"), options), g, 1600000000,
                7000000);
            ASSERT_EQ(three.run.status, 0) << three.run.err;
            std::string runs;
            for (int r = 0; r < 3; r++) {
                SCOPED_TRACE(r);
                std::vector<std::string> single = OUTPUT_OPTIONS;
                single.push_back("--seed=" + std::to_string(77 + r));
                const ProgramOutputs one = run_under_load_time_clock(
                    program, with_options(positional_args(program, "1", "1"), single), g,
                    VIRTUAL_CLOCK_ORIGIN, step);
                ASSERT_EQ(one.run.status, 0) << one.run.err;
                EXPECT_EQ(statistic_of_run(three.statistic, r), statistic_of_run(one.statistic, 0));
                EXPECT_EQ(trace_of_run(three.trace, r), trace_of_run(one.trace, 0));
                runs += console_runs(one.run.out);
            }
            EXPECT_EQ(console_runs(three.run.out), runs);
        }
    }
}

TEST(VirtualClock, WithoutSeedRunsAreSeededAsFromOne) {
    const Graph g = graphs()[0];
    for (const char *program : PROGRAMS) {
        SCOPED_TRACE(program);
        std::vector<std::string> options = OUTPUT_OPTIONS;
        options.push_back("--clock=virtual:1000000");
        const ProgramOutputs unseeded = run_under_load_time_clock(
            program, with_options(positional_args(program, "1", "2"), options), g, 1700000000,
            1000000);
        options.push_back("--seed=1");
        const ProgramOutputs seeded = run_under_load_time_clock(
            program, with_options(positional_args(program, "1", "2"), options), g, 1700054321,
            1000000);
        ASSERT_EQ(unseeded.run.status, 0) << unseeded.run.err;
        EXPECT_EQ(unseeded.timeCalls, "0\n");
        EXPECT_EQ(unseeded.run.out, seeded.run.out);
        EXPECT_EQ(unseeded.statistic, seeded.statistic);
        EXPECT_EQ(unseeded.result, seeded.result);
        EXPECT_EQ(unseeded.trace, seeded.trace);
        EXPECT_EQ(unseeded.partition, seeded.partition);
        const std::regex seeds(".*\"seedFrom\":\"([a-z]+)\",\"clock\":1000000,\"runs\":\\[\\{"
                               "\"run\":0,\"seed\":1,.*\\{\"run\":1,\"seed\":2,.*\n");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(unseeded.record, m, seeds)) << unseeded.record;
        EXPECT_EQ(m[1], "virtual");
        ASSERT_TRUE(std::regex_match(seeded.record, m, seeds)) << seeded.record;
        EXPECT_EQ(m[1], "option");
        std::string record = unseeded.record;
        record.replace(record.find("\"virtual\""), 9, "\"option\"");
        EXPECT_EQ(record, seeded.record);
    }
}

} // namespace

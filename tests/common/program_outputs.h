// End-to-end runs of the three programs for the tests of the run clock and of parallel runs: the
// command line of each program on g.graph of data set ds, a working directory with morsund's
// partition, and everything an experiment leaves behind.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

inline const char *const PROGRAMS[] = {"kelvane", "morsund", "mollan"};

// The positional arguments of program for g.graph in data set ds (morsund from g.part).
inline std::vector<std::string> positional_args(const std::string &program,
                                                const std::string &run_time,
                                                const std::string &repeat) {
    if (program == "mollan") {
        return {"g.graph", "ds", run_time, repeat};
    }
    std::vector<std::string> args = {"g.graph"};
    if (program == "morsund") {
        args.push_back("g.part");
    }
    std::vector<std::string> rest = {"ds", run_time, repeat, "10", "50", "5", "0.1", "0.8"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

inline std::vector<std::string> with_options(std::vector<std::string> args,
                                             const std::vector<std::string> &options) {
    args.insert(args.begin() + 1, options.begin(), options.end());
    return args;
}

// A working directory holding graph as instances/ds/g.graph, morsund's start (vertex i on side
// (i / 3) mod 2) as metis/ds/g.part, and partitions/ds/.
inline std::string outputs_workdir(const std::string &graph, std::int64_t n) {
    std::string dir = make_workdir(graph);
    std::filesystem::create_directories(dir + "/partitions/ds");
    std::vector<int> side((size_t)n);
    for (std::int64_t i = 0; i < n; i++) {
        side[(size_t)i] = (int)((i / 3) % 2);
    }
    write_file(dir + "/metis/ds/g.part", format_partition(side));
    return dir;
}

// Everything an experiment leaves behind; the options of the test name the record, the trace
// and the partition file rec.jsonl, trace.tsv and best.part.
struct ProgramOutputs {
    RunResult run;
    std::string statistic, result, record, trace, partition, kept, readings, timeCalls;
};

inline ProgramOutputs read_outputs(const RunResult &run, const std::string &dir) {
    ProgramOutputs o;
    o.run = run;
    o.statistic = read_file(dir + "/statistics/ds/g.graph.statistic");
    o.result = read_file(dir + "/finalResult.xlsx");
    o.record = read_file(dir + "/rec.jsonl");
    o.trace = read_file(dir + "/trace.tsv");
    o.partition = read_file(dir + "/best.part");
    o.kept = read_file(dir + "/partitions/ds/g.graph.part");
    o.readings = read_file(dir + "/.readings");
    o.timeCalls = read_file(dir + "/.time_calls");
    return o;
}

// The environment that loads the tests' load-time clock (tests/reference) at start seconds with
// step_ns per reading, counting the readings of the clock and of the second into dir.
inline std::vector<std::string>
load_time_clock(const std::string &dir, long long start, long long step_ns) {
    const char *asan = getenv("ASAN_OPTIONS");
    return {
        std::string("LD_PRELOAD=") + FAKE_CLOCK_LIBRARY,
        "FAKE_CLOCK_START=" + std::to_string(start),
        "FAKE_CLOCK_STEP_NS=" + std::to_string(step_ns),
        "FAKE_CLOCK_COUNT_FILE=" + dir + "/.readings",
        "FAKE_CLOCK_TIME_COUNT_FILE=" + dir + "/.time_calls",
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
    };
}

// The console without the reader's lines (two and an empty one) and the summary (from
// "Instance: " on): the lines that the runs print.
inline std::string console_runs(const std::string &out) {
    size_t from = 0;
    for (int k = 0; k < 3 && from != std::string::npos; k++) {
        from = out.find('\n', from);
        from = from == std::string::npos ? from : from + 1;
    }
    const size_t to = out.find("Instance: ");
    if (from == std::string::npos || to == std::string::npos || to < from) {
        ADD_FAILURE() << "no reader lines or no summary in\n" << out;
        return "";
    }
    return out.substr(from, to - from);
}

// --jobs=N in the three binaries: under the virtual clock and a seed, any number of jobs gives
// the outputs of the runs one after the other, byte for byte (the record differs in its jobs
// field alone); the same experiment twice gives the same files; seeds without --seed; --jobs=0
// takes the cores the process may use; a worker killed in its run, or a SIGTERM to the driver,
// leaves the old outputs, no temporary file and no process behind; the memory check for the
// workers' states.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/parallel_runs.h"
#include "common/program_outputs.h"

namespace {

namespace fs = std::filesystem;

struct Graph {
    std::string name;
    std::string text;
    std::int64_t n;
};

// a ring of cliques (many equal optima), a mesh-like graph, and a star: no bipartition of a
// star gets below conductance 1, so no run records a best and each carries the hit time of
// the run before it over
std::vector<Graph> graphs() {
    return {{"ring", format_metis(build_ring_of_cliques(8, 5)), 40},
            {"geometric", format_metis(build_random_geometric(200, 5)), 200},
            {"star", format_metis(build_star(9)), 10}};
}

const std::vector<std::string> OUTPUT_OPTIONS = {"--record=rec.jsonl", "--trace=trace.tsv",
                                                 "--partition=best.part"};

ProgramOutputs run_in(const std::string &dir,
                      const std::string &program,
                      const std::vector<std::string> &args,
                      const std::vector<std::string> &env = {}) {
    return read_outputs(run_program(program_path(program), args, dir, env), dir);
}

std::string without_field(std::string record, const std::string &field) {
    const size_t at = record.find(field);
    EXPECT_NE(at, std::string::npos) << field << " not in " << record;
    return at == std::string::npos ? record : record.erase(at, field.size());
}

void expect_same_outputs(const ProgramOutputs &a, const ProgramOutputs &b) {
    EXPECT_EQ(a.run.status, b.run.status);
    EXPECT_EQ(a.run.out, b.run.out);
    EXPECT_EQ(a.run.err, b.run.err);
    EXPECT_EQ(a.statistic, b.statistic);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.trace, b.trace);
    EXPECT_EQ(a.partition, b.partition);
    EXPECT_EQ(a.kept, b.kept);
}

TEST(Jobs, AnyNumberOfJobsGivesTheOutputsOfOneProcess) {
    for (const Graph &g : graphs()) {
        for (const char *program : PROGRAMS) {
            std::vector<std::vector<std::string>> extras = {{}};
#if POLISH_AVAILABLE
            extras.push_back({"--polish"}); // the polish runs in the worker, after its search
#endif
#if METIS_AVAILABLE
            if (std::string(program) == "morsund") {
                // run r starts from start r mod 4: the worker performs run r as run r
                extras.push_back({"--metis-starts=3"});
            }
#endif
            for (const std::vector<std::string> &extra : extras) {
                SCOPED_TRACE(std::string(program) + " on " + g.name +
                             (extra.empty() ? "" : " polished"));
                std::vector<std::string> options = OUTPUT_OPTIONS;
                options.insert(options.end(), extra.begin(), extra.end());
                options.push_back("--clock=virtual:400000");
                options.push_back("--seed=4294967290"); // the seeds wrap past 0
                // 7 runs: more than the jobs and not a multiple of them
                const std::vector<std::string> args =
                    with_options(positional_args(program, "1", "7"), options);
                std::vector<ProgramOutputs> outputs;
                for (const char *jobs : {"--jobs=1", "--jobs=4", "--jobs=4", "--jobs=3"}) {
                    const std::string dir = outputs_workdir(g.text, g.n);
                    std::vector<std::string> with_jobs = args;
                    with_jobs.push_back(jobs);
                    outputs.push_back(run_in(dir, program, with_jobs));
                }
                ASSERT_EQ(outputs[0].run.status, 0) << outputs[0].run.err;
                const std::string record = without_field(outputs[0].record, ",\"jobs\":1");
                for (size_t k = 1; k < outputs.size(); k++) {
                    SCOPED_TRACE(k);
                    expect_same_outputs(outputs[k], outputs[0]);
                    const std::string jobs = k < 3 ? ",\"jobs\":4" : ",\"jobs\":3";
                    EXPECT_EQ(without_field(outputs[k].record, jobs), record);
                }
                EXPECT_EQ(outputs[1].record, outputs[2].record); // the same experiment twice
                EXPECT_EQ(split_lines(outputs[0].statistic).size(), 11u);
            }
        }
    }
}

TEST(Jobs, WithoutSeedTheRunsCountOnFromTheSecondOfTheirStart) {
    const Graph g = graphs()[0];
    for (const char *program : PROGRAMS) {
        SCOPED_TRACE(program);
        const std::string dir = outputs_workdir(g.text, g.n);
        // the load-time clock's second is 1700000000 until the runs have read it 10^9 times
        const ProgramOutputs t = run_in(
            dir, program,
            with_options(positional_args(program, "0", "3"), {"--record=rec.jsonl", "--jobs=2"}),
            load_time_clock(dir, 1700000000, 1));
        ASSERT_EQ(t.run.status, 0) << t.run.err;
        EXPECT_EQ(t.timeCalls, "1\n"); // one second read for all runs
        EXPECT_EQ(t.readings, "0\n");  // the runs read their clocks in the workers
        const std::regex seeds(".*\"seedFrom\":\"clock\",\"seedBase\":1700000000,\"jobs\":2,"
                               "\"runs\":\\[\\{\"run\":0,\"seed\":1700000000,.*\\{\"run\":1,"
                               "\"seed\":1700000001,.*\\{\"run\":2,\"seed\":1700000002,.*\n");
        EXPECT_TRUE(std::regex_match(t.record, seeds)) << t.record;
        // --jobs=1 is the one-process path: each run seeded with its own second, no seedBase
        const ProgramOutputs one = run_in(
            dir, program,
            with_options(positional_args(program, "0", "2"), {"--record=one.jsonl", "--jobs=1"}),
            load_time_clock(dir, 1700000000, 1));
        EXPECT_EQ(one.timeCalls, "2\n");
        const std::string record = read_file(dir + "/one.jsonl");
        EXPECT_TRUE(
            std::regex_match(record, std::regex(".*\"seedFrom\":\"clock\",\"jobs\":1,\"runs\":"
                                                "\\[\\{\"run\":0,\"seed\":1700000000,.*"
                                                "\\{\"run\":1,\"seed\":1700000000,.*\n")))
            << record;
    }
}

TEST(Jobs, ZeroTakesTheCoresTheProcessMayUse) {
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    // two of the allowed CPUs (one when only one is allowed)
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&two) < 2; cpu++) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
        }
    }
    const int expected = available_cores_from(CPU_COUNT(&two), "/sys/fs/cgroup/cpu.max",
                                              "/sys/fs/cgroup/cpu/cpu.cfs_quota_us",
                                              "/sys/fs/cgroup/cpu/cpu.cfs_period_us");
    const Graph g = graphs()[0];
    const std::string dir = outputs_workdir(g.text, g.n);
    RunResult r =
        run_program(program_path("mollan"),
                    with_options(positional_args("mollan", "0", "3"),
                                 {"--record=rec.jsonl", "--jobs=0", "--clock=virtual:1000"}),
                    dir, {}, [two] { sched_setaffinity(0, sizeof two, &two); });
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir + "/rec.jsonl").find(",\"jobs\":" + std::to_string(expected) + ","),
              std::string::npos)
        << read_file(dir + "/rec.jsonl");
    EXPECT_EQ(available_cores(), available_cores_from(CPU_COUNT(&allowed), "/sys/fs/cgroup/cpu.max",
                                                      "/sys/fs/cgroup/cpu/cpu.cfs_quota_us",
                                                      "/sys/fs/cgroup/cpu/cpu.cfs_period_us"));
}

// The children of process pid.
std::vector<pid_t> children_of(pid_t pid) {
    std::vector<pid_t> children;
    std::stringstream in(
        read_file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
    pid_t child = 0;
    while (in >> child) {
        children.push_back(child);
    }
    return children;
}

// Waits until pid has count children (bounded) and returns them.
std::vector<pid_t> wait_for_children(pid_t pid, size_t count) {
    LoopBound bound{"waiting for the workers", 2000};
    for (;;) {
        std::vector<pid_t> children = children_of(pid);
        if (children.size() >= count) {
            return children;
        }
        bound.count_pass();
        usleep(5000);
    }
}

void expect_gone(const std::vector<pid_t> &pids) {
    for (pid_t pid : pids) {
        LoopBound bound{"waiting for a worker to go", 400};
        while (kill(pid, 0) == 0) {
            bound.count_pass();
            usleep(5000);
        }
        EXPECT_EQ(errno, ESRCH) << "worker " << pid << " is still there";
    }
}

TEST(Jobs, AKilledWorkerOrATerminatedDriverLeavesNothingBehind) {
    const Graph g = graphs()[1];
    for (const char *program : PROGRAMS) {
        for (bool kill_worker : {true, false}) {
            SCOPED_TRACE(std::string(program) + (kill_worker ? ": a worker killed" : ": SIGTERM"));
            const std::string dir = outputs_workdir(g.text, g.n);
            write_file(dir + "/statistics/ds/g.graph.statistic", "old statistics\n");
            write_file(dir + "/finalResult.xlsx", "old line\n");
            write_file(dir + "/best.part", "old partition\n");
            write_file(dir + "/rec.jsonl", "");
            write_file(dir + "/trace.tsv", "");
            // runs that last until they are stopped: 10^6 virtual seconds at 1 ns per reading
            std::vector<std::string> options = OUTPUT_OPTIONS;
            options.insert(options.end(), {"--jobs=3", "--clock=virtual:1"});
            StartedProgram p =
                start_program(program_path(program),
                              with_options(positional_args(program, "1000000", "5"), options), dir);
            const std::vector<pid_t> workers = wait_for_children(p.pid, 3);
            kill(kill_worker ? workers[1] : p.pid, kill_worker ? SIGKILL : SIGTERM);
            const RunResult r = finish_program(p);
            if (kill_worker) {
                EXPECT_EQ(r.status, 255);
                EXPECT_TRUE(std::regex_match(
                    r.err, std::regex("Run [0-2] ended by signal 9 \\([^)]*\\)\n")))
                    << r.err;
            } else {
                EXPECT_EQ(r.signal, SIGTERM);
            }
            expect_gone(workers);
            EXPECT_EQ(read_file(dir + "/statistics/ds/g.graph.statistic"), "old statistics\n");
            EXPECT_EQ(read_file(dir + "/finalResult.xlsx"), "old line\n");
            EXPECT_EQ(read_file(dir + "/best.part"), "old partition\n");
            EXPECT_EQ(read_file(dir + "/rec.jsonl"), "");
            EXPECT_EQ(read_file(dir + "/trace.tsv"), "");
            EXPECT_FALSE(fs::exists(dir + "/partitions/ds/g.graph.part"));
            EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
        }
    }
}

TEST(Jobs, ARunsOwnFailureEndsTheExperimentAsInOneProcess) {
    // morsund from a partition with every vertex on one side: each run stops at its start with
    // its lines on stdout, one message on stderr and status 255
    const Graph g = graphs()[0];
    std::vector<ProgramOutputs> outputs;
    for (const char *jobs : {"--jobs=1", "--jobs=3"}) {
        const std::string dir = outputs_workdir(g.text, g.n);
        write_file(dir + "/metis/ds/g.part", format_partition(std::vector<int>(40, 0)));
        write_file(dir + "/best.part", "old partition\n");
        outputs.push_back(run_in(dir, "morsund",
                                 with_options(positional_args("morsund", "1", "4"),
                                              {"--partition=best.part", "--seed=3", jobs})));
        EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
    }
    EXPECT_EQ(outputs[0].run.status, 255);
    EXPECT_NE(outputs[0].run.out.find("volumeS=176, volumeVS=0\n"), std::string::npos);
    EXPECT_EQ(split_lines(outputs[0].run.err).back(), "Error sol in initialize()1");
    expect_same_outputs(outputs[1], outputs[0]);
    EXPECT_EQ(outputs[1].partition, "old partition\n");
}

TEST(Jobs, WorkersBeyondTheMemoryBudgetAreRefusedBeforeAnyRun) {
    // 4096 states of a 10^6-vertex grid: hundreds of gigabytes
    const std::string dir = make_workdir(format_grid_metis(1000, 1000));
    const RunResult r =
        run_program(program_path("kelvane"),
                    with_options(positional_args("kelvane", "0", "4096"), {"--jobs=4096"}), dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(
        std::regex_match(r.err, std::regex("Invalid --jobs: 4096 runs at once need [0-9]+ bytes "
                                           "each beside the graph, more than the [0-9]+ bytes "
                                           "of memory left\n")))
        << r.err;
    EXPECT_EQ(r.out.find("finish initializing"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir + "/finalResult.xlsx"));
    EXPECT_TRUE(fs::is_empty(dir + "/statistics/ds"));
}

} // namespace

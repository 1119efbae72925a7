// Helpers shared by the test binaries: temporary files and directories, and running a program
// binary in a scratch working directory.
#pragma once

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "common/bipartition.h"
#include "common/graph.h"

// A fresh empty directory under the system's temporary directory, removed with its content when
// the current test ends.
std::string make_temp_dir();

// Writes text to path (creating parent directories); returns path.
std::string write_file(const std::string &path, const std::string &text);

std::string read_file(const std::string &path);

// Splits text into lines (without their line breaks; a final line break adds no line).
std::vector<std::string> split_lines(const std::string &text);

// Result of one program run.
struct RunResult {
    int status;      // exit status, or -1 when the process did not exit normally
    std::string out; // standard output
    std::string err; // standard error
    int signal = 0;  // the signal that ended the process, or 0
};

// Runs binary with args in working directory dir, standard input from /dev/null; env holds
// NAME=VALUE entries added to the child's environment; in_child, when given, runs in the child
// just before exec (to set resource limits or signal dispositions).
RunResult run_program(const std::string &binary,
                      const std::vector<std::string> &args,
                      const std::string &dir,
                      const std::vector<std::string> &env = {},
                      const std::function<void()> &in_child = {});

// run_program in two halves, for programs that run side by side or receive a signal: the
// child's id and where its standard output and error are captured (inside dir, under names
// that concurrent children do not share), and the wait for its end.
struct StartedProgram {
    pid_t pid;
    std::string outPath;
    std::string errPath;
};
StartedProgram start_program(const std::string &binary,
                             const std::vector<std::string> &args,
                             const std::string &dir,
                             const std::vector<std::string> &env = {},
                             const std::function<void()> &in_child = {});
RunResult finish_program(const StartedProgram &p);

// run_program with the program's address space limited to limit_kb kilobytes (the shell's
// ulimit -v).
RunResult run_program_limited(const std::string &binary,
                              const std::vector<std::string> &args,
                              const std::string &dir,
                              long long limit_kb);

// Path of a built program ("kelvane", "morsund", "mollan") in the build tree.
std::string program_path(const std::string &name);

// Path of a benchmark graph in the shared instances folder, or "" when it is absent.
std::string shared_instance(const std::string &file_name);

// Bounds on what a test may run, so that a fault that makes a loop endless fails within seconds
// instead of running into CTest's timeout. Past a bound the test process ends at once: the
// message names the test and the bound (on the standard error the process had at its start,
// which a capture does not hide), the children the test started are killed, and the exit status
// is BOUND_EXIT_STATUS, never 0 and expected by no test.
//
// Every test runs under a watchdog: WATCHDOG_CPU_SECONDS of the test process's own CPU time (a
// busy loop, whatever the load of the machine) or WATCHDOG_WALL_SECONDS of wall time (a wait that
// does not end, on a child that runs on), both far beyond the few seconds the slowest test takes
// under the sanitizers.
constexpr int BOUND_EXIT_STATUS = 124;
constexpr int WATCHDOG_CPU_SECONDS = 20;
constexpr int WATCHDOG_WALL_SECONDS = 120;

// Ends the test process as a passed bound does, with what as the reason.
[[noreturn]] void abort_endless_test(const std::string &what);

// A test's own loop whose end depends on the code under test: count_pass() once per pass; the
// pass after bound passes ends the test (abort_endless_test) naming the loop.
struct LoopBound {
    std::string what;
    long long bound;
    long long passes = 0;
    void count_pass() {
        if (++passes > bound) {
            abort_endless_test(what + ": more than " + std::to_string(bound) + " passes");
        }
    }
};

// A scripted run clock for the searches: every reading advances by step_ns nanoseconds from a
// fixed origin, so a seeded run is fully reproducible. Counts the readings. Reading it more than
// max_readings times ends the test (abort_endless_test): a search whose time test no longer ends
// it. The default is a hundred times what any test needs.
constexpr long long SCRIPTED_READINGS_BOUND = 5000000;
void use_scripted_clock(long long step_ns, long long max_readings = SCRIPTED_READINGS_BOUND);
void use_real_clock();
long long clock_readings();

// A scratch working directory for a program: instances/ds/<name> holding graph, and an empty
// statistics/ds/.
std::string make_workdir(const std::string &graph, const std::string &name = "g.graph");

// The instance file of make_workdir's default name, relative to the working directory.
inline constexpr char WORKDIR_INSTANCE[] = "instances/ds/g.graph";

// Expects lines[from + k] to match patterns[k] (a whole-line regular expression) for every k.
void expect_lines_match(const std::vector<std::string> &lines,
                        size_t from,
                        const std::vector<std::string> &patterns);

// Writes a graph given as METIS text to a temporary file and returns its path.
std::string temp_graph_file(const std::string &text);

// Defined by the program library that the test links (each program has its own reader).
void read_graph(const char *filename);

// Reads the graph file with the program's read_graph, its progress lines captured and dropped.
// The path is kept alive for the reader's later messages. load_graph_text writes text to a
// temporary file first; both return the path read. Inline, so that only the tests that load a
// graph need a reader.
inline std::string load_graph_path(const std::string &path) {
    static std::string kept;
    kept = path;
    testing::internal::CaptureStdout();
    read_graph(kept.c_str());
    testing::internal::GetCapturedStdout();
    return kept;
}

inline std::string load_graph_text(const std::string &text) {
    return load_graph_path(temp_graph_file(text));
}

// Expects the partition file of the two triangles joined by one edge (vertices 1-3 and 4-6) to
// put one triangle on each side.
void expect_triangles_apart(const std::string &part_file);

// A program under the output-fault checks that its end-to-end suite runs: its name, its command
// line for g.graph in data set ds (repeat runs of run_time seconds), what else its working
// directory needs (morsund's partition file; may be empty) and the number of ", "-separated fields
// of its result line.
struct ProgramUnderTest {
    std::string name;
    std::function<std::vector<std::string>(const std::string &run_time, const std::string &repeat)>
        args;
    std::function<void(const std::string &dir)> prepare;
    size_t resultFields;
};

// The temporary output files (".<name>.<pid>.tmp") anywhere under dir.
std::vector<std::string> leftover_temporaries(const std::string &dir);

// What an output stream must hold: the exact text, or (match_regex) a regular expression that the
// whole text must match.
struct ExpectedText {
    ExpectedText(const char *exact) : text(exact) {}
    ExpectedText(std::string exact) : text(std::move(exact)) {}
    std::string text;
    bool isPattern = false;
};
ExpectedText match_regex(std::string pattern);

// A file of a case's working directory: its path there and its text; no text removes the file.
struct CaseFile {
    std::string path;
    std::optional<std::string> text;
};

// An experiment the program must reject: its arguments, the files in which its working
// directory differs from expect_rejections', the exit status and both output streams. An
// addressLimitKb other than 0 runs the program with its address space limited to that many
// kilobytes.
struct RejectionCase {
    std::string name;
    std::vector<std::string> arguments;
    std::vector<CaseFile> files;
    int status;
    ExpectedText out;
    ExpectedText err;
    long long addressLimitKb = 0;
};

// Runs p's binary once per case in a fresh working directory: the two triangles as g.graph of
// data set ds (make_workdir), what p.prepare adds, then the case's files. Expects the case's exit
// status and output streams, and that the rejected experiment left no result file, no statistics
// file for its instance (the first argument) and no temporary file.
void expect_rejections(const ProgramUnderTest &p, const std::vector<RejectionCase> &cases);

// A short write of the result line (the file size limit falls inside it) leaves the result file
// as it was and ends with status 1 and "Write failed for output ./finalResult.xlsx".
void check_short_result_write(const ProgramUnderTest &p);
// After a good run, a rejected input (a missing instance, an invalid graph) leaves the old
// statistics and partition files and the result file as they were.
void check_rejected_input_keeps_outputs(const ProgramUnderTest &p);
// SIGTERM in the middle of a run ends the process by that signal, leaves the old outputs as they
// were and no temporary file behind.
void check_signal_keeps_outputs(const ProgramUnderTest &p);
// 16 experiments at once on one instance (of two lengths) leave one complete statistics file and
// 16 whole result lines.
void check_concurrent_experiments(const ProgramUnderTest &p);

// Expects the run's best to be consistent, as a run must leave it once it has recorded a best:
// both sides of globalsetFlag have positive volume and globalBestSol is its objective, recounted
// here from the adjacency (each cut edge once, from its end in S). Inline, so that only the
// tests that use it need the bipartition variables.
inline void expect_run_best_consistent() {
    std::int64_t volume[2] = {0, 0};
    std::int64_t cut = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        const int side = globalsetFlag[i] == 0 ? 0 : 1;
        volume[side] += adjacLength[i];
        for (std::int64_t j = 0; side == 0 && j < adjacLength[i]; j++) {
            cut += globalsetFlag[adjacTable[i][j]] != 0 ? 1 : 0;
        }
    }
    ASSERT_GT(volume[0], 0) << "the run's best has an empty S";
    ASSERT_GT(volume[1], 0) << "the run's best has an empty VS";
    EXPECT_EQ(objective_value(cut, volume[0], volume[1]), globalBestSol)
        << "globalBestSol is not the objective of globalsetFlag";
}

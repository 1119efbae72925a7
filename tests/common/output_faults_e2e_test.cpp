// The outputs of the three programs under faults at the edges: FIFOs among the outputs (without
// a reader, with one that does not read, with one that reads), a file size limit, standard
// streams that are closed, a closed pipe or a full device, every terminating signal, a lock
// that another experiment holds a while, and two outputs that name one file. Each case ends with
// the old outputs intact or the new ones complete, no temporary file, a message naming the problem
// and a status that says what happened.
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The positional arguments of program for g.graph in data set ds.
std::vector<std::string>
positional(const std::string &program, const std::string &run_time, const std::string &repeat) {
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

const char STATISTIC[] = "statistics/ds/g.graph.statistic";
const char PARTITION[] = "partitions/ds/g.graph.part";
const char RESULT[] = "finalResult.xlsx";
const char TRACE[] = "trace.tsv";
const char RECORD[] = "record.jsonl";

// Which outputs a case leaves changed; the others must hold what they held before.
enum Changed : unsigned {
    NOTHING = 0,
    STATISTICS = 1,
    PARTITIONS = 2,
    APPENDED = 4, // trace, record and result line
    EVERYTHING = STATISTICS | PARTITIONS | APPENDED,
};

// Where a FIFO made by a case finds its other end: no reader, a reader that never reads (the
// FIFO full, so that a write waits), or a reader that takes what comes.
enum class Reader { NONE, STALLED, READING };

// What ends a started program: nothing (it ends by itself), a signal once its temporary
// statistics file exists, or a signal once it waits (its state is "sleeping").
enum class Stop { NONE, ONCE_STARTED, ONCE_WAITING };

struct FaultCase {
    std::string name;
    std::function<void(const std::string &dir)> prepare = nullptr; // files of the case, or null
    std::string fifo = ""; // a FIFO made at this path, or ""
    Reader reader = Reader::NONE;
    std::function<void()> inChild = nullptr; // limits and descriptors of the program, may be null
    Stop stop = Stop::NONE;
    int signal = 0;             // sent by stop, and the one the program must end by
    std::string runTime = "0";  // seconds of each run
    std::string repeat = "1";   // runs
    int status = 0;             // exit status when signal is 0
    std::string out;            // standard output, a regular expression
    std::string err;            // standard error, a regular expression
    unsigned changed = NOTHING; // the outputs changed
    std::string lockHeld = "";  // a file this test locks until the statistics are replaced
    std::vector<std::string> options = {}; // added to the command line
};

const std::string ANY = "[\\s\\S]*";
const std::string SUMMARY = ANY + "The success rate: [0-9]+/[0-9]+\n" + ANY;

// A file's text, or a mark for a path that is not a regular file (a FIFO is never read here).
std::string text_of(const std::string &path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        return "<absent>";
    }
    return S_ISREG(info.st_mode) ? read_file(path) : "<not a regular file>";
}

std::map<std::string, std::string> snapshot(const std::string &dir) {
    std::map<std::string, std::string> files;
    for (const char *path : {STATISTIC, PARTITION, RESULT, TRACE, RECORD}) {
        files[path] = text_of(dir + "/" + path);
    }
    return files;
}

// The process state letter of /proc/<pid>/stat ('S' while it sleeps in a wait), or 0.
char process_state(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(") ");
    return end == std::string::npos || end + 2 >= stat.size() ? 0 : stat[end + 2];
}

// Waits for the program's end for a bounded time; one that does not end is killed and fails.
RunResult finish_within_bound(const StartedProgram &started) {
    LoopBound bound{"the wait for a program that should end", 2000};
    for (;;) {
        siginfo_t info = {};
        if (waitid(P_PID, (id_t)started.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == started.pid) {
            break;
        }
        if (bound.passes == bound.bound) {
            kill(started.pid, SIGKILL);
            ADD_FAILURE() << "the program did not end: it waits where a signal cannot end it";
            break;
        }
        bound.count_pass();
        usleep(5000);
    }
    return finish_program(started);
}

// A FIFO at path whose reader is this test: opened for reading and writing (so that the
// program's open finds a reader) and, for a stalled reader, filled up. Returns its descriptor.
int make_fifo(const std::string &path, Reader reader) {
    std::filesystem::remove(path);
    EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
    if (reader == Reader::NONE) {
        return -1;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    const std::string block(4096, 'x');
    LoopBound bound{"filling a FIFO", 10000};
    while (reader == Reader::STALLED && write(fd, block.data(), block.size()) > 0) {
        bound.count_pass();
    }
    return fd;
}

std::string read_fifo(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, (size_t)got);
    }
    return text;
}

// What every program run of the table does in its child before the exec: the signals of the
// table at their default action and unblocked (a test may be started with some ignored), no
// core file.
void reset_child(const std::function<void()> &in_child) {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_UNBLOCK, &all, nullptr);
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
                  SIGPROF, SIGPIPE, SIGXFSZ}) {
        signal(s, SIG_DFL);
    }
    struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (in_child) {
        in_child();
    }
}

std::function<void()> limit_file_size(rlim_t bytes) {
    return [bytes] {
        struct rlimit limit = {bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
    };
}

std::function<void()> standard_output_to(const char *path) {
    return [path] {
        const int fd = open(path, O_WRONLY);
        dup2(fd, 1);
        close(fd);
    };
}

// An earlier result file longer than every other output, so that only the result line crosses a
// file size limit at its size (no byte of the line fits, where a process that does not ignore
// SIGXFSZ gets it).
std::string long_result_file() {
    std::string earlier;
    while (earlier.size() < 8192) {
        earlier += "an earlier experiment's line\n";
    }
    return earlier;
}

// The grid whose partition file (two bytes per vertex) is the one output above 4096 bytes.
const std::string GRID = format_grid_metis(50, 50);

std::vector<FaultCase> fault_cases() {
    std::vector<FaultCase> cases;
    // FIFOs among the outputs
    cases.push_back({.name = "the result file is a FIFO without a reader",
                     .fifo = RESULT,
                     .status = 1,
                     .out = "Open failed for output ./finalResult.xlsx\n",
                     .err = ""});
    cases.push_back({.name = "the kept partition is a FIFO without a reader",
                     .fifo = PARTITION,
                     .status = 1,
                     .out = "Open failed for output ./partitions/ds/g.graph.part\n",
                     .err = ""});
    cases.push_back({.name = "the trace is a FIFO without a reader",
                     .fifo = TRACE,
                     .status = 1,
                     .out = "Open failed for output trace.tsv\n",
                     .err = ""});
    cases.push_back({.name = "the result file is a FIFO whose reader does not read",
                     .fifo = RESULT,
                     .reader = Reader::STALLED,
                     .stop = Stop::ONCE_WAITING,
                     .signal = SIGTERM,
                     .out = ANY,
                     .err = ""});
    cases.push_back({.name = "the kept partition is a FIFO whose reader does not read",
                     .fifo = PARTITION,
                     .reader = Reader::STALLED,
                     .stop = Stop::ONCE_WAITING,
                     .signal = SIGTERM,
                     .out = ANY,
                     .err = ""});
    cases.push_back({.name = "the result file is a FIFO whose reader reads",
                     .fifo = RESULT,
                     .reader = Reader::READING,
                     .out = SUMMARY,
                     .err = "",
                     .changed = EVERYTHING});
    // a file size limit: the write fails like a full disk
    cases.push_back(
        {.name = "the result file at the file size limit",
         .prepare =
             [](const std::string &dir) { write_file(dir + "/" + RESULT, long_result_file()); },
         .inChild = limit_file_size(long_result_file().size()),
         .status = 1,
         .out = SUMMARY + "Write failed for output ./finalResult.xlsx\n",
         .err = "",
         .changed = STATISTICS | PARTITIONS});
    cases.push_back(
        {.name = "the file size limit falls inside the partition's temporary file",
         .prepare = [](const std::string &dir) { write_file(dir + "/instances/ds/g.graph", GRID); },
         .inChild = limit_file_size(4096),
         .status = 1,
         .out = SUMMARY + "Write failed for output ./partitions/ds/g.graph.part\n",
         .err = "",
         .changed = STATISTICS});
    // standard streams closed at the start: nothing lands in an output file
    cases.push_back({.name = "standard output closed",
                     .inChild = [] { close(1); },
                     .out = "",
                     .err = "",
                     .changed = EVERYTHING});
    cases.push_back({.name = "standard error closed, with a warning to give",
                     .prepare =
                         [](const std::string &dir) {
                             write_file(dir + "/instances/ds/g.graph",
                                        "6 8\n2 3\n1 3\n1 2 4\n3 5 6\n4 6\n4 5\n");
                         },
                     .inChild = [] { close(2); },
                     .out = SUMMARY,
                     .err = "",
                     .changed = EVERYTHING});
    cases.push_back({.name = "all three standard streams closed",
                     .inChild =
                         [] {
                             close(0);
                             close(1);
                             close(2);
                         },
                     .out = "",
                     .err = "",
                     .changed = EVERYTHING});
    cases.push_back({.name = "standard output closed, the result file a directory",
                     .prepare =
                         [](const std::string &dir) {
                             fs::remove(dir + "/" + RESULT);
                             fs::create_directories(dir + "/" + RESULT);
                         },
                     .inChild = [] { close(1); },
                     .status = 1,
                     .out = "",
                     .err = "Open failed for output ./finalResult.xlsx\n"});
    // standard output that cannot be written: status 3 once every file is committed
    cases.push_back({.name = "standard output a pipe whose reader is gone",
                     .inChild =
                         [] {
                             int ends[2];
                             if (pipe(ends) == 0) {
                                 close(ends[0]);
                                 dup2(ends[1], 1);
                                 close(ends[1]);
                             }
                         },
                     .repeat = "20", // enough console lines to fill a buffer during the runs
                     .status = 3,
                     .out = "",
                     .err = "Write failed for standard output: Broken pipe\n",
                     .changed = EVERYTHING});
    cases.push_back({.name = "standard output a full device",
                     .inChild = standard_output_to("/dev/full"),
                     .status = 3,
                     .out = "",
                     .err = "Write failed for standard output: No space left on device\n",
                     .changed = EVERYTHING});
    cases.push_back({.name = "the result file a directory",
                     .prepare =
                         [](const std::string &dir) {
                             fs::remove(dir + "/" + RESULT);
                             fs::create_directories(dir + "/" + RESULT);
                         },
                     .status = 1,
                     .out = "Open failed for output ./finalResult.xlsx\n",
                     .err = ""});
    // two outputs that name one file, one of them rewritten: refused before anything is written,
    // as the rename of one would drop what the other wrote
    const std::string one_file = " are one file; each output needs its own\n";
    cases.push_back({.name = "the --partition file is the kept partition",
                     .status = 255,
                     .out = "",
                     .err = "Invalid outputs: partitions/ds/g.graph.part and "
                            "./partitions/ds/g.graph.part" +
                            one_file,
                     .options = {"--partition=partitions/ds/g.graph.part"}});
    cases.push_back({.name = "the --partition file is the kept partition, both absent",
                     .prepare = [](const std::string &dir) { fs::remove(dir + "/" + PARTITION); },
                     .status = 255,
                     .out = "",
                     .err = "Invalid outputs: partitions/ds/\\.\\./ds/g.graph.part and "
                            "./partitions/ds/g.graph.part" +
                            one_file,
                     .options = {"--partition=partitions/ds/../ds/g.graph.part"}});
    cases.push_back({.name = "the --partition file is the statistics file",
                     .status = 255,
                     .out = "",
                     .err = "Invalid outputs: ./statistics/ds/g.graph.statistic and "
                            "statistics/ds/g.graph.statistic" +
                            one_file,
                     .options = {"--partition=statistics/ds/g.graph.statistic"}});
    cases.push_back({.name = "the kept partition a link to the statistics file",
                     .prepare =
                         [](const std::string &dir) {
                             fs::remove(dir + "/" + PARTITION);
                             fs::create_symlink("../../statistics/ds/g.graph.statistic",
                                                dir + "/" + PARTITION);
                         },
                     .status = 255,
                     .out = "",
                     .err = "Invalid outputs: ./statistics/ds/g.graph.statistic and "
                            "./partitions/ds/g.graph.part" +
                            one_file});
    cases.push_back({.name = "the --partition file is the result file",
                     .status = 255,
                     .out = "",
                     .err = "Invalid outputs: finalResult.xlsx and ./finalResult.xlsx" + one_file,
                     .options = {"--partition=finalResult.xlsx"}});
    cases.push_back(
        {.name = "the kept partition a hard link of the record",
         .prepare =
             [](const std::string &dir) {
                 fs::remove(dir + "/" + PARTITION);
                 fs::create_hard_link(dir + "/" + RECORD, dir + "/" + PARTITION);
             },
         .status = 255,
         .out = "",
         .err = "Invalid outputs: ./partitions/ds/g.graph.part and record.jsonl" + one_file});
    // a lock that another experiment holds a while is waited for
    cases.push_back({.name = "the result file locked a while by another experiment",
                     .out = SUMMARY,
                     .err = "",
                     .changed = EVERYTHING,
                     .lockHeld = RESULT});
    // every terminating signal removes the temporary files and ends the program by itself
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
                  SIGPROF}) {
        cases.push_back({.name = std::string("a run ended by ") + strsignal(s),
                         .stop = Stop::ONCE_STARTED,
                         .signal = s,
                         .runTime = "20",
                         .out = ANY,
                         .err = ""});
    }
    return cases;
}

// Expects the statistics file of a complete experiment of runs runs.
void expect_new_rewritten_outputs(const std::string &dir, const std::string &run_time, int runs) {
    std::vector<std::string> statistic = split_lines(read_file(dir + "/" + STATISTIC));
    ASSERT_EQ(statistic.size(), (size_t)runs + 4) << read_file(dir + "/" + STATISTIC);
    EXPECT_EQ(statistic[0],
              "maximum run time=" + run_time + "(s), number of repeat=" + std::to_string(runs));
    EXPECT_EQ(statistic[1], std::string(57, '-'));
    EXPECT_EQ(statistic[(size_t)runs + 2], std::string(57, '-'));
    EXPECT_EQ(statistic.back().rfind("g.graph, ", 0), 0u) << statistic.back();
}

void check_fault_case(const std::string &program, const FaultCase &c) {
    SCOPED_TRACE(program + ": " + c.name);
    const std::string dir = make_workdir(TWO_TRIANGLES);
    fs::create_directories(dir + "/partitions/ds");
    write_file(dir + "/" + STATISTIC, "an earlier statistics file\n");
    write_file(dir + "/" + PARTITION, "an earlier partition\n");
    write_file(dir + "/" + RESULT, "an earlier experiment's line\n");
    write_file(dir + "/" + TRACE, "0\t1\t0.000000\t0.5000000000\n");
    write_file(dir + "/" + RECORD, "{}\n");
    if (c.prepare) {
        c.prepare(dir);
    }
    if (program == "morsund") {
        // the graph's first half against the rest
        const std::string graph = read_file(dir + "/instances/ds/g.graph");
        const int n = std::stoi(graph.substr(0, graph.find(' ')));
        std::vector<int> side((size_t)n);
        for (int v = 0; v < n; v++) {
            side[(size_t)v] = v < n / 2 ? 0 : 1;
        }
        write_file(dir + "/metis/ds/g.part", format_partition(side));
    }
    const int fifo = c.fifo.empty() ? -1 : make_fifo(dir + "/" + c.fifo, c.reader);
    const int lock = c.lockHeld.empty() ? -1 : open((dir + "/" + c.lockHeld).c_str(), O_RDONLY);
    if (!c.lockHeld.empty()) {
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
    }
    const std::map<std::string, std::string> before = snapshot(dir);

    std::vector<std::string> args = positional(program, c.runTime, c.repeat);
    for (const char *option : {"--seed=1", "--trace=trace.tsv", "--record=record.jsonl"}) {
        args.push_back(option);
    }
    args.insert(args.end(), c.options.begin(), c.options.end());
    const std::function<void()> in_child = c.inChild;
    StartedProgram started =
        start_program(program_path(program), args, dir, {}, [in_child] { reset_child(in_child); });
    LoopBound bound{"the wait for the program to reach the fault", 2000};
    const std::string temporary =
        dir + "/statistics/ds/.g.graph.statistic." + std::to_string(started.pid) + ".tmp";
    if (c.stop == Stop::ONCE_STARTED) {
        while (!fs::exists(temporary) && process_state(started.pid) != 'Z') {
            bound.count_pass();
            usleep(5000);
        }
    } else if (c.stop == Stop::ONCE_WAITING) {
        while (process_state(started.pid) != 'S' && process_state(started.pid) != 'Z') {
            bound.count_pass();
            usleep(5000);
        }
    }
    if (c.stop != Stop::NONE) {
        kill(started.pid, c.signal);
    }
    if (lock >= 0) {
        // released once the program waits for it: its statistics file is already replaced
        while (text_of(dir + "/" + STATISTIC) == before.at(STATISTIC) &&
               process_state(started.pid) != 'Z') {
            bound.count_pass();
            usleep(5000);
        }
        usleep(20000);
        flock(lock, LOCK_UN);
        close(lock);
    }
    const RunResult r = finish_within_bound(started);
    const std::string from_fifo = fifo >= 0 ? read_fifo(fifo) : "";
    if (fifo >= 0) {
        close(fifo);
    }

    EXPECT_EQ(r.signal, c.signal) << r.out << r.err;
    if (c.signal == 0) {
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
    }
    EXPECT_TRUE(std::regex_match(r.out, std::regex(c.out))) << "standard output: " << r.out;
    EXPECT_TRUE(std::regex_match(r.err, std::regex(c.err))) << "standard error: " << r.err;
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());

    const std::map<std::string, std::string> after = snapshot(dir);
    const int runs = std::stoi(c.repeat);
    if ((c.changed & STATISTICS) != 0) {
        expect_new_rewritten_outputs(dir, c.runTime, runs);
    } else {
        EXPECT_EQ(after.at(STATISTIC), before.at(STATISTIC));
    }
    if ((c.changed & PARTITIONS) != 0) {
        const std::vector<std::string> partition = split_lines(after.at(PARTITION));
        EXPECT_EQ(partition.size(), 6u);
        for (const std::string &line : partition) {
            EXPECT_TRUE(line == "0" || line == "1") << line;
        }
    } else {
        EXPECT_EQ(after.at(PARTITION), before.at(PARTITION));
    }
    for (const char *path : {TRACE, RECORD, RESULT}) {
        SCOPED_TRACE(path);
        if ((c.changed & APPENDED) == 0) {
            EXPECT_EQ(after.at(path), before.at(path));
            continue;
        }
        // the earlier lines, then this experiment's (one record, one result line)
        const std::string appended =
            path == c.fifo ? from_fifo : after.at(path).substr(before.at(path).size());
        if (path != c.fifo) {
            EXPECT_EQ(after.at(path).substr(0, before.at(path).size()), before.at(path));
        }
        const std::vector<std::string> lines = split_lines(appended);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(appended.back(), '\n');
        // each line of its kind, no console line or warning among them
        const std::regex line_form(std::string(path) == TRACE ? "[0-9]+\t[0-9]+\t[0-9.]+\t[0-9.]+"
                                   : std::string(path) == RECORD ? "\\{\"program\":.*\\}"
                                                                 : "g\\.graph, .*");
        for (const std::string &line : lines) {
            EXPECT_TRUE(std::regex_match(line, line_form)) << line;
        }
        if (std::string(path) != TRACE) {
            EXPECT_EQ(lines.size(), 1u) << appended;
        }
    }
}

void check_fault_cases(const std::string &program) {
    for (const FaultCase &c : fault_cases()) {
        check_fault_case(program, c);
    }
}

TEST(OutputFaults, Kelvane) {
    check_fault_cases("kelvane");
}

TEST(OutputFaults, Morsund) {
    check_fault_cases("morsund");
}

TEST(OutputFaults, Mollan) {
    check_fault_cases("mollan");
}

} // namespace

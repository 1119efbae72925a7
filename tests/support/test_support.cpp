/*
 * Gives the test binaries scratch directories, a way to run a program and capture what it leaves,
 * and limits on how long a test may run. Two listeners registered during static initialization
 * work around each test: one arms and disarms the watchdog timers, the other deletes the
 * directories that make_temp_dir recorded. Program runs go through start_program, which forks a
 * child writing to capture files, and finish_program, which waits for it before reading and
 * deleting those files. The checks at the end build on both: they prepare a working directory, run
 * the program under test in it, and compare the files found there afterwards. A replaceable clock
 * reader with a shared count lets a test control and measure how often time is read.
 */
#include "support/test_support.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/clock.h"

#include "support/graph_factory.h"

namespace {

// The directories made by make_temp_dir in this process since the last test ended.
std::vector<std::string> &temp_dirs() {
    // A function-local static is constructed on first use, so the list also works for a directory
    // made while other static objects are still being initialized.
    static std::vector<std::string> dirs;
    return dirs;
}

// Uses the error_code overload so that a failed removal does not throw out of a listener. The list
// is cleared either way, so a directory is tried once and then forgotten.
void remove_temp_dirs() {
    for (const std::string &dir : temp_dirs()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    temp_dirs().clear();
}

// Removes every temporary directory when a test ends (and at the end of the program, for those
// made outside a test). A child process that a death test or run_program forks ends inside the
// test, never reaches these events, and so never removes what its parent still reads.
class TempDirCleaner : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo &) override {
        remove_temp_dirs();
    }
    void OnTestProgramEnd(const testing::UnitTest &) override {
        remove_temp_dirs();
    }
};

// The standard error of the process at its start: bound reports reach it while a test captures
// the stream.
const int reportFd = dup(STDERR_FILENO);

// What the handlers of the watchdog need, prepared when a test starts: its name, and the file
// that lists the process's children ("/proc/<pid>/task/<pid>/children", the main thread's).
char runningTest[512];
// runningTest holds no terminating null, so this length must go with it. It is 0 until the first
// test starts, and a report then carries no name.
size_t runningTestLength = 0;
char childrenPath[64];
// Both reasons are formatted when the watchdog is constructed, because snprintf is not
// async-signal-safe and the handler may only write finished text.
char cpuReason[128];
char wallReason[128];

// write may accept only part of the text, so the loop continues after the bytes taken. An error or
// a zero result ends it quietly, since there is no other place to report to.
void write_report(const char *text, size_t length) {
    while (length > 0) {
        const ssize_t written = write(reportFd, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= (size_t)written;
    }
}

void write_report(const char *text) {
    write_report(text, strlen(text));
}

// Kills every child of the process (programs started by run_program, death-test children), so
// that none runs on after the test process ends. Async-signal-safe.
void kill_children() {
    // If the list cannot be opened, as when childrenPath is still empty before the first test, no
    // child is killed and the caller goes on to exit.
    const int fd = open(childrenPath, O_RDONLY);
    if (fd < 0) {
        return;
    }
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    close(fd);
    pid_t pid = 0;
    // Numbers are parsed by hand because a signal handler must not allocate. In "412 97 " the
    // digits build 4, 41, 412, and the space after them triggers the kill and resets pid. A failed
    // read leaves got at -1, so the loop does not run.
    for (ssize_t k = 0; k < got; k++) {
        if (buffer[k] >= '0' && buffer[k] <= '9') {
            pid = pid * 10 + (buffer[k] - '0');
        } else {
            // Consecutive separators leave pid at 0, and kill(0, ...) would signal the caller's
            // whole process group, the test itself included.
            if (pid > 0) {
                kill(pid, SIGKILL);
            }
            pid = 0;
        }
    }
}

// Restricted to async-signal-safe calls, since it can interrupt the test anywhere, even inside
// malloc. The report goes out before anything is killed, and _exit skips the exit handlers and
// stdio flushing that could hang on a lock held by the interrupted code.
void on_watchdog(int signal_number) {
    write_report("\n[ WATCHDOG ] ");
    write_report(runningTest, runningTestLength);
    write_report(signal_number == SIGXCPU ? cpuReason : wallReason);
    kill_children();
    _exit(BOUND_EXIT_STATUS);
}

// Arms both timers of the watchdog when a test starts and disarms them when it ends.
class Watchdog : public testing::EmptyTestEventListener {
  public:
    Watchdog() {
        snprintf(cpuReason, sizeof cpuReason,
                 ": still running after %d s of CPU time: a loop that does not end\n",
                 WATCHDOG_CPU_SECONDS);
        snprintf(wallReason, sizeof wallReason,
                 ": still running after %d s: a loop or a wait that does not end\n",
                 WATCHDOG_WALL_SECONDS);
        struct sigaction action = {};
        action.sa_handler = on_watchdog;
        sigemptyset(&action.sa_mask);
        sigaction(SIGXCPU, &action, nullptr);
        sigaction(SIGALRM, &action, nullptr);
        struct sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGXCPU;
        // This clock counts the CPU time of all threads of this process but not that of its
        // children, so a test waiting on a busy child is stopped by the wall timer. If the timer
        // cannot be created, the wall timer alone remains.
        haveCpuTimer = timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &cpuTimer) == 0;
    }

  private:
    void OnTestStart(const testing::TestInfo &test) override {
        const std::string name = std::string(test.test_suite_name()) + "." + test.name();
        // A name longer than 512 bytes is cut to fit the buffer.
        runningTestLength = std::min(name.size(), sizeof runningTest);
        memcpy(runningTest, name.data(), runningTestLength);
        snprintf(childrenPath, sizeof childrenPath, "/proc/%d/task/%d/children", (int)getpid(),
                 (int)getpid());
        arm(WATCHDOG_CPU_SECONDS, WATCHDOG_WALL_SECONDS);
    }
    void OnTestEnd(const testing::TestInfo &) override {
        arm(0, 0);
    }
    // Replaces whatever was armed before. A zero value disarms a timer and alarm(0) cancels the
    // alarm, which is how OnTestEnd uses it. it_interval stays zero, so the CPU timer fires once.
    void arm(int cpu_seconds, int wall_seconds) {
        if (haveCpuTimer) {
            struct itimerspec limit = {};
            limit.it_value.tv_sec = cpu_seconds;
            timer_settime(cpuTimer, 0, &limit, nullptr);
        }
        alarm((unsigned)wall_seconds);
    }
    timer_t cpuTimer = {};
    bool haveCpuTimer = false;
};

// The initializer runs before main, so the listeners are in place before the first test.
// GoogleTest takes ownership of both. It delivers end events in reverse order of appending, so the
// watchdog is disarmed before the directories are deleted.
const bool listenersInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TempDirCleaner);
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return true;
}();

} // namespace

// For ordinary code such as LoopBound and scripted_clock, not for signal handlers, because it
// allocates strings and uses stdio. stdout is flushed first since _exit would drop buffered test
// output.
void abort_endless_test(const std::string &what) {
    fflush(stdout);
    // the children of this process, which may be a child of the one that started the test
    snprintf(childrenPath, sizeof childrenPath, "/proc/%d/task/%d/children", (int)getpid(),
             (int)getpid());
    const std::string report =
        "\n[  BOUND   ] " + std::string(runningTest, runningTestLength) + ": " + what + "\n";
    write_report(report.data(), report.size());
    kill_children();
    _exit(BOUND_EXIT_STATUS);
}

// mkdtemp overwrites the trailing X characters in place, so it gets a writable, null-terminated
// copy of the pattern. The directory is recorded only after it exists; a failure aborts the whole
// test process.
std::string make_temp_dir() {
    (void)listenersInstalled;
    std::string pattern = (std::filesystem::temp_directory_path() / "cstest-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
        perror("mkdtemp");
        abort();
    }
    temp_dirs().push_back(buffer.data());
    return std::string(buffer.data());
}

// Replaces any existing content. A bare file name has no parent, and create_directories is skipped
// for it. The stream is closed on return, so a program started afterwards sees the text.
std::string write_file(const std::string &path, const std::string &text) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

// A file that cannot be opened reads as an empty string, so callers cannot tell a missing file
// from an empty one.
std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Empty lines in the middle are kept: "a\n\nb" gives "a", "", "b", while "a\n" gives just "a" and
// an empty text gives no lines.
std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

namespace {

// Reads to the end of the file and stops on an error as well, so the descriptor of a failed open
// yields an empty string.
std::string drain(int fd) {
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        text.append(buffer, (size_t)got);
    }
    return text;
}

} // namespace

// Returns without waiting; each result must be passed to finish_program once, to reap the child
// and remove its capture files. dir should be an absolute path, because the capture paths built
// from it are opened after the chdir.
StartedProgram start_program(const std::string &binary,
                             const std::vector<std::string> &args,
                             const std::string &dir,
                             const std::vector<std::string> &env,
                             const std::function<void()> &in_child) {
    static int started = 0;
    started++;
    StartedProgram p;
    // The process id and the counter keep names apart: the second start in process 500 captures to
    // .capture.500.2.out and .capture.500.2.err. errPath is derived before ".out" is appended, so
    // the order of these statements matters.
    p.outPath = dir + "/.capture." + std::to_string(getpid()) + "." + std::to_string(started);
    p.errPath = p.outPath + ".err";
    p.outPath += ".out";
    p.pid = fork();
    if (p.pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        int in = open("/dev/null", O_RDONLY);
        int out = open(p.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(p.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Capturing into files rather than pipes means the child never blocks on a full pipe while
        // the parent is not reading.
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // putenv keeps the pointer instead of copying, which works here because the child's copy
        // of env stays alive until exec.
        for (const std::string &entry : env) {
            putenv(const_cast<char *>(entry.c_str()));
        }
        if (in_child) {
            in_child();
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(binary.c_str()));
        for (const std::string &a : args) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        // execv returns only on failure. _exit(127), the shell's status for a command not found,
        // then ends the child without running the parent's remaining tests or exit handlers.
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return p;
}

// The wait comes first because the capture files are complete only once the child has ended. A
// child that exits with 1 gives status 1 and signal 0; one killed by SIGTERM gives status -1 and
// signal SIGTERM.
RunResult finish_program(const StartedProgram &p) {
    int status = 0;
    waitpid(p.pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    int fd = open(p.outPath.c_str(), O_RDONLY);
    result.out = drain(fd);
    close(fd);
    fd = open(p.errPath.c_str(), O_RDONLY);
    result.err = drain(fd);
    close(fd);
    unlink(p.outPath.c_str());
    unlink(p.errPath.c_str());
    return result;
}

RunResult run_program(const std::string &binary,
                      const std::vector<std::string> &args,
                      const std::string &dir,
                      const std::vector<std::string> &env,
                      const std::function<void()> &in_child) {
    return finish_program(start_program(binary, args, dir, env, in_child));
}

RunResult run_program_limited(const std::string &binary,
                              const std::vector<std::string> &args,
                              const std::string &dir,
                              long long limit_kb) {
    // sh -c takes the next argument as $0, so binary lands there and args become "$@", with the
    // quotes preserving spaces. exec makes the program replace the shell, so its exit status or
    // signal is the one reported. If ulimit fails, the program is not started.
    std::vector<std::string> shell = {
        "-c", "ulimit -v " + std::to_string(limit_kb) + " && exec \"$0\" \"$@\"", binary};
    shell.insert(shell.end(), args.begin(), args.end());
    return run_program("/bin/sh", shell, dir);
}

std::string program_path(const std::string &name) {
    // For "kelvane" this is src/kelvane/kelvane below the build directory.
    return std::string(TEST_BINARY_DIR) + "/src/" + name + "/" + name;
}

std::string shared_instance(const std::string &file_name) {
    std::string path = std::string(TEST_SHARED_INSTANCES) + "/" + file_name;
    return std::filesystem::exists(path) ? path : std::string();
}

namespace {

long long scriptedStep = 0;
long long scriptedNow = 0;
long long scriptedBound = SCRIPTED_READINGS_BOUND;
// Counts the readings of whichever clock is installed; both use_ functions reset it.
long long readings = 0;

int scripted_clock(clockid_t, timespec *ts) {
    // The first scriptedBound readings succeed and the next one ends the test process.
    if (++readings > scriptedBound) {
        abort_endless_test("the scripted clock was read more than " +
                           std::to_string(scriptedBound) +
                           " times: a search that goes on past its time limit");
    }
    // The origin is 1000 s, and the step is added after the value is taken, so the first reading
    // is exactly the origin. With a step of 250000000 ns, the readings are 1000.00, 1000.25 and so
    // on, and the fifth is 1001 s with 0 ns.
    long long now = 1000000000LL * 1000 + scriptedNow;
    scriptedNow += scriptedStep;
    ts->tv_sec = (time_t)(now / 1000000000LL);
    ts->tv_nsec = (long)(now % 1000000000LL);
    return 0;
}

int counting_real_clock(clockid_t id, timespec *ts) {
    readings++;
    return clock_gettime(id, ts);
}

} // namespace

// Restarts time at the origin, so two seeded runs see the same readings if each is preceded by
// this call. The reader is process-wide and the listeners above do not restore it when a test
// ends.
void use_scripted_clock(long long step_ns, long long max_readings) {
    scriptedStep = step_ns;
    scriptedNow = 0;
    scriptedBound = max_readings;
    readings = 0;
    runClockReader = scripted_clock;
}

void use_real_clock() {
    readings = 0;
    runClockReader = counting_real_clock;
}

long long clock_readings() {
    return readings;
}

std::string temp_graph_file(const std::string &text) {
    return write_file(make_temp_dir() + "/graph.txt", text);
}

std::string make_workdir(const std::string &graph, const std::string &name) {
    std::string dir = make_temp_dir();
    write_file(dir + "/instances/ds/" + name, graph);
    std::filesystem::create_directories(dir + "/statistics/ds");
    return dir;
}

void expect_lines_match(const std::vector<std::string> &lines,
                        size_t from,
                        const std::vector<std::string> &patterns) {
    // A failed ASSERT returns from this helper only, not from the calling test. It keeps the
    // indexing below inside lines.
    ASSERT_GE(lines.size(), from + patterns.size());
    for (size_t k = 0; k < patterns.size(); k++) {
        EXPECT_TRUE(std::regex_match(lines[from + k], std::regex(patterns[k])))
            << "line " << from + k << ": '" << lines[from + k] << "' !~ " << patterns[k];
    }
}

// Compares vertices with each other instead of with fixed labels, so either side may hold the
// first triangle: 0 0 0 1 1 1 and 1 1 1 0 0 0 both pass.
void expect_triangles_apart(const std::string &part_file) {
    std::vector<std::string> part = split_lines(read_file(part_file));
    ASSERT_EQ(part.size(), 6u);
    EXPECT_EQ(part[0], part[1]);
    EXPECT_EQ(part[1], part[2]);
    EXPECT_EQ(part[3], part[4]);
    EXPECT_EQ(part[4], part[5]);
    EXPECT_NE(part[0], part[3]);
}

std::vector<std::string> leftover_temporaries(const std::string &dir) {
    std::vector<std::string> found;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Matches names such as .g.graph.statistic.4711.tmp. The capture files of start_program
        // also begin with a dot but end in .out or .err, so a running child's captures are not
        // counted.
        if (name.size() > 4 && name[0] == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

ExpectedText match_regex(std::string pattern) {
    ExpectedText expected(std::move(pattern));
    expected.isPattern = true;
    return expected;
}

namespace {

void expect_text(const std::string &actual, const ExpectedText &expected, const char *stream) {
    // In std::regex's default syntax a dot does not match a line break, so a pattern for several
    // lines must spell out each \n.
    if (expected.isPattern) {
        EXPECT_TRUE(std::regex_match(actual, std::regex(expected.text)))
            << stream << ": '" << actual << "' !~ " << expected.text;
    } else {
        EXPECT_EQ(actual, expected.text) << stream;
    }
}

} // namespace

void expect_rejections(const ProgramUnderTest &p, const std::vector<RejectionCase> &cases) {
    for (const RejectionCase &c : cases) {
        SCOPED_TRACE(p.name + ": " + c.name);
        const std::string dir = make_workdir(TWO_TRIANGLES);
        if (p.prepare) {
            p.prepare(dir);
        }
        // Applied after prepare, so that a case can overwrite or remove a file prepare made.
        // Removing a file that is not there is no error.
        for (const CaseFile &f : c.files) {
            if (f.text.has_value()) {
                write_file(dir + "/" + f.path, *f.text);
            } else {
                std::filesystem::remove(dir + "/" + f.path);
            }
        }
        const std::string binary = program_path(p.name);
        RunResult r = c.addressLimitKb != 0
                          ? run_program_limited(binary, c.arguments, dir, c.addressLimitKb)
                          : run_program(binary, c.arguments, dir);
        EXPECT_EQ(r.status, c.status);
        expect_text(r.out, c.out, "standard output");
        expect_text(r.err, c.err, "standard error");
        EXPECT_FALSE(std::filesystem::exists(dir + "/finalResult.xlsx"));
        // no statistics file is made or truncated for a rejected experiment
        if (!c.arguments.empty()) {
            EXPECT_FALSE(
                std::filesystem::exists(dir + "/statistics/ds/" + c.arguments[0] + ".statistic"));
        }
        EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
    }
}

namespace {

std::string fault_workdir(const ProgramUnderTest &p) {
    std::string dir = make_workdir(TWO_TRIANGLES);
    std::filesystem::create_directories(dir + "/partitions/ds");
    if (p.prepare) {
        p.prepare(dir);
    }
    return dir;
}

// The outputs an experiment leaves in its working directory.
struct Outputs {
    std::string statistic;
    std::string partition;
    std::string result;
};

// Missing files come back as empty strings, so two absent outputs compare equal. The line counts
// in good_run rule that out for the state before the fault.
Outputs outputs_of(const std::string &dir) {
    return {read_file(dir + "/statistics/ds/g.graph.statistic"),
            read_file(dir + "/partitions/ds/g.graph.part"), read_file(dir + "/finalResult.xlsx")};
}

void expect_same_outputs(const Outputs &before, const std::string &dir) {
    Outputs after = outputs_of(dir);
    EXPECT_EQ(after.statistic, before.statistic);
    EXPECT_EQ(after.partition, before.partition);
    EXPECT_EQ(after.result, before.result);
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
}

// A good experiment in dir, whose outputs the checks then expect to survive. Seeded, since a
// single greedy construction (kelvane with runTime 0) may end without a move for some seconds'
// seeds, and then no partition is written.
Outputs good_run(const ProgramUnderTest &p, const std::string &dir) {
    std::vector<std::string> args = p.args("0", "1");
    args.push_back("--seed=1");
    RunResult r = run_program(program_path(p.name), args, dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    Outputs o = outputs_of(dir);
    // One run gives 1 + 4 statistics lines, the rule check_concurrent_experiments also applies.
    // The partition has one line for each of the 6 vertices. These are EXPECTs because ASSERT
    // cannot be used in a function that returns a value.
    EXPECT_EQ(split_lines(o.statistic).size(), 5u);
    EXPECT_EQ(split_lines(o.partition).size(), 6u);
    EXPECT_EQ(split_lines(o.result).size(), 1u);
    return o;
}

// Counts separators plus one: "a, b, c" has 3 fields, and an empty line counts as 1.
size_t field_count(const std::string &line) {
    size_t fields = 1;
    for (size_t at = line.find(", "); at != std::string::npos; at = line.find(", ", at + 2)) {
        fields++;
    }
    return fields;
}

} // namespace

void check_short_result_write(const ProgramUnderTest &p) {
    std::string dir = fault_workdir(p);
    // larger than every other output, so that only the result line crosses the limit
    std::string earlier;
    // Each line is 29 bytes, so the loop stops after 283 of them, at 8207 bytes. The limit becomes
    // 8227, and the result line, longer than 20 bytes, cannot fit in what is left.
    while (earlier.size() < 8192) {
        earlier += "an earlier experiment's line\n";
    }
    write_file(dir + "/finalResult.xlsx", earlier);
    const rlim_t limit = (rlim_t)earlier.size() + 20;
    RunResult r = run_program(program_path(p.name), p.args("0", "1"), dir, {}, [limit] {
        // By default SIGXFSZ would kill the program at the limit. Ignored, it lets the write come
        // up short or fail with an error the program can handle. Both the ignored signal and the
        // limit survive exec.
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit size_limit = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &size_limit);
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Write failed for output ./finalResult.xlsx\n"), std::string::npos)
        << r.out;
    // Compared as a boolean so that a failure does not print two texts of 8 KB.
    EXPECT_TRUE(read_file(dir + "/finalResult.xlsx") == earlier) << "the result file changed";
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
}

void check_rejected_input_keeps_outputs(const ProgramUnderTest &p) {
    struct Case {
        // The invalid graph announces 3 vertices and 2 edges, but edge 1-3 is listed only at
        // vertex 1: the line of vertex 3 is empty.
        const char *name;
        const char *graph; // nullptr: the instance is removed
    } cases[] = {{"missing instance", nullptr}, {"invalid graph", "3 2\n2 3\n1\n\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = fault_workdir(p);
        Outputs before = good_run(p, dir);
        if (c.graph == nullptr) {
            std::filesystem::remove(dir + "/instances/ds/g.graph");
        } else {
            write_file(dir + "/instances/ds/g.graph", c.graph);
        }
        RunResult r = run_program(program_path(p.name), p.args("0", "1"), dir);
        EXPECT_EQ(r.status, 255);
        expect_same_outputs(before, dir);
    }
}

void check_signal_keeps_outputs(const ProgramUnderTest &p) {
    std::string dir = fault_workdir(p);
    Outputs before = good_run(p, dir);
    StartedProgram started = start_program(program_path(p.name), p.args("20", "1"), dir);
    // the temporary statistics file exists from before the graph is read to the end
    const std::string temporary =
        dir + "/statistics/ds/.g.graph.statistic." + std::to_string(started.pid) + ".tmp";
    // Polls every 10 ms for about 5 seconds at most. The check after it is an EXPECT, so that even
    // on a timeout the child is still signalled and reaped.
    for (int k = 0; k < 500 && !std::filesystem::exists(temporary); k++) {
        usleep(10000);
    }
    EXPECT_TRUE(std::filesystem::exists(temporary));
    // Lets the 20-second run get further than creating its file, so the signal arrives during the
    // work.
    usleep(200000);
    kill(started.pid, SIGTERM);
    RunResult r = finish_program(started);
    EXPECT_EQ(r.signal, SIGTERM) << r.status << r.out << r.err;
    expect_same_outputs(before, dir);
}

void check_concurrent_experiments(const ProgramUnderTest &p) {
    std::string dir = fault_workdir(p);
    // Statistics files of two lengths, the longer ones finished first: a file rewritten in place
    // would keep the tail of a longer one.
    std::vector<StartedProgram> started;
    // Even experiments do two runs of 0 s and write 6 statistics lines; odd ones do one run of 1 s
    // and write 5. All are started before the first wait, so they overlap.
    for (int k = 0; k < 16; k++) {
        started.push_back(start_program(program_path(p.name),
                                        k % 2 == 0 ? p.args("0", "2") : p.args("1", "1"), dir));
    }
    for (const StartedProgram &s : started) {
        RunResult r = finish_program(s);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    std::string result = read_file(dir + "/finalResult.xlsx");
    // Stops here on an empty result, since back() on an empty string is undefined.
    ASSERT_FALSE(result.empty());
    EXPECT_EQ(result.back(), '\n');
    std::vector<std::string> lines = split_lines(result);
    // A lost or overwritten append would change this count, and a line mixed from two writers
    // would fail the field count or the prefix below.
    EXPECT_EQ(lines.size(), 16u);
    for (const std::string &line : lines) {
        EXPECT_EQ(field_count(line), p.resultFields) << line;
        // rfind with position 0 tests for a prefix. The instance has 6 vertices and 7 edges, and
        // 0.466667 is 2*7/(6*5).
        EXPECT_TRUE(line.rfind("g.graph, 6, 7, 0.466667, 0(s)*2(times), ", 0) == 0 ||
                    line.rfind("g.graph, 6, 7, 0.466667, 1(s)*1(times), ", 0) == 0)
            << line;
    }
    std::vector<std::string> statistic =
        split_lines(read_file(dir + "/statistics/ds/g.graph.statistic"));
    ASSERT_GE(statistic.size(), 5u);
    // Which experiment replaces the statistics file last is not fixed, so its first line tells
    // which length to expect. The line count and the final line must then agree with that same
    // experiment.
    const int runs = statistic[0] == "maximum run time=0(s), number of repeat=2" ? 2 : 1;
    if (runs == 1) {
        EXPECT_EQ(statistic[0], "maximum run time=1(s), number of repeat=1");
    }
    ASSERT_EQ(statistic.size(), (size_t)runs + 4);
    EXPECT_EQ(statistic.back().rfind(runs == 2 ? "g.graph, 6, 7, 0.466667, 0(s)*2(times), "
                                               : "g.graph, 6, 7, 0.466667, 1(s)*1(times), ",
                                     0),
              0u);
    EXPECT_EQ(field_count(statistic.back()), p.resultFields);
    EXPECT_EQ(split_lines(read_file(dir + "/partitions/ds/g.graph.part")).size(), 6u);
    EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
}

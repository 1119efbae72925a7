#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "common/clock.h"

namespace {

// The directories made by make_temp_dir in this process since the last test ended.
std::vector<std::string> &temp_dirs() {
    static std::vector<std::string> dirs;
    return dirs;
}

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

const bool cleanerInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new TempDirCleaner);
    return true;
}();

} // namespace

std::string make_temp_dir() {
    (void)cleanerInstalled;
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

std::string write_file(const std::string &path, const std::string &text) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return path;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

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

RunResult run_program(const std::string &binary,
                      const std::vector<std::string> &args,
                      const std::string &dir,
                      const std::vector<std::string> &env) {
    std::string out_path = dir + "/.stdout.capture";
    std::string err_path = dir + "/.stderr.capture";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string &entry : env) {
            putenv(const_cast<char *>(entry.c_str()));
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(binary.c_str()));
        for (const std::string &a : args) {
            argv.push_back(const_cast<char *>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int fd = open(out_path.c_str(), O_RDONLY);
    result.out = drain(fd);
    close(fd);
    fd = open(err_path.c_str(), O_RDONLY);
    result.err = drain(fd);
    close(fd);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return result;
}

std::string program_path(const std::string &name) {
    return std::string(TEST_BINARY_DIR) + "/src/" + name + "/" + name;
}

std::string shared_instance(const std::string &file_name) {
    std::string path = std::string(TEST_SHARED_INSTANCES) + "/" + file_name;
    return std::filesystem::exists(path) ? path : std::string();
}

namespace {

long long scriptedStep = 0;
long long scriptedNow = 0;
long long readings = 0;

int scripted_clock(clockid_t, timespec *ts) {
    readings++;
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

void use_scripted_clock(long long step_ns) {
    scriptedStep = step_ns;
    scriptedNow = 0;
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
    ASSERT_GE(lines.size(), from + patterns.size());
    for (size_t k = 0; k < patterns.size(); k++) {
        EXPECT_TRUE(std::regex_match(lines[from + k], std::regex(patterns[k])))
            << "line " << from + k << ": '" << lines[from + k] << "' !~ " << patterns[k];
    }
}

std::string grid_graph(int rows, int cols) {
    std::string text = std::to_string(rows * cols) + " " +
                       std::to_string(rows * (cols - 1) + cols * (rows - 1)) + "\n";
    for (int r = 0; r < rows; r++) {
        for (int c = 0; c < cols; c++) {
            std::string line;
            auto add = [&](int rr, int cc) {
                if (rr >= 0 && rr < rows && cc >= 0 && cc < cols) {
                    line += (line.empty() ? "" : " ") + std::to_string(rr * cols + cc + 1);
                }
            };
            add(r - 1, c);
            add(r, c - 1);
            add(r, c + 1);
            add(r + 1, c);
            text += line + "\n";
        }
    }
    return text;
}

void expect_triangles_apart(const std::string &part_file) {
    std::vector<std::string> part = split_lines(read_file(part_file));
    ASSERT_EQ(part.size(), 6u);
    EXPECT_EQ(part[0], part[1]);
    EXPECT_EQ(part[1], part[2]);
    EXPECT_EQ(part[3], part[4]);
    EXPECT_EQ(part[4], part[5]);
    EXPECT_NE(part[0], part[3]);
}

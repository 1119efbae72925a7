// Helpers shared by the test binaries: temporary files and directories, and running a program
// binary in a scratch working directory.
#pragma once

#include <string>
#include <vector>

// A fresh empty directory under the system's temporary directory.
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
};

// Runs binary with args in working directory dir, standard input from /dev/null.
RunResult run_program(const std::string &binary,
                      const std::vector<std::string> &args,
                      const std::string &dir);

// Path of a built program ("kelvane", "morsund", "mollan") in the build tree.
std::string program_path(const std::string &name);

// Path of a benchmark graph in the shared instances folder, or "" when it is absent.
std::string shared_instance(const std::string &file_name);

// A scripted run clock for the searches: every reading advances by step_ns nanoseconds from a
// fixed origin, so a seeded run is fully reproducible. Counts the readings.
void use_scripted_clock(long long step_ns);
void use_real_clock();
long long clock_readings();

// A scratch working directory for a program: instances/ds/<name> holding graph, and an empty
// statistics/ds/.
std::string make_workdir(const std::string &graph, const std::string &name = "g.graph");

// Expects lines[from + k] to match patterns[k] (a whole-line regular expression) for every k.
void expect_lines_match(const std::vector<std::string> &lines,
                        size_t from,
                        const std::vector<std::string> &patterns);

// Writes a graph given as METIS text to a temporary file and returns its path.
std::string temp_graph_file(const std::string &text);

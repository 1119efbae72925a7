/*
 * Turns a tool's command line into two input paths, then loads the graph and the partition they
 * name. The command line is read first, because it also stores the tool name that the partition
 * step puts in its message. The graph must be loaded before the partition, whose figures are
 * counted on it. Rejected input ends the process instead of returning an error to the caller.
 */
#include "tools/tool_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/fatal.h"
#include "common/graph.h"
#include "common/partition_file.h"

namespace {

[[noreturn]] void usage_error(const ToolSyntax &syntax, const char *problem) {
    fprintf(stderr, "%s: %s\n%s", syntax.name, problem, syntax.usage);
    // The exit status keeps only the low 8 bits, so -1 reaches the shell as 255.
    end_process(-1);
}

// The tool's name, for the messages of its own rejections.
const char *toolName = "";

// A directory opens for reading too: it is named here like a file that does not open.
void require_readable(const char *path, const char *what) {
    FILE *in = fopen(path, "r");
    if (in == nullptr) {
        fatal_input(path, 0, "cannot open the %s file: %s", what, strerror(errno));
    }
    struct stat info;
    // Taken before fclose, since the descriptor is gone afterwards.
    const bool directory = fstat(fileno(in), &info) == 0 && S_ISDIR(info.st_mode);
    fclose(in);
    if (directory) {
        fatal_input(path, 0, "cannot open the %s file: %s", what, strerror(EISDIR));
    }
}

} // namespace

// The reader's allocation step: the tools keep no per-vertex state beside the graph; the
// partition is read into an array of their own.
void allocate_memory() {}

bool read_tool_command_line(int argc,
                            char **argv,
                            const ToolSyntax &syntax,
                            ToolCommandLine &line) {
    toolName = syntax.name;
    const char *paths[2] = {nullptr, nullptr};
    int nb_paths = 0;
    line.outputPath = nullptr;
    // Arguments are judged left to right and the first decisive one wins: "a b c --help" is
    // rejected at c, before --help is seen.
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--help") == 0) {
            fputs(syntax.usage, stdout);
            return false;
        }
        if (strcmp(arg, "--version") == 0) {
            printf("%s %s\n", syntax.name, PROJECT_VERSION);
            return false;
        }
        // The character after the 8 of "--output" must end the word or be '=', so "--outputs=x"
        // falls through to the unknown options, as does --output for a tool that takes none.
        if (syntax.takesOutput && strncmp(arg, "--output", 8) == 0 &&
            (arg[8] == '\0' || arg[8] == '=')) {
            if (line.outputPath != nullptr) {
                usage_error(syntax, "--output given twice");
            }
            if (arg[8] == '\0' || arg[9] == '\0') {
                usage_error(syntax, "--output needs a file: --output=FILE");
            }
            // Skips the 9 characters of "--output="; the result points into argv, which must
            // outlive line.
            line.outputPath = arg + 9;
            continue;
        }
        if (strncmp(arg, "--", 2) == 0) {
            char problem[256];
            snprintf(problem, sizeof problem, "unknown option %.200s", arg);
            usage_error(syntax, problem);
        }
        if (nb_paths == 2) {
            usage_error(syntax, "too many arguments: give GRAPH and PART");
        }
        paths[nb_paths++] = arg;
    }
    if (nb_paths != 2) {
        usage_error(syntax, "give GRAPH and PART");
    }
    line.graphPath = paths[0];
    line.partPath = paths[1];
    require_readable(line.graphPath, "graph");
    require_readable(line.partPath, "partition");
    return true;
}

void load_graph_quietly(const char *path) {
    static char open_message[512];
    snprintf(open_message, sizeof open_message, "%s: cannot open the graph file\n", path);
    GraphReadMode mode = {64, open_message, 24, 0, true};
    // Text already buffered must leave before descriptor 1 is redirected, or it would be lost in
    // /dev/null.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    // If either descriptor is missing, the load still runs, with its progress lines visible.
    if (saved >= 0 && null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
    }
    load_graph(path, mode);
    // Pushes the reader's buffered lines into /dev/null; after the restore they would reach the
    // real output.
    fflush(stdout);
    if (saved >= 0 && null_fd >= 0) {
        dup2(saved, STDOUT_FILENO);
    }
    if (saved >= 0) {
        close(saved);
    }
    if (null_fd >= 0) {
        close(null_fd);
    }
}

PartitionCounts read_tool_partition(const char *path, std::int32_t *membership) {
    const std::string open_message = std::string(toolName) + ": cannot read the partition file\n";
    read_partition_file(path, open_message.c_str(), membership);
    report_empty_side(path, membership);
    const PartitionCounts counts = count_partition(membership);
    for (int side = 0; side < 2; side++) {
        // Volume sums degrees, so a side holding only isolated vertices has 0 too and would make
        // the conductance divide by zero.
        if (counts.volume[side] == 0) {
            fatal_input(path, 0, "side %d (%s) has volume 0 (%s): the conductance is undefined",
                        side, side == 0 ? "S" : "VS",
                        counts.size[side] == 0 ? "no vertex" : "only vertices without neighbours");
        }
    }
    return counts;
}

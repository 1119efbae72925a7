// conductance-eval: the figures of one bipartition of a METIS graph. The graph and the
// partition file are read and rejected by the same rules as in the programs (the graph reader
// and the partition file's lenient rules, as morsund reads its METIS partition), and the
// conductance is the programs' fixed-point objective.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/partition_file.h"

namespace {

const char USAGE[] =
    "usage: conductance-eval GRAPH PART\n"
    "\n"
    "Prints one \"name value\" line each for the bipartition PART of the METIS graph GRAPH:\n"
    "  vertices, edges        size of the graph (edges as listed by the vertex lines)\n"
    "  size_S, size_VS        vertices on side 0 (S) and side 1 (VS)\n"
    "  volume_S, volume_VS    sum of the degrees on each side\n"
    "  cut                    edges between the sides\n"
    "  conductance            cut / min(volume_S, volume_VS), ten decimals, truncated as the\n"
    "                         programs report it\n"
    "  connected_S, connected_VS   yes or no\n"
    "PART has one line per vertex whose first character is 0 or 1 (the format gpmetis writes\n"
    "and the programs' .part files). Exit status: 0, or 255 for a rejected graph, partition or\n"
    "command line (a partition of another vertex count, or with a side of volume 0, included).\n";

[[noreturn]] void usage_error(const char *problem) {
    fprintf(stderr, "conductance-eval: %s\n%s", problem, USAGE);
    exit(-1);
}

void require_readable(const char *path, const char *what) {
    FILE *in = fopen(path, "r");
    if (in == nullptr) {
        fatal_input(path, 0, "cannot open the %s file: %s", what, strerror(errno));
    }
    fclose(in);
}

// The reader prints its progress lines to standard output; here they would mix with the
// figures, so they go to /dev/null while the graph is read. Its messages go to stderr.
void load_graph_quietly(const char *path) {
    static char open_message[512];
    snprintf(open_message, sizeof open_message, "%s: cannot open the graph file\n", path);
    GraphReadMode mode = {64, open_message, 24};
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_fd >= 0) {
        dup2(null_fd, STDOUT_FILENO);
    }
    load_graph(path, mode);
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

// Whether the vertices of side `side` induce a connected subgraph (breadth-first search from
// the first of them; queue holds nbNodes entries).
bool side_connected(const std::int32_t *membership,
                    std::int32_t side,
                    std::int64_t side_size,
                    std::int64_t *queue) {
    std::int8_t *seen = checked_alloc<std::int8_t>(nbNodes, "the connectivity check");
    memset(seen, 0, (size_t)nbNodes);
    std::int64_t head = 0;
    std::int64_t tail = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (membership[v] == side) {
            queue[tail++] = v;
            seen[v] = 1;
            break;
        }
    }
    while (head < tail) {
        std::int64_t v = queue[head++];
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            std::int64_t u = adjacTable[v][j];
            if (membership[u] == side && !seen[u]) {
                seen[u] = 1;
                queue[tail++] = u;
            }
        }
    }
    free(seen);
    return tail == side_size;
}

} // namespace

// The reader's allocation step: the evaluator keeps no per-vertex state beside the graph; its
// partition is read into an array of its own.
void allocate_memory() {}

int main(int argc, char **argv) {
    const char *paths[2] = {nullptr, nullptr};
    int nb_paths = 0;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--help") == 0) {
            fputs(USAGE, stdout);
            return 0;
        }
        if (strcmp(arg, "--version") == 0) {
            printf("conductance-eval %s\n", PROJECT_VERSION);
            return 0;
        }
        if (strncmp(arg, "--", 2) == 0) {
            char problem[256];
            snprintf(problem, sizeof problem, "unknown option %.200s", arg);
            usage_error(problem);
        }
        if (nb_paths == 2) {
            usage_error("too many arguments: give GRAPH and PART");
        }
        paths[nb_paths++] = arg;
    }
    if (nb_paths != 2) {
        usage_error("give GRAPH and PART");
    }
    const char *graph_path = paths[0];
    const char *part_path = paths[1];
    require_readable(graph_path, "graph");
    require_readable(part_path, "partition");

    load_graph_quietly(graph_path);
    std::int32_t *membership = checked_alloc<std::int32_t>(nbNodes, "the partition");
    read_partition_file(part_path, "Error in read_metis()-1\n", membership);
    report_empty_side(part_path, membership);

    const PartitionCounts counts = count_partition(membership);
    const std::int64_t *size = counts.size;
    const std::int64_t *volume = counts.volume;
    for (int side = 0; side < 2; side++) {
        if (volume[side] == 0) {
            fatal_input(part_path, 0,
                        "side %d (%s) has volume 0 (%s): the conductance is undefined", side,
                        side == 0 ? "S" : "VS",
                        size[side] == 0 ? "no vertex" : "only vertices without neighbours");
        }
    }
    std::int64_t *queue = checked_alloc<std::int64_t>(nbNodes, "the connectivity check");
    bool connected[2] = {side_connected(membership, 0, size[0], queue),
                         side_connected(membership, 1, size[1], queue)};
    free(queue);

    printf("vertices %lld\n", (long long)nbNodes);
    printf("edges %lld\n", (long long)((volume[0] + volume[1]) / 2));
    printf("size_S %lld\n", (long long)size[0]);
    printf("size_VS %lld\n", (long long)size[1]);
    printf("volume_S %lld\n", (long long)volume[0]);
    printf("volume_VS %lld\n", (long long)volume[1]);
    printf("cut %lld\n", (long long)counts.cut);
    printf("conductance %.10lf\n",
           (double)objective_value(counts.cut, volume[0], volume[1]) / 1e10);
    printf("connected_S %s\n", connected[0] ? "yes" : "no");
    printf("connected_VS %s\n", connected[1] ? "yes" : "no");
    free(membership);
    free_graph();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "conductance-eval: write failed for standard output\n");
        return 1;
    }
    return 0;
}

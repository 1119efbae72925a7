// conductance-eval: the figures of one bipartition of a METIS graph. The graph and the
// partition file are read and rejected by the same rules as in the programs (the graph reader
// and the partition file's lenient rules, as morsund reads its METIS partition), and the
// conductance is the programs' fixed-point objective.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "tools/tool_input.h"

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

int main(int argc, char **argv) {
    ToolCommandLine line;
    if (!read_tool_command_line(argc, argv, {"conductance-eval", USAGE, false}, line)) {
        return 0;
    }
    load_graph_quietly(line.graphPath);
    std::int32_t *membership = checked_alloc<std::int32_t>(nbNodes, "the partition");
    const PartitionCounts counts = read_tool_partition(line.partPath, membership);
    const std::int64_t *size = counts.size;
    const std::int64_t *volume = counts.volume;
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

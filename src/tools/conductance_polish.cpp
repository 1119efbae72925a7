// conductance-polish: the flow polish of one bipartition of a METIS graph. The graph and the
// partition are read and rejected as conductance-eval reads them; the conductances before and
// after are the programs' fixed-point objective, and the polished partition is written whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/output_files.h"

#include "polish/polish.h"
#include "tools/tool_input.h"

namespace {

const char USAGE[] =
    "usage: conductance-polish GRAPH PART [--output=FILE]\n"
    "\n"
    "Polishes the bipartition PART of the METIS graph GRAPH by max-flow quotient-cut\n"
    "improvement (MQI) steps on either side, each from one s-t minimum cut, kept only when the\n"
    "conductance falls, and prints one \"name value\" line each:\n"
    "  conductance_before     cut / min(volume_S, volume_VS) of PART, ten decimals, truncated\n"
    "                         as the programs report it\n"
    "  conductance_after      the same for the polished partition (never above the first)\n"
    "  steps                  the steps kept\n"
    "--output=FILE writes the polished partition to FILE, one line 0 or 1 per vertex (the\n"
    "format gpmetis writes), replaced whole. PART has one line per vertex whose first character\n"
    "is 0 or 1. Exit status: 0; 1 when FILE cannot be written; 255 for a rejected graph,\n"
    "partition or command line (a partition of another vertex count, or with a side of volume\n"
    "0, included) or a graph whose flow network does not fit in memory.\n";

// The polished partition, one "0" or "1" line per vertex, written whole.
void write_partition(OutputFile &out, const std::int32_t *membership) {
    for (std::int64_t v = 0; v < nbNodes; v++) {
        fputs(membership[v] == 0 ? "0\n" : "1\n", out.file);
    }
    commit_output(out);
}

} // namespace

int main(int argc, char **argv) {
    ToolCommandLine line;
    if (!read_tool_command_line(argc, argv, {"conductance-polish", USAGE, true}, line)) {
        return 0;
    }
    // opened before the graph is read, as the programs open their outputs: an unwritable
    // place ends the tool before any work
    OutputFile out;
    if (line.outputPath != nullptr) {
        open_output(out, line.outputPath);
    }
    load_graph_quietly(line.graphPath);
    std::int32_t *membership = checked_alloc<std::int32_t>(nbNodes, "the partition");
    read_tool_partition(line.partPath, membership);
    check_polish_memory(nbNodes * (long long)sizeof(std::int32_t));

    const PolishResult result = polish_partition(membership, nullptr);
    if (line.outputPath != nullptr) {
        write_partition(out, membership);
    }
    printf("conductance_before %.10lf\n", (double)result.objectiveBefore / 1e10);
    printf("conductance_after %.10lf\n", (double)result.objective / 1e10);
    printf("steps %lld\n", (long long)result.steps);
    free(membership);
    free_graph();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "conductance-polish: write failed for standard output\n");
        return 1;
    }
    return 0;
}

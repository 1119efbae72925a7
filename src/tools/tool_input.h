// The command line and the input of the tools that take a graph and a partition of it
// (conductance-eval, conductance-polish): both read them, and reject them, with the same
// messages and exit statuses. Compiled into each of them.
#pragma once

#include <cstdint>

#include "common/bipartition.h"

// A tool's name and its usage text (printed by --help, and after a usage problem).
struct ToolSyntax {
    const char *name;
    const char *usage;
    bool takesOutput; // whether --output=FILE is accepted
};

// What the command line gave: the two paths and, when given, the output file (else null).
struct ToolCommandLine {
    const char *graphPath;
    const char *partPath;
    const char *outputPath;
};

// Reads the command line: --help prints the usage text and --version "<name> <version>" to
// standard output, and the result is false (the tool then ends with status 0). Any other
// option, a missing or third path ends the process with "<name>: <problem>" and the usage text
// on stderr, status 255. Either path that cannot be opened ends it with "<path>: cannot open the
// graph file: <reason>" (or "the partition file"), status 255.
bool read_tool_command_line(int argc, char **argv, const ToolSyntax &syntax, ToolCommandLine &line);

// Reads the graph as the programs read instances, the reader's progress lines dropped (they
// would mix with the figures on standard output); its rejections as in the programs.
void load_graph_quietly(const char *path);

// Reads the partition file into membership (nbNodes entries) by the lenient rules of a METIS
// partition and returns its figures; a side of volume 0 is named on stderr and ends the process
// with status 255.
PartitionCounts read_tool_partition(const char *path, std::int32_t *membership);

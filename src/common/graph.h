// The graph of an invocation: read once by read_graph, read-only afterwards, released by
// free_graph (from each program's free_memory).
#pragma once

#include <cstdint>
#include <string>

extern std::int64_t nbNodes;      // number of vertices n, from the header
extern std::int64_t nbEdges;      // number of edges m, from the header (reports only)
extern std::int64_t *adjacLength; // degree of each vertex
extern std::int64_t **adjacTable; // neighbours (0-based) of each vertex in file order; null for
                                  // degree 0. All lists lie in one contiguous block.
extern double graphDensity;       // nbEdges / (n (n - 1) / 2)

// How a program reads ids and reports an instance that cannot be opened.
struct GraphReadMode {
    int idBits;                   // 64 in kelvane and morsund, 32 in mollan
    const char *openErrorMessage; // to stderr when the file cannot be opened or read
    long long bytesPerVertex;     // memory the program's state needs per vertex
    long long memoryBudget = 0;   // bytes the vertex count may claim; 0: memory_budget_bytes()
    bool formatHint = false;      // a rejected file that looks like a MatrixMarket matrix or an
                                  // edge list gets a hint line naming graph2metis (graph_hint.h)
};

// Reads the instance file, validates it (a simple symmetric adjacency with at least one edge,
// 1-based ids in 1..n, no weights), fills the graph variables, calls allocate_memory and prints
// the reader's progress lines. A file that cannot be opened or read prints the mode's message
// and a line "<path>: <reason>" on stderr; any invalid content one line naming the file, the
// line and the problem, followed under formatHint by the hint line of graph_format_hint when it
// has one. Both end the process with exit status 255.
void load_graph(const char *filename, const GraphReadMode &mode);

// load_graph on text[0 .. size) already in memory, reported under the name filename.
void load_graph_from_memory(const char *text,
                            long long size,
                            const char *filename,
                            const GraphReadMode &mode);

// Releases the adjacency (and whatever a rejected load left) and resets the graph variables to
// null and 0.
void free_graph();

// Defined once per program; called by load_graph as its last step, when nbNodes is final.
void allocate_memory();

// Bytes per vertex of the adjacency beside the neighbour ids: adjacLength and a list pointer.
constexpr long long GRAPH_BYTES_PER_VERTEX = 2 * 8;

// Bytes held by the adjacency arrays of the loaded graph.
long long graph_memory_bytes();

// The memory this process may use: the smallest of the physical memory, the address-space limit
// (RLIMIT_AS) and the memory limits of its own cgroup and of every cgroup above it up to the
// hierarchy's root (cgroup v2: memory.max, "max" meaning none; cgroup v1: memory.limit_in_bytes
// of the memory controller), each when set. The process's cgroup comes from /proc/self/cgroup,
// the hierarchy's mount from /proc/self/mountinfo.
long long memory_budget_bytes();

// memory_budget_bytes from the given sources: physical memory and the address-space limit in
// bytes (negative: none), and the cgroup files read below root_prefix (prepended to
// /proc/self/cgroup, /proc/self/mountinfo and the mount points; "" for the running system).
// An absent or unreadable file is no limit.
long long
memory_budget_from(long long physical, long long address_limit, const std::string &root_prefix);

#include "common/graph_scan.h"

// The graph of an invocation: read once by read_graph, read-only afterwards, released by
// free_graph (from each program's free_memory).
#pragma once

#include <cstdint>

extern std::int64_t nbNodes;      // number of vertices n, from the header
extern std::int64_t nbEdges;      // number of edges m, from the header (reports only)
extern std::int64_t *adjacLength; // degree of each vertex
extern std::int64_t **adjacTable; // neighbours (0-based) of each vertex in file order; null for
                                  // degree 0. All lists lie in one contiguous block.
extern double graphDensity;       // nbEdges / (n (n - 1) / 2)

// How a program reads ids and reports an instance that cannot be opened.
struct GraphReadMode {
    int idBits;                   // 64 in kelvane and morsund, 32 in mollan
    const char *openErrorMessage; // to stderr when the file cannot be opened
    long long bytesPerVertex;     // memory the program's state needs per vertex
};

// Reads the instance file, validates it (a simple symmetric adjacency with at least one edge,
// 1-based ids in 1..n, no weights), fills the graph variables, calls allocate_memory and prints
// the reader's progress lines. Any invalid input ends the process with exit status 255 and one
// line on stderr naming the file, the line and the problem.
void load_graph(const char *filename, const GraphReadMode &mode);

// Releases the adjacency and resets the graph variables to null and 0.
void free_graph();

// Defined once per program; called by load_graph as its last step, when nbNodes is final.
void allocate_memory();

// Reads the whitespace-separated integers at the start of text[0..length): every token that
// starts with an integer yields it; a token with a non-numeric tail, or one that does not fit
// in id_bits, ends the reading (the prefix of the former counts, the latter does not). Calls
// sink(value) per integer and returns how many were read. Exposed for tests.
template <typename Sink>
long long scan_integers(const char *text, long long length, int id_bits, Sink &&sink);

// The file name given to the current load_graph call, for messages about its content.
const char *graph_file_name();

#include "common/graph_scan.h"

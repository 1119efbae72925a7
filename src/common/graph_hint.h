// What a graph file that the reader rejected may be instead of a METIS graph: a MatrixMarket
// matrix or an edge list, both of which graph2metis converts.
#pragma once

#include <string>

// The hint for the rejected file text[0 .. size), reported under filename, or "" when it looks
// like neither: a MatrixMarket file (its first line starts with "%%MatrixMarket"), or an edge
// list (its first non-comment lines, '%' and '#' lines being comments, hold two or three
// integers each, and the first of them, read as the METIS header "n m", does not fit the lines
// after it: more than n of them, an id outside 1..n, or other than 2m ids in all). The hint is one
// line without a line break, naming graph2metis.
std::string graph_format_hint(const char *text, long long size, const char *filename);

// Partition files: one line per vertex, in vertex order, whose first character gives the vertex
// its side (0: S, 1: VS), the format that gpmetis writes for two parts and that the programs
// write for their best bipartition. Every reader of such a file reads it here, into an array of
// the caller's with nbNodes entries, for the graph loaded last.
#pragma once

#include <cstdint>

// Reads the partition file at filename into membership by the rules of parse_partition_text.
// A file that cannot be opened or read prints open_error_message and a line "<path>: <reason>"
// on stderr and ends the process with status 255.
void read_partition_file(const char *filename,
                         const char *open_error_message,
                         std::int32_t *membership);

// The lenient rules, on text[0 .. size) reported under filename. Line k (from 1) gives vertex
// k - 1 its side by its first character alone: the rest of the line, a carriage return included,
// is ignored, and a final line break adds no line. The file must give every vertex a side: fewer
// lines than vertices, a line among the first nbNodes that does not begin with '0' or '1' (an
// empty one included), a line beyond them holding anything but blanks, or a carriage return
// followed by more text on its line (lines that end in CR only) ends the process with status 255
// and one line on stderr naming the file and the line.
void parse_partition_text(const char *text,
                          long long size,
                          const char *filename,
                          std::int32_t *membership);

// Names on stderr each side of membership that has volume 0, and why ("every vertex is on the
// other side" or "its vertices have no neighbours"); prints nothing when both sides have volume.
void report_empty_side(const char *filename, const std::int32_t *membership);

// The strict rules, for a file the programs wrote themselves: exactly nbNodes lines, each "0" or
// "1" alone (a carriage return allowed before each line break, the last line break optional).
// Returns false for anything else: an absent or unreadable file, one that is not a regular file
// (a device or FIFO that reading could block on), or text of another form. membership is then
// left in an unspecified state.
bool read_partition_strict(const char *path, std::int32_t *membership);

// The strict rules on text[0 .. size).
bool parse_partition_strict(const char *text, long long size, std::int32_t *membership);

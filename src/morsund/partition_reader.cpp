// The reader of the METIS partition file: one pass over the stream in fixed-size chunks.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/fatal.h"
#include "common/graph.h"

#include "morsund/metis_start.h"

std::int32_t *metisFlag = nullptr;

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// What a rejected vertex line begins with, for the message.
const char *describe_first_character(char c, char *text, size_t size) {
    if (c == '\n') {
        return "it is empty";
    }
    if (c == '\r') {
        return "it begins with a carriage return";
    }
    if (c == ' ') {
        return "it begins with a blank";
    }
    if (c == '\t') {
        return "it begins with a tab";
    }
    if (c > ' ' && c < 127) {
        snprintf(text, size, "it begins with '%c'", c);
    } else {
        snprintf(text, size, "it begins with byte 0x%02x", (unsigned)(unsigned char)c);
    }
    return text;
}

} // namespace

void read_metis(const char *filename) {
    FILE *in = fopen(filename, "r");
    if (in == nullptr) {
        fatal("Error in read_metis()-1\n");
    }
    metisFlag = checked_alloc<std::int32_t>(nbNodes, "metisFlag");

    static char chunk[1 << 16];
    std::int64_t line = 0;     // number of the current line, counted from 1
    bool at_line_start = true; // the next character begins line + 1
    for (;;) {
        size_t got = fread(chunk, 1, sizeof chunk, in);
        if (got == 0) {
            if (ferror(in)) {
                fatal_input(filename, 0, "read error");
            }
            break;
        }
        const char *p = chunk;
        const char *end = chunk + got;
        while (p < end) {
            if (at_line_start) {
                at_line_start = false;
                line++;
                if (line <= nbNodes) {
                    if (*p == '0' || *p == '1') {
                        metisFlag[line - 1] = *p - '0';
                    } else {
                        char text[48];
                        fatal_input(filename, line,
                                    "the line of vertex %lld does not begin with 0 or 1 (%s)",
                                    (long long)line,
                                    describe_first_character(*p, text, sizeof text));
                    }
                }
            }
            if (line <= nbNodes) {
                // only the first character of a vertex line counts: skip to its end
                const char *newline = (const char *)memchr(p, '\n', (size_t)(end - p));
                if (newline == nullptr) {
                    p = end;
                } else {
                    p = newline + 1;
                    at_line_start = true;
                }
            } else {
                for (; p < end && *p != '\n'; p++) {
                    if (!is_blank(*p)) {
                        fatal_input(filename, line,
                                    "more lines than the %lld vertices of the graph",
                                    (long long)nbNodes);
                    }
                }
                if (p < end) {
                    p++;
                    at_line_start = true;
                }
            }
        }
    }
    fclose(in);
    if (line < nbNodes) {
        fatal_input(filename, line + 1,
                    "no line for vertex %lld: the file has %lld lines for the %lld vertices of the "
                    "graph",
                    (long long)(line + 1), (long long)line, (long long)nbNodes);
    }
}

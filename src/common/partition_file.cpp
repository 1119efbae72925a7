#include "common/partition_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "common/bipartition.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/input_file.h"

namespace {

InputFile partitionInput; // released before a rejection ends the process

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

// Rejects the file: one line "<file>:<line>: <problem>" on stderr, exit status 255. The problem
// is formatted before the file is released, so that it may quote the file's text.
[[noreturn]] __attribute__((format(printf, 3, 4))) void
reject(const char *filename, long long line, const char *format, ...) {
    char problem[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(problem, sizeof problem, format, args);
    va_end(args);
    close_input_file(&partitionInput);
    fatal_input(filename, line, "%s", problem);
}

// Skips the rest of a line from p; returns the start of the next line (or end). Sets has_text
// when the rest holds a character other than a blank, and cr_inside when a carriage return is
// followed by such a character: the line ends in CR only.
const char *skip_rest(const char *p, const char *end, bool *has_text, bool *cr_inside) {
    bool carriage_return = false;
    for (; p < end; p++) {
        const char c = *p;
        if (c == '\n') {
            return p + 1;
        }
        if (c == '\r') {
            carriage_return = true;
        } else if (!is_blank(c)) {
            *has_text = true;
            *cr_inside |= carriage_return;
        }
    }
    return end;
}

} // namespace

void parse_partition_text(const char *text,
                          long long size,
                          const char *filename,
                          std::int32_t *membership) {
    const char *p = text;
    const char *end = text + size;
    std::int64_t line = 0; // number of the current line, counted from 1
    while (p < end) {
        line++;
        bool has_text = false;
        bool cr_inside = false;
        if (line <= nbNodes) {
            if (*p != '0' && *p != '1') {
                char first[48];
                reject(filename, line, "the line of vertex %lld does not begin with 0 or 1 (%s)",
                       (long long)line, describe_first_character(*p, first, sizeof first));
            }
            membership[line - 1] = *p - '0';
            // only the first character of a vertex line counts
            p = skip_rest(p + 1, end, &has_text, &cr_inside);
        } else {
            p = skip_rest(p, end, &has_text, &cr_inside);
            if (has_text) {
                reject(filename, line, "more lines than the %lld vertices of the graph",
                       (long long)nbNodes);
            }
        }
        if (cr_inside) {
            reject(filename, line,
                   "lines end in CR only (a carriage return is followed by more text on this "
                   "line): convert the line ends to LF or CRLF");
        }
    }
    if (line < nbNodes) {
        reject(filename, line + 1,
               "no line for vertex %lld: the file has %lld lines for the %lld vertices of the "
               "graph",
               (long long)(line + 1), (long long)line, (long long)nbNodes);
    }
}

void report_empty_side(const char *filename, const std::int32_t *membership) {
    const PartitionCounts counts = count_partition(membership);
    for (int side = 0; side < 2; side++) {
        if (counts.volume[side] != 0) {
            continue;
        }
        const char *name = side == 0 ? "S (part 0)" : "VS (part 1)";
        if (counts.size[side] == 0) {
            fprintf(stderr, "%s: side %s has volume 0: every vertex is on the other side\n",
                    filename, name);
        } else {
            fprintf(stderr, "%s: side %s has volume 0: its vertices have no neighbours\n", filename,
                    name);
        }
    }
}

void read_partition_file(const char *filename,
                         const char *open_error_message,
                         std::int32_t *membership) {
    const int error = open_input_file(filename, &partitionInput, memory_budget_bytes());
    if (error != 0) {
        fputs(open_error_message, stderr);
        fprintf(stderr, "%s: %s\n", filename, strerror(error));
        end_process(-1);
    }
    parse_partition_text(partitionInput.text, partitionInput.size, filename, membership);
    close_input_file(&partitionInput);
}

bool parse_partition_strict(const char *text, long long size, std::int32_t *membership) {
    long long pos = 0;
    // the next character as an unsigned byte, or -1 at the end of the text
    auto next_char = [&]() -> int { return pos < size ? (unsigned char)text[pos++] : -1; };
    std::int64_t lines = 0;
    while (pos < size) {
        const int c = next_char();
        int after = next_char();
        if (after == '\r') {
            after = next_char();
        }
        if ((c != '0' && c != '1') || (after != '\n' && after != -1) || lines == nbNodes) {
            return false;
        }
        membership[lines++] = c - '0';
    }
    return lines == nbNodes;
}

bool read_partition_strict(const char *path, std::int32_t *membership) {
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false; // absent, or a device or FIFO that reading could block on
    }
    InputFile input;
    if (open_input_file(path, &input, memory_budget_bytes()) != 0) {
        return false;
    }
    const bool valid = parse_partition_strict(input.text, input.size, membership);
    close_input_file(&input);
    return valid;
}

#include "common/graph_hint.h"

#include <cstdint>
#include <strings.h>

namespace {

// Lines at the start of the file that must all hold two or three integers for an edge list.
constexpr int SAMPLE_LINES = 10;
// Ids are compared with the header's counts below this; larger ones fit no header.
constexpr std::uint64_t HUGE_ID = 1ULL << 62;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// One line of the text, without its line break.
struct Line {
    const char *begin;
    const char *end;
};

bool next_line(const char *&p, const char *end, Line &line) {
    if (p >= end) {
        return false;
    }
    line.begin = p;
    while (p < end && *p != '\n') {
        p++;
    }
    line.end = p;
    if (p < end) {
        p++;
    }
    return true;
}

// The tokens of a line that are all unsigned integers: their count (at most 4 kept), or -1 when
// a token is anything else. Values beyond HUGE_ID are kept as HUGE_ID.
int integer_tokens(const Line &line, std::uint64_t (&values)[4]) {
    int count = 0;
    const char *p = line.begin;
    while (p < line.end) {
        while (p < line.end && is_blank(*p)) {
            p++;
        }
        if (p == line.end) {
            break;
        }
        std::uint64_t value = 0;
        const char *start = p;
        while (p < line.end && *p >= '0' && *p <= '9') {
            value = value < HUGE_ID ? value * 10 + (std::uint64_t)(*p - '0') : HUGE_ID;
            p++;
        }
        if (p == start || (p < line.end && !is_blank(*p))) {
            return -1;
        }
        if (count < 4) {
            values[count] = value < HUGE_ID ? value : HUGE_ID;
        }
        count++;
    }
    return count;
}

bool is_comment_or_empty(const Line &line) {
    const char *p = line.begin;
    while (p < line.end && is_blank(*p)) {
        p++;
    }
    return p == line.end || *p == '%' || *p == '#';
}

// Whether the lines after the header at p fit the header "n m [format]": at most n lines (empty
// lines at the end aside), ids in 1..n and 2m ids in all; with a format code, n lines suffice
// (a weighted METIS graph, whose lines also hold weights).
bool header_fits(const char *p, const char *end, const std::uint64_t (&header)[4], int fields) {
    const std::uint64_t n = header[0];
    const std::uint64_t m = header[1];
    if (n < 2 || n >= HUGE_ID || m >= HUGE_ID) {
        return false;
    }
    std::uint64_t lines = 0;
    std::uint64_t last_with_text = 0;
    std::uint64_t ids = 0;
    bool ids_in_range = true;
    Line line;
    while (next_line(p, end, line)) {
        lines++;
        const char *q = line.begin;
        while (q < line.end) {
            while (q < line.end && is_blank(*q)) {
                q++;
            }
            if (q == line.end) {
                break;
            }
            last_with_text = lines;
            std::uint64_t value = 0;
            const char *start = q;
            while (q < line.end && *q >= '0' && *q <= '9') {
                value = value < HUGE_ID ? value * 10 + (std::uint64_t)(*q - '0') : HUGE_ID;
                q++;
            }
            if (q == start || (q < line.end && !is_blank(*q))) {
                ids_in_range = false; // not an id at all
                while (q < line.end && !is_blank(*q)) {
                    q++;
                }
                continue;
            }
            ids++;
            ids_in_range = ids_in_range && value >= 1 && value <= n;
        }
    }
    if (last_with_text > n) {
        return false;
    }
    if (fields >= 3 && last_with_text == n) {
        return true;
    }
    return ids_in_range && ids == 2 * m;
}

} // namespace

std::string graph_format_hint(const char *text, long long size, const char *filename) {
    const char *p = text;
    const char *end = text + size;
    const std::string convert =
        std::string("convert it with graph2metis ") + filename + " > " + filename + ".graph";
    static const char BANNER[] = "%%MatrixMarket";
    if (size >= (long long)sizeof BANNER - 1 && strncasecmp(text, BANNER, sizeof BANNER - 1) == 0) {
        return "hint: its first line starts with %%MatrixMarket: it is a MatrixMarket matrix, not "
               "a METIS graph; " +
               convert;
    }
    Line line;
    std::uint64_t header[4] = {};
    int header_fields = 0;
    const char *after_header = nullptr;
    int sampled = 0;
    while (sampled < SAMPLE_LINES && next_line(p, end, line)) {
        if (is_comment_or_empty(line)) {
            continue;
        }
        std::uint64_t values[4] = {};
        const int count = integer_tokens(line, values);
        if (count < 2 || count > 3) {
            return "";
        }
        if (sampled == 0) {
            for (int k = 0; k < 4; k++) {
                header[k] = values[k];
            }
            header_fields = count;
            after_header = p;
        }
        sampled++;
    }
    if (sampled == 0 || header_fits(after_header, end, header, header_fields)) {
        return "";
    }
    return "hint: its first lines hold two or three integers each and do not fit a METIS header "
           "\"n m\" and the vertex lines after it: it looks like an edge list; " +
           convert;
}

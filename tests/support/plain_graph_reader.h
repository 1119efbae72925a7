// A plain reader of the instance format, written as directly as the rules read (lines split
// with find, tokens split at blanks, ids compared as digit strings, sets for the duplicate and
// symmetry checks), to compare the program's reader against: the same verdict, the same
// message, the same lists. Header-only: the fuzz targets use it too.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The result of plain_read_graph. Test accepted first: a rejection empties lists, but n, m and the
// stopped fields keep whatever had been read by then.
struct PlainGraph {
    bool accepted = false;
    long long line = 0;  // of the rejection; 0 when the message names no line
    std::string problem; // the rejection's text after "<file>:<line>: "
    long long n = 0;
    long long m = 0;
    std::vector<std::vector<std::int64_t>> lists; // 0-based, in file order
    bool edgeCountWarning = false;                // the header's m disagrees with the lines
    long long stoppedLine = 0; // the first line read only up to a non-blank before its end
    char stoppedCharacter = 0; // the character there
};

namespace plain_reader {

// The newline is missing because lines are already split at it. The carriage return counts as a
// blank, which lets CRLF files through.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Whether a carriage return in line[from..] is followed by a character other than a blank.
inline bool cr_before_text(const std::string &line, size_t from) {
    // A carriage return with only blanks after it is an ordinary line end: "1 2\r" gives false,
    // "1\r2" gives true.
    size_t cr = line.find('\r', from);
    while (cr != std::string::npos) {
        for (size_t k = cr + 1; k < line.size(); k++) {
            if (!is_blank(line[k])) {
                return true;
            }
        }
        cr = line.find('\r', cr + 1);
    }
    return false;
}

inline bool has_text(const std::string &line) {
    for (char c : line) {
        if (!is_blank(c)) {
            return true;
        }
    }
    return false;
}

// An integer as written: sign and digits.
struct Integer {
    // Kept as written, with sign and leading zeros, so that a number too large for value can still
    // be quoted in a message.
    std::string text;
    bool fits;
    std::int64_t value; // when fits
};

// Whether the digit string (leading zeros allowed) is at most limit (digits, no zeros).
inline bool at_most(const std::string &digits, const std::string &limit) {
    // Without leading zeros the longer string is the larger number, and strings of equal length
    // compare as their numbers do. "007" becomes "7" and is below any ten-digit limit;
    // "2147483648" against "2147483647" is decided by the last digit.
    size_t first = digits.find_first_not_of('0');
    std::string significant = first == std::string::npos ? "0" : digits.substr(first);
    if (significant.size() != limit.size()) {
        return significant.size() < limit.size();
    }
    return significant <= limit;
}

// text must hold at least one digit after an optional sign, as read_line ensures. Any id_bits
// other than 32 means 64-bit limits.
inline Integer make_integer(const std::string &text, int id_bits) {
    const bool negative = text[0] == '-';
    const std::string digits = text[0] == '+' || text[0] == '-' ? text.substr(1) : text;
    const std::string limit = id_bits == 32
                                  ? (negative ? "2147483648" : "2147483647")
                                  : (negative ? "9223372036854775808" : "9223372036854775807");
    Integer integer = {text, at_most(digits, limit), 0};
    // The limit is checked on the digits before any arithmetic, so magnitude reaches at most 2^63
    // and cannot overflow. A number that does not fit keeps the value 0.
    if (integer.fits) {
        unsigned long long magnitude = 0;
        for (char c : digits) {
            magnitude = magnitude * 10 + (unsigned long long)(c - '0');
        }
        // Negating in unsigned arithmetic also covers the lowest value, whose magnitude 2^63 has
        // no positive signed counterpart.
        integer.value = negative ? (std::int64_t)(0 - magnitude) : (std::int64_t)magnitude;
    }
    return integer;
}

// The reading of one line: the integers in order, and whether (after them) the line turned out
// to end in CR only.
struct LineRead {
    std::vector<Integer> integers;
    bool crInside = false;
    bool stopped = false; // the reading ended at a non-blank before the line's end
    char stoppedCharacter = 0;
};

// Collects integers until the line ends or something that is no number appears. "3 4x 5" gives 3
// and 4 and stops at 'x'; the 5 is not read.
inline LineRead read_line(const std::string &line, int id_bits) {
    LineRead read;
    size_t pos = 0;
    bool seen_cr = false;
    for (;;) {
        while (pos < line.size() && is_blank(line[pos])) {
            seen_cr |= line[pos] == '\r';
            pos++;
        }
        if (pos == line.size()) {
            return read;
        }
        // More text after a carriage return ends the reading. The integers before it are still
        // returned, so plain_read_graph can report a bad id among them ahead of the line-end
        // problem.
        if (seen_cr) {
            read.crInside = true;
            return read;
        }
        size_t token_end = pos;
        while (token_end < line.size() && !is_blank(line[token_end])) {
            token_end++;
        }
        const std::string token = line.substr(pos, token_end - pos);
        size_t numeric = (token[0] == '+' || token[0] == '-') ? 1 : 0;
        size_t digits_end = numeric;
        while (digits_end < token.size() && is_digit(token[digits_end])) {
            digits_end++;
        }
        // A sign without a digit is no number: for "-x" the stopping character is '-'.
        if (digits_end == numeric) {
            read.stopped = true;
            read.stoppedCharacter = token[0];
            // The loop does not go on past this point, so the rest of the line is searched here
            // for a carriage return followed by text. Both flags can be set, and the caller tests
            // crInside first.
            read.crInside = cr_before_text(line, pos);
            return read;
        }
        read.integers.push_back(make_integer(token.substr(0, digits_end), id_bits));
        // A number with text attached still counts, and the reading stops at the first character
        // after its digits.
        if (digits_end < token.size()) {
            read.stopped = true;
            read.stoppedCharacter = token[digits_end];
            read.crInside = cr_before_text(line, pos + digits_end);
            return read;
        }
        pos = token_end;
    }
}

// A fitting number is shown in plain form, "+007" as 7; any other is shown as written, cut after
// 60 characters to keep the message short.
inline std::string quote(const Integer &integer) {
    if (integer.fits) {
        return std::to_string(integer.value);
    }
    if (integer.text.size() <= 60) {
        return integer.text;
    }
    return integer.text.substr(0, 60) + "...";
}

inline const char *CARRIAGE_RETURN_MESSAGE =
    "lines end in CR only (a carriage return is followed by "
    "more text on this line): convert the line ends to LF or "
    "CRLF";

// The warning of an accepted graph whose reading of a line stopped early, or "".
inline std::string stop_warning(const std::string &file, long long line, char character) {
    if (line == 0) {
        return "";
    }
    // As a signed char a byte from 0x80 up would be negative and print with extra f digits.
    // Converted first, 0xe9 shows as \xe9.
    const unsigned char c = (unsigned char)character;
    char shown[8];
    if (c > ' ' && c < 0x7f) {
        shown[0] = (char)c;
        shown[1] = 0;
    } else {
        snprintf(shown, sizeof shown, "\\x%02x", c);
    }
    return file + ":" + std::to_string(line) + ": warning: reading stopped at '" + shown +
           "' before the end of the line; the rest of the line is ignored\n";
}

} // namespace plain_reader

// Reads text by the rules of load_graph; budget and bytes_per_vertex as in GraphReadMode (the
// reader adds 24 bytes per vertex of its own).
inline PlainGraph plain_read_graph(const std::string &text,
                                   int id_bits,
                                   long long budget,
                                   long long bytes_per_vertex) {
    using namespace plain_reader;
    PlainGraph g;
    // Returns a copy of g, so each check can leave the function with one return. The first check
    // that fails fixes the line and message, which makes the order of the checks part of the
    // result.
    auto reject = [&](long long line, const std::string &problem) {
        g.accepted = false;
        g.line = line;
        g.problem = problem;
        g.lists.clear();
        return g;
    };
    std::vector<std::string> lines;
    // A newline at the end of the text opens no further line, while an empty line in the middle is
    // kept, because it can stand for a vertex without neighbours.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    size_t h = 0;
    for (; h < lines.size(); h++) {
        // Only a truly empty line is skipped. One holding just blanks ends the search and is
        // rejected below as a header.
        if (lines[h].empty()) {
            continue;
        }
        if (lines[h][0] != '%') {
            break;
        }
        // In a file with CR line ends only, a leading comment would swallow the whole graph; this
        // names the cause instead of reporting a missing header.
        if (cr_before_text(lines[h], 0)) {
            return reject((long long)h + 1, CARRIAGE_RETURN_MESSAGE);
        }
    }
    if (h == lines.size()) {
        return reject(0, "no header line (the file holds only empty or comment lines)");
    }
    const long long header_line = (long long)h + 1;
    // The counts are read with 64-bit limits whatever id_bits is; that width applies to the
    // neighbour ids alone.
    LineRead header = read_line(lines[h], 64);
    if (header.crInside) {
        return reject(header_line, CARRIAGE_RETURN_MESSAGE);
    }
    auto note_stop = [&](const LineRead &read, long long line_no) {
        if (read.stopped && g.stoppedLine == 0) {
            g.stoppedLine = line_no;
            g.stoppedCharacter = read.stoppedCharacter;
        }
    };
    note_stop(header, header_line);
    const std::vector<Integer> &f = header.integers;
    if (f.empty() && !has_text(lines[h])) {
        return reject(header_line, "this line holds only blanks, but the header must be the first "
                                   "line that is neither empty nor a comment");
    }
    if (f.empty()) {
        return reject(header_line, "the header holds no vertex count");
    }
    if (f.size() < 2) {
        return reject(header_line, "the header holds no edge count");
    }
    // "-0" fits with value 0 and is not negative, while a negative number too large to fit still
    // is.
    auto negative = [](const Integer &x) { return x.text[0] == '-' && (!x.fits || x.value < 0); };
    if (negative(f[0]) || negative(f[1])) {
        return reject(header_line, "negative vertex or edge count in the header");
    }
    if (!f[1].fits) {
        return reject(header_line,
                      "edge count " + quote(f[1]) + " does not fit in a 64-bit integer");
    }
    // A vertex count that does not fit has no usable value, so it passes here and is caught by the
    // size check below.
    if (f[0].fits && f[0].value < 2) {
        return reject(header_line, "vertex count " + quote(f[0]) + " is below 2");
    }
    // A third field must be 0; fields after it are not looked at.
    if (f.size() >= 3 && (!f[2].fits || f[2].value != 0)) {
        return reject(header_line,
                      "format code " + quote(f[2]) + ": weighted graphs are not supported");
    }
    const long long per_vertex = bytes_per_vertex + 24;
    // Dividing the budget avoids an overflow in n * per_vertex. With 76 bytes per vertex and a
    // budget of 1000, per_vertex is 100 and 10 vertices pass, 11 do not. This has to precede the
    // allocation of lists.
    if (!f[0].fits || f[0].value > budget / per_vertex) {
        return reject(header_line, "vertex count " + quote(f[0]) + " is too large to allocate (" +
                                       std::to_string(per_vertex) + " bytes per vertex, " +
                                       std::to_string(budget) + " bytes of memory available)");
    }
    g.n = f[0].value;
    g.m = f[1].value;
    g.lists.assign((size_t)g.n, {});
    long long vertex = 0;
    long long entries = 0;
    // Every line after the header stands for one vertex, empty ones included. A '%' line gets no
    // special treatment here: its reading stops at once and the vertex has no neighbours. If the
    // text ends early, the remaining vertices keep empty lists.
    for (size_t k = h + 1; k < lines.size(); k++) {
        const long long line_no = (long long)k + 1;
        if (vertex >= g.n) {
            // Blank lines after the last vertex are accepted; only text is too much.
            if (has_text(lines[k])) {
                return reject(line_no, "more vertex lines than the " + std::to_string(g.n) +
                                           " vertices of the header");
            }
            continue;
        }
        LineRead read = read_line(lines[k], id_bits);
        std::set<std::int64_t> seen;
        for (const Integer &id : read.integers) {
            if (!id.fits || id.value < 1 || id.value > g.n) {
                return reject(line_no,
                              "neighbour id " + quote(id) + " outside 1.." + std::to_string(g.n));
            }
            if (id.value - 1 == vertex) {
                return reject(line_no, "vertex " + std::to_string(id.value) + " lists itself");
            }
            if (!seen.insert(id.value - 1).second) {
                return reject(line_no, "neighbour " + std::to_string(id.value) + " listed twice");
            }
            g.lists[(size_t)vertex].push_back(id.value - 1);
            entries++;
        }
        if (read.crInside) {
            return reject(line_no, CARRIAGE_RETURN_MESSAGE);
        }
        note_stop(read, line_no);
        vertex++;
    }
    if (entries == 0) {
        return reject(0,
                      "the graph has no edge, so no bipartition has two sides of positive volume");
    }
    std::set<std::pair<std::int64_t, std::int64_t>> edges;
    // All directed pairs are gathered before the check, since a vertex may list one whose line
    // comes later.
    for (long long v = 0; v < g.n; v++) {
        for (std::int64_t u : g.lists[(size_t)v]) {
            edges.insert({v, u});
        }
    }
    for (long long v = 0; v < g.n; v++) {
        for (std::int64_t u : g.lists[(size_t)v]) {
            if (edges.count({u, v}) == 0) {
                return reject(header_line + 1 + v, "vertex " + std::to_string(v + 1) + " lists " +
                                                       std::to_string(u + 1) + ", but vertex " +
                                                       std::to_string(u + 1) + " does not list " +
                                                       std::to_string(v + 1));
            }
        }
    }
    // The lists are symmetric and free of loops by now, so entries is even and the half exact. A
    // wrong count in the header only warns.
    g.edgeCountWarning = entries / 2 != g.m;
    g.accepted = true;
    return g;
}

// The line scanner of the instance format, shared by the header and the vertex lines.
//
// A line runs up to its line feed or to the end of the text. Blanks are ' ', '\t', '\v', '\f'
// and '\r'. Whitespace-separated integers (an optional sign, then digits) are read from the
// start of the line until the first token that does not begin with one; a token with a
// non-numeric tail yields its integer prefix and ends the reading of the line. A carriage return
// followed on its line by anything but blanks means that the file's lines end in CR only.
#pragma once

#include <cstdint>
#include <cstring>

namespace graph_scan {

enum CharClass : unsigned char {
    CHAR_OTHER = 0,
    CHAR_BLANK = 1,
    CHAR_CARRIAGE_RETURN = 2,
    CHAR_LINE_FEED = 3,
    CHAR_DIGIT = 4,
    CHAR_SIGN = 5,
};

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable make_class_table() {
    ClassTable table{};
    table.of[(unsigned char)' '] = CHAR_BLANK;
    table.of[(unsigned char)'\t'] = CHAR_BLANK;
    table.of[(unsigned char)'\v'] = CHAR_BLANK;
    table.of[(unsigned char)'\f'] = CHAR_BLANK;
    table.of[(unsigned char)'\r'] = CHAR_CARRIAGE_RETURN;
    table.of[(unsigned char)'\n'] = CHAR_LINE_FEED;
    table.of[(unsigned char)'+'] = CHAR_SIGN;
    table.of[(unsigned char)'-'] = CHAR_SIGN;
    for (int c = '0'; c <= '9'; c++) {
        table.of[c] = CHAR_DIGIT;
    }
    return table;
}

inline constexpr ClassTable kClasses = make_class_table();

inline unsigned char class_of(char c) {
    return kClasses.of[(unsigned char)c];
}

// The eight bytes at p as one little-endian word, each digit turned into its value.
inline std::uint64_t load_digits(const char *p) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    return word ^ 0x3030303030303030ULL;
}

// How many of the eight bytes at p are decimal digits before the first other byte (8: all).
inline int leading_digits(const char *p) {
    const std::uint64_t x = load_digits(p);
    // a byte is a digit when x < 10 there: adding 0x76 to its low seven bits sets its top bit
    // otherwise, and no sum carries into the next byte
    const std::uint64_t other =
        (((x & 0x7f7f7f7f7f7f7f7fULL) + 0x7676767676767676ULL) | x) & 0x8080808080808080ULL;
    return other == 0 ? 8 : __builtin_ctzll(other) / 8;
}

// The value of the 1 to 7 digits at p.
inline std::uint64_t digits_value(const char *p, int digits) {
    // the digits moved to the top bytes, zeros (leading zeros of the number) below them
    std::uint64_t v = load_digits(p) << (8 * (8 - digits));
    v = (v * 10 + (v >> 8)) & 0x00ff00ff00ff00ffULL;
    v = (v * 100 + (v >> 16)) & 0x0000ffff0000ffffULL;
    v = (v * 10000 + (v >> 32)) & 0x00000000ffffffffULL;
    return v;
}

} // namespace graph_scan

// One integer of a line, as read by scan_line.
struct ScannedInteger {
    std::int64_t value; // the integer, when it fits
    bool fits;          // false when it does not fit in a signed integer of the scan's id width
    const char *text;   // its sign and digits as written in the file
    long long length;
};

// How the scan of one line ended.
struct LineScan {
    const char *next;      // the first byte of the next line, or the end of the text
    long long count;       // integers given to the sink
    bool hasText;          // the line holds a character other than a blank
    bool crInsideLine;     // a carriage return is followed by text on this line (the scan stopped
                           // there)
    const char *stoppedAt; // the character other than a blank at which the reading of the line
                           // ended before the line's end, or null
};

// Skips the line at p without reading integers; fills next, hasText and crInsideLine.
inline LineScan skip_line(const char *p, const char *end) {
    using namespace graph_scan;
    LineScan scan = {end, 0, false, false, nullptr};
    bool carriage_return = false;
    for (; p < end; p++) {
        const unsigned char c = class_of(*p);
        if (c == CHAR_LINE_FEED) {
            scan.next = p + 1;
            return scan;
        }
        if (c == CHAR_CARRIAGE_RETURN) {
            carriage_return = true;
        } else if (c != CHAR_BLANK) {
            scan.hasText = true;
            if (carriage_return) {
                scan.crInsideLine = true;
            }
        }
    }
    return scan;
}

// Reads the integers of the line at p (see the top of this file) and calls sink(ScannedInteger)
// for each, in order; an integer that does not fit in id_bits (32 or 64) is given with fits
// false, and the sink decides. Stops at the first carriage return followed by text.
template <typename Sink>
LineScan scan_line(const char *p, const char *end, int id_bits, Sink &&sink) {
    using namespace graph_scan;
    const std::uint64_t positive_limit =
        id_bits == 32 ? (std::uint64_t)INT32_MAX : (std::uint64_t)INT64_MAX;
    LineScan scan = {end, 0, false, false, nullptr};
    bool carriage_return = false;
    for (;;) {
        unsigned char c = CHAR_OTHER;
        while (p < end && (c = class_of(*p)) - 1u <= 1u) { // CHAR_BLANK or CHAR_CARRIAGE_RETURN
            carriage_return |= c == CHAR_CARRIAGE_RETURN;
            p++;
        }
        if (p == end) {
            return scan;
        }
        if (c == CHAR_LINE_FEED) {
            scan.next = p + 1;
            return scan;
        }
        scan.hasText = true;
        if (carriage_return) {
            scan.crInsideLine = true;
            return scan;
        }
        const char *token = p;
        bool negative = false;
        if (c == CHAR_SIGN) {
            negative = *p == '-';
            p++;
        }
        if (p == end || class_of(*p) != CHAR_DIGIT) {
            // not an integer: the reading of the line ends here
            scan.stoppedAt = token;
            LineScan rest = skip_line(p, end);
            scan.next = rest.next;
            scan.crInsideLine = rest.crInsideLine;
            return scan;
        }
        std::uint64_t magnitude = 0;
        bool fits = true;
        int digits = end - p >= 8 ? leading_digits(p) : 8;
        if (digits < 8) {
            // the common case: fewer than eight digits, which always fit
            magnitude = digits_value(p, digits);
            p += digits;
        } else {
            while (p < end && *p == '0') {
                p++;
            }
            const char *significant = p;
            while (p < end && class_of(*p) == CHAR_DIGIT) {
                magnitude = magnitude * 10 + (std::uint64_t)(*p - '0');
                p++;
            }
            // at most 19 significant digits fit in 64 unsigned bits without wrapping
            fits = p - significant <= 19 &&
                   magnitude <= (negative ? positive_limit + 1 : positive_limit);
        }
        ScannedInteger integer = {negative ? (std::int64_t)(0 - magnitude)
                                           : (std::int64_t)magnitude,
                                  fits, token, p - token};
        sink(integer);
        scan.count++;
        if (p < end && class_of(*p) != CHAR_BLANK && class_of(*p) != CHAR_CARRIAGE_RETURN &&
            class_of(*p) != CHAR_LINE_FEED) {
            // a non-numeric tail: its prefix counted, and the reading of the line ends
            scan.stoppedAt = p;
            LineScan rest = skip_line(p, end);
            scan.next = rest.next;
            scan.crInsideLine = rest.crInsideLine;
            return scan;
        }
    }
}

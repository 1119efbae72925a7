// Inline integer scanner behind scan_integers (see graph.h).
#pragma once

#include <cstdint>

inline bool scan_is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
}

template <typename Sink>
long long scan_integers(const char *text, long long length, int id_bits, Sink &&sink) {
    const std::uint64_t limit_pos =
        id_bits == 32 ? (std::uint64_t)INT32_MAX : (std::uint64_t)INT64_MAX;
    long long count = 0;
    long long i = 0;
    for (;;) {
        while (i < length && scan_is_blank(text[i])) {
            i++;
        }
        if (i >= length) {
            return count;
        }
        bool negative = false;
        if (text[i] == '+' || text[i] == '-') {
            negative = text[i] == '-';
            i++;
        }
        if (i >= length || text[i] < '0' || text[i] > '9') {
            return count;
        }
        std::uint64_t value = 0;
        const std::uint64_t limit = negative ? limit_pos + 1 : limit_pos;
        bool overflow = false;
        while (i < length && text[i] >= '0' && text[i] <= '9') {
            std::uint64_t digit = (std::uint64_t)(text[i] - '0');
            if (value > (limit - digit) / 10) {
                overflow = true;
            } else {
                value = value * 10 + digit;
            }
            i++;
        }
        if (overflow) {
            return count;
        }
        // modular conversion: 0 - value wraps to the negative value, 2^63 included
        std::int64_t signed_value = negative ? (std::int64_t)(0 - value) : (std::int64_t)value;
        sink(signed_value);
        count++;
        if (i < length && !scan_is_blank(text[i])) {
            return count;
        }
    }
}

// A pool of counted bitmaps: each a set of vertex numbers kept as a bitmap of nbNodes bits with
// member counts above it. Level 1 counts the members of each 512 vertices (8 words), every further
// level each 16 entries of the one below, up to a top level of at most 16 entries. An update
// touches one word and one count per level; a selection or a rank reads at most 8 words and 16
// entries per level, whatever the number of members. A bitmap is empty while it is in the pool;
// emptying one and returning it costs O(nbNodes / 512 + members).
//
// The operations of the update and query paths run once per moved vertex and per neighbour of
// one: they are static inline, compiled into each file that uses them as its own helpers are, so
// that the compiler inlines them there as it would those.
#pragma once

#include <cstdint>

#include "common/graph.h"

constexpr std::int64_t WORDS_PER_COUNT = 8; // words under one entry of level 1
constexpr std::int64_t COUNT_FANOUT = 16;   // entries under one entry of the levels above
constexpr int MAX_COUNT_LEVELS = 8;

extern std::int64_t bitmapPool;    // bitmaps in the pool
extern std::int64_t bitmapWords;   // words per bitmap
extern std::uint64_t *bitmapBits;  // bitmapPool bitmaps of bitmapWords words
extern std::int32_t *bitmapCounts; // bitmapPool blocks of bitmapCountStride counts
extern std::int64_t bitmapCountStride;
extern int bitmapCountLevels;                                // levels above the words, at least 1
extern std::int64_t bitmapCountLength[MAX_COUNT_LEVELS + 1]; // entries of level k (1 .. levels)
extern std::int64_t bitmapCountOffset[MAX_COUNT_LEVELS + 1]; // start of level k in a block
extern std::int32_t *freeBitmaps;                            // the bitmaps in the pool
extern std::int64_t freeBitmapCount;
extern std::int64_t heldBitmaps; // bitmaps of the pool that may not be taken (tests only)

// Allocates a pool of `pool` empty bitmaps for the graph just read; free_counted_bitmaps releases
// it.
void allocate_counted_bitmaps(std::int64_t pool);
void free_counted_bitmaps();

// For tests: lets at most `most` bitmaps be taken at once, until free_counted_bitmaps.
void limit_bitmaps_in_use(std::int64_t most);

// Whether a bitmap can be taken from the pool.
static inline bool has_free_bitmap() {
    return freeBitmapCount > heldBitmaps;
}

// An empty bitmap from the pool (has_free_bitmap must hold); free_counted_bitmap returns it.
static inline std::int32_t take_counted_bitmap() {
    return freeBitmaps[--freeBitmapCount];
}

// The bitmaps taken from the pool and not returned.
static inline std::int64_t count_bitmaps_in_use() {
    return bitmapPool - freeBitmapCount;
}

// The entry of level k (1 .. bitmapCountLevels) that counts vertex v.
static inline std::int64_t locate_count_entry(int k, std::int64_t v) {
    return v >> (9 + 4 * (k - 1));
}

// Set bits of a word (the baseline x86-64 instruction set has no population count).
static inline int count_word_bits(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return (int)((x * 0x0101010101010101ULL) >> 56);
}

// The words of bitmap d, and its counts of the given level (1 .. bitmapCountLevels).
static inline std::uint64_t *get_bitmap_words(std::int32_t d) {
    return bitmapBits + d * bitmapWords;
}
static inline std::int32_t *get_bitmap_counts(std::int32_t d, int level) {
    return bitmapCounts + d * bitmapCountStride + bitmapCountOffset[level];
}

// Adds v, not a member, to bitmap d.
static inline void insert_bitmap_member(std::int32_t d, std::int64_t v) {
    get_bitmap_words(d)[v >> 6] |= 1ULL << (v & 63);
    for (int k = 1; k <= bitmapCountLevels; k++) {
        get_bitmap_counts(d, k)[locate_count_entry(k, v)]++;
    }
}

// Removes v, a member, from bitmap d.
static inline void erase_bitmap_member(std::int32_t d, std::int64_t v) {
    get_bitmap_words(d)[v >> 6] &= ~(1ULL << (v & 63));
    for (int k = 1; k <= bitmapCountLevels; k++) {
        get_bitmap_counts(d, k)[locate_count_entry(k, v)]--;
    }
}

// The position of the index-th set bit of word (index < its population count).
static inline std::int64_t select_in_word(std::uint64_t word, std::int64_t index) {
    // the byte holding it from the running sums of the bytes' counts, then bit by bit
    std::uint64_t x = word - ((word >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    const std::uint64_t running = x * 0x0101010101010101ULL; // byte b: bits in bytes 0 .. b
    int byte = 0;
    while ((std::int64_t)((running >> (8 * byte)) & 0xff) <= index) {
        byte++;
    }
    if (byte > 0) {
        index -= (std::int64_t)((running >> (8 * (byte - 1))) & 0xff);
    }
    std::uint64_t rest = (word >> (8 * byte)) & 0xff;
    for (std::int64_t i = 0; i < index; i++) {
        rest &= rest - 1;
    }
    return 8 * byte + __builtin_ctzll(rest);
}

// The index-th smallest member of bitmap d (0 <= index < its members).
static inline std::int64_t select_bitmap_member(std::int32_t d, std::int64_t index) {
    // from the top, the entry holding the index-th member, then the same within it below
    std::int64_t entry = 0;
    for (int k = bitmapCountLevels; k >= 1; k--) {
        const std::int32_t *counts = get_bitmap_counts(d, k);
        std::int64_t i = k == bitmapCountLevels ? 0 : entry * COUNT_FANOUT;
        const std::int64_t end = k == bitmapCountLevels || i + COUNT_FANOUT > bitmapCountLength[k]
                                     ? bitmapCountLength[k]
                                     : i + COUNT_FANOUT;
        while (i + 1 < end && index >= counts[i]) {
            index -= counts[i];
            i++;
        }
        entry = i;
    }
    const std::uint64_t *bits = get_bitmap_words(d);
    for (std::int64_t w = entry * WORDS_PER_COUNT;; w++) {
        const std::int64_t in_word = count_word_bits(bits[w]);
        if (index < in_word) {
            return w * 64 + select_in_word(bits[w], index);
        }
        index -= in_word;
    }
}

// The number of members of bitmap d that are at most v.
static inline std::int64_t count_bitmap_members_up_to(std::int32_t d, std::int64_t v) {
    const std::uint64_t *bits = get_bitmap_words(d);
    const std::int64_t word = v >> 6;
    const std::uint64_t up_to = (v & 63) == 63 ? ~0ULL : (2ULL << (v & 63)) - 1;
    std::int64_t count = count_word_bits(bits[word] & up_to);
    for (std::int64_t w = word - word % WORDS_PER_COUNT; w < word; w++) {
        count += count_word_bits(bits[w]);
    }
    for (int k = 1; k <= bitmapCountLevels; k++) {
        const std::int32_t *counts = get_bitmap_counts(d, k);
        const std::int64_t entry = locate_count_entry(k, v);
        for (std::int64_t i = k == bitmapCountLevels ? 0 : entry - entry % COUNT_FANOUT; i < entry;
             i++) {
            count += counts[i];
        }
    }
    return count;
}

// The index-th smallest member of the union of the disjoint bitmaps d[0 .. k) (0 <= index < their
// members): the selection of select_bitmap_member on the sums of their counts and the union of
// their words.
static inline std::int64_t
select_union_member(const std::int32_t *d, std::int64_t k, std::int64_t index) {
    std::int64_t entry = 0;
    for (int level = bitmapCountLevels; level >= 1; level--) {
        std::int64_t i = level == bitmapCountLevels ? 0 : entry * COUNT_FANOUT;
        const std::int64_t end =
            level == bitmapCountLevels || i + COUNT_FANOUT > bitmapCountLength[level]
                ? bitmapCountLength[level]
                : i + COUNT_FANOUT;
        for (; i + 1 < end; i++) {
            std::int64_t in_entry = 0;
            for (std::int64_t j = 0; j < k; j++) {
                in_entry += get_bitmap_counts(d[j], level)[i];
            }
            if (index < in_entry) {
                break;
            }
            index -= in_entry;
        }
        entry = i;
    }
    for (std::int64_t w = entry * WORDS_PER_COUNT;; w++) {
        std::uint64_t word = 0;
        for (std::int64_t j = 0; j < k; j++) {
            word |= get_bitmap_words(d[j])[w];
        }
        const std::int64_t in_word = count_word_bits(word);
        if (index < in_word) {
            return w * 64 + select_in_word(word, index);
        }
        index -= in_word;
    }
}

// Writes the members of bitmap d in increasing order to out, empties it and returns it to the
// pool; returns the number of members.
std::int64_t free_counted_bitmap(std::int32_t d, std::int32_t *out);

// Whether the counts of bitmap d are those of its bits and each member v is below nbNodes and
// accepted by is_member(v). Adds its members to members. For tests.
template <typename IsMember>
bool check_counted_bitmap(std::int32_t d, IsMember is_member, std::int64_t &members) {
    const std::uint64_t *bits = get_bitmap_words(d);
    for (std::int64_t v = 0; v < bitmapWords * 64; v++) {
        if ((bits[v >> 6] >> (v & 63) & 1) != 0) {
            if (v >= nbNodes || !is_member(v)) {
                return false;
            }
            members++;
        }
    }
    for (int k = 1; k <= bitmapCountLevels; k++) {
        const std::int64_t span = 1LL << (9 + 4 * (k - 1));
        for (std::int64_t e = 0; e < bitmapCountLength[k]; e++) {
            const std::int64_t last =
                (e + 1) * span - 1 < nbNodes - 1 ? (e + 1) * span - 1 : nbNodes - 1;
            const std::int64_t before =
                e * span > 0 ? count_bitmap_members_up_to(d, e * span - 1) : 0;
            if (get_bitmap_counts(d, k)[e] != count_bitmap_members_up_to(d, last) - before) {
                return false;
            }
        }
    }
    return true;
}

/*
 * Sets up, tears down and recycles a pool of bitmaps whose words and counts live in two shared
 * arrays, bitmap d owning the d-th block of each. The layout computed at allocation is what the
 * header's inline operations index by. Bitmaps are zeroed once at allocation and again on return,
 * so taking one needs no clearing.
 */
#include "index/counted_bitmap.h"

#include <cstdlib>

#include "common/fatal.h"
#include "common/graph.h"

std::int64_t bitmapPool = 0;
std::int64_t bitmapWords = 0;
std::uint64_t *bitmapBits = nullptr;
std::int32_t *bitmapCounts = nullptr;
std::int64_t bitmapCountStride = 0;
int bitmapCountLevels = 0;
std::int64_t bitmapCountLength[MAX_COUNT_LEVELS + 1] = {};
std::int64_t bitmapCountOffset[MAX_COUNT_LEVELS + 1] = {};
std::int32_t *freeBitmaps = nullptr;
std::int64_t freeBitmapCount = 0;
std::int64_t heldBitmaps = 0;

void allocate_counted_bitmaps(std::int64_t pool) {
    bitmapWords = (nbNodes + 63) / 64;
    bitmapCountLevels = 0;
    bitmapCountStride = 0;
    // With 100000 vertices there are 1563 words, so level 1 has 196 entries at offset 0, level 2
    // has 13 at offset 196, and the stride is 209.
    std::int64_t below = bitmapWords;
    do {
        bitmapCountLevels++;
        const std::int64_t fanout = bitmapCountLevels == 1 ? WORDS_PER_COUNT : COUNT_FANOUT;
        bitmapCountLength[bitmapCountLevels] = (below + fanout - 1) / fanout;
        bitmapCountOffset[bitmapCountLevels] = bitmapCountStride;
        bitmapCountStride += bitmapCountLength[bitmapCountLevels];
        below = bitmapCountLength[bitmapCountLevels];
    } while (below > COUNT_FANOUT);
    bitmapPool = pool;
    bitmapBits = checked_alloc<std::uint64_t>(bitmapPool * bitmapWords, "class bitmaps");
    bitmapCounts = checked_alloc<std::int32_t>(bitmapPool * bitmapCountStride, "class bitmaps");
    for (std::int64_t i = 0; i < bitmapPool * bitmapWords; i++) {
        bitmapBits[i] = 0;
    }
    for (std::int64_t i = 0; i < bitmapPool * bitmapCountStride; i++) {
        bitmapCounts[i] = 0;
    }
    freeBitmaps = checked_alloc<std::int32_t>(bitmapPool, "class bitmaps");
    freeBitmapCount = 0;
    // Pushed in descending order so that bitmap 0 is the first taken.
    for (std::int64_t d = bitmapPool - 1; d >= 0; d--) {
        freeBitmaps[freeBitmapCount++] = (std::int32_t)d;
    }
}

void free_counted_bitmaps() {
    free(bitmapBits);
    free(bitmapCounts);
    free(freeBitmaps);
    bitmapBits = nullptr;
    bitmapCounts = freeBitmaps = nullptr;
    bitmapPool = bitmapWords = bitmapCountStride = freeBitmapCount = 0;
    heldBitmaps = 0;
    bitmapCountLevels = 0;
}

void limit_bitmaps_in_use(std::int64_t most) {
    // With a pool of 256 and most 10, 246 are held back, so has_free_bitmap turns false after ten
    // are taken.
    heldBitmaps = most < bitmapPool ? bitmapPool - most : 0;
}

std::int64_t free_counted_bitmap(std::int32_t d, std::int32_t *out) {
    // only the words under a non-zero count of level 1 can hold members
    std::uint64_t *bits = get_bitmap_words(d);
    const std::int32_t *first_counts = get_bitmap_counts(d, 1);
    std::int64_t length = 0;
    for (std::int64_t e = 0; e < bitmapCountLength[1]; e++) {
        if (first_counts[e] == 0) {
            continue;
        }
        // The last entry may cover fewer than 8 words; the clamp keeps the walk out of the next
        // bitmap's block.
        const std::int64_t end =
            (e + 1) * WORDS_PER_COUNT < bitmapWords ? (e + 1) * WORDS_PER_COUNT : bitmapWords;
        for (std::int64_t w = e * WORDS_PER_COUNT; w < end; w++) {
            // Clearing the lowest set bit each time yields members in increasing order, which
            // make_sparse passes on to build_member_set.
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                out[length++] = (std::int32_t)(w * 64 + __builtin_ctzll(word));
            }
            bits[w] = 0;
        }
    }
    std::int32_t *counts = bitmapCounts + d * bitmapCountStride;
    // Every level is reset, since later inserts only increment these counts.
    for (std::int64_t i = 0; i < bitmapCountStride; i++) {
        counts[i] = 0;
    }
    freeBitmaps[freeBitmapCount++] = d;
    return length;
}

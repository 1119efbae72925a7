/*
 * Keeps the set of boundary vertices as a bitmap with summary levels above it, so that the next
 * marked vertex is found without scanning long empty stretches. Allocation fixes the levels from
 * nbNodes, build_boundary_bitmap must then fill them, and later changes go through
 * update_boundary_bitmap one vertex at a time. Marking and unmarking climb the levels only as far
 * as a word turns from empty to non-empty or back.
 */
#include "index/boundary_bitmap.h"

#include <cstdlib>

#include "common/fatal.h"
#include "common/graph.h"

namespace {

constexpr int MAX_LEVELS = 8; // 64^8 bits: more than any vertex count

// Level 0 has one bit per vertex; bit i of level k + 1 says whether word i of level k is
// non-zero. The top level is a single word.
std::uint64_t *boundaryWords = nullptr;
// Pointers into the single block boundaryWords, not allocations of their own.
std::uint64_t *levelWords[MAX_LEVELS] = {};
std::int64_t levelLength[MAX_LEVELS] = {}; // words per level
int levelCount = 0;

void mark_vertex(std::int64_t v) {
    for (int k = 0; k < levelCount; k++) {
        std::uint64_t &word = levelWords[k][v >> 6];
        const bool was_empty = word == 0;
        word |= 1ULL << (v & 63);
        // A word that already had a bit is already flagged in the level above. Vertex 130 sets bit
        // 2 of word 2, and only if that word was empty also bit 2 of word 0 one level up.
        if (!was_empty) {
            return;
        }
        v >>= 6;
    }
}

void unmark_vertex(std::int64_t v) {
    for (int k = 0; k < levelCount; k++) {
        std::uint64_t &word = levelWords[k][v >> 6];
        word &= ~(1ULL << (v & 63));
        // The word still has marked bits, so its flag above must stay.
        if (word != 0) {
            return;
        }
        v >>= 6;
    }
}

bool is_marked(std::int64_t v) {
    return (levelWords[0][v >> 6] >> (v & 63) & 1) != 0;
}

} // namespace

void allocate_boundary_bitmap() {
    std::int64_t total = 0;
    std::int64_t bits = nbNodes;
    levelCount = 0;
    // For 5000 vertices the levels take 79, 2 and 1 words, 82 in total. The loop stops at the
    // level that fits in one word.
    do {
        levelLength[levelCount] = (bits + 63) / 64;
        total += levelLength[levelCount];
        bits = levelLength[levelCount];
        levelCount++;
    } while (bits > 1);
    boundaryWords = checked_alloc<std::uint64_t>(total, "boundary");
    std::uint64_t *next = boundaryWords;
    for (int k = 0; k < levelCount; k++) {
        levelWords[k] = next;
        next += levelLength[k];
    }
}

void free_boundary_bitmap() {
    free(boundaryWords);
    boundaryWords = nullptr;
    for (int k = 0; k < MAX_LEVELS; k++) {
        levelWords[k] = nullptr;
        levelLength[k] = 0;
    }
    levelCount = 0;
}

void build_boundary_bitmap(const std::int32_t *set) {
    // mark_vertex stops at the first non-empty word, so a leftover bit would keep it from flagging
    // the levels above.
    for (int k = 0; k < levelCount; k++) {
        for (std::int64_t i = 0; i < levelLength[k]; i++) {
            levelWords[k][i] = 0;
        }
    }
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (is_boundary_vertex(set, v)) {
            mark_vertex(v);
        }
    }
}

// Touches only v's bit; another vertex whose status may have changed needs its own call.
void update_boundary_bitmap(const std::int32_t *set, std::int64_t v) {
    const bool now = is_boundary_vertex(set, v);
    if (now != is_marked(v)) {
        if (now) {
            mark_vertex(v);
        } else {
            unmark_vertex(v);
        }
    }
}

// Returns from itself when it is marked, and nbNodes when no marked vertex follows.
std::int64_t find_next_boundary_vertex(std::int64_t from) {
    if (from >= nbNodes) {
        return nbNodes;
    }
    // climb while the rest of the current word is empty, then descend to its lowest set bit
    std::int64_t i = from;
    int k = 0;
    for (;;) {
        const std::int64_t word_index = i >> 6;
        if (word_index >= levelLength[k]) {
            return nbNodes;
        }
        // Masks off the bits below i, which lie before the starting point.
        const std::uint64_t rest = levelWords[k][word_index] & (~0ULL << (i & 63));
        if (rest != 0) {
            i = (word_index << 6) + __builtin_ctzll(rest);
            break;
        }
        if (k + 1 == levelCount) {
            return nbNodes;
        }
        k++;
        // The current word is used up, so the search one level up starts at the word after it.
        // With only vertex 4000 of 5000 marked and from = 10, level 1 finds bit 62, and the
        // descent gives 62 * 64 + 32 = 4000.
        i = word_index + 1;
    }
    while (k > 0) {
        k--;
        // The bit found above guarantees a non-zero word here, which __builtin_ctzll requires.
        i = (i << 6) + __builtin_ctzll(levelWords[k][i]);
    }
    return i;
}

bool is_boundary_bitmap_consistent(const std::int32_t *set) {
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (is_marked(v) != is_boundary_vertex(set, v)) {
            return false;
        }
    }
    // Padding bits past the last vertex must be clear, or a search could return an index beyond
    // nbNodes.
    for (std::int64_t i = nbNodes; i < levelLength[0] * 64; i++) {
        if (is_marked(i)) {
            return false;
        }
    }
    for (int k = 1; k < levelCount; k++) {
        for (std::int64_t i = 0; i < levelLength[k] * 64; i++) {
            // Bits past the end of the level below have no word to describe and must be 0; the
            // length test comes first so that no word outside that level is read.
            const bool below = i < levelLength[k - 1] && levelWords[k - 1][i] != 0;
            if (((levelWords[k][i >> 6] >> (i & 63) & 1) != 0) != below) {
                return false;
            }
        }
    }
    return true;
}

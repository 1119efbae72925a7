#include "mollan/class_buckets.h"

#include <cstdlib>
#include <initializer_list>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "mollan/boundary_sorted.h"

namespace {

// ---- Class keys --------------------------------------------------------------------------

// A class is identified by its key (degree, neighbours in S, side) and, while it has members, by
// a slot. Slots are recycled, so at most classCapacity of them are in use, however many keys
// occur over a run.
std::uint64_t class_key(std::int32_t side, std::int64_t degree, std::int64_t to_s) {
    return ((std::uint64_t)degree << 33) | ((std::uint64_t)to_s << 1) | (std::uint64_t)side;
}
std::int32_t key_side(std::uint64_t key) {
    return (std::int32_t)(key & 1);
}
std::int64_t key_to_s(std::uint64_t key) {
    return (std::int64_t)((key >> 1) & 0xffffffffULL);
}
std::int64_t key_degree(std::uint64_t key) {
    return (std::int64_t)(key >> 33);
}

// ---- Small classes: treaps whose nodes are the vertices themselves -----------------------

// One node per vertex, in one array so that a visit touches one cache line. Priorities are a
// bijective mix of the vertex number: no two nodes tie, the shape of a tree depends only on its
// members, and no draw of the run's generator is spent on it.
struct TreeNode {
    std::int32_t left;
    std::int32_t right;
    std::int32_t size; // nodes in this subtree
    std::uint32_t priority;
};

std::int32_t nil = 0;             // the empty tree: node nbNodes, of size 0
TreeNode *tree = nullptr;         // nbNodes + 1 nodes
std::int32_t *treePath = nullptr; // scratch: a split's path, a build's right spine, a walk

std::uint32_t mix_priority(std::uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

void update_size(std::int32_t t) {
    tree[t].size = 1 + tree[tree[t].left].size + tree[tree[t].right].size;
}

void tree_insert(std::int32_t &root, std::int32_t v) {
    // down to where v outranks the subtree, every node passed gaining v
    std::int32_t *link = &root;
    while (*link != nil && tree[*link].priority > tree[v].priority) {
        tree[*link].size++;
        link = v < *link ? &tree[*link].left : &tree[*link].right;
    }
    // split that subtree around v into v's two children; the nodes of the split lose part of
    // their subtrees, deeper ones first, so their sizes are recounted in reverse order
    std::int32_t t = *link;
    std::int32_t *left = &tree[v].left;
    std::int32_t *right = &tree[v].right;
    std::int64_t depth = 0;
    while (t != nil) {
        treePath[depth++] = t;
        if (t < v) {
            *left = t;
            left = &tree[t].right;
            t = tree[t].right;
        } else {
            *right = t;
            right = &tree[t].left;
            t = tree[t].left;
        }
    }
    *left = nil;
    *right = nil;
    while (depth > 0) {
        update_size(treePath[--depth]);
    }
    update_size(v);
    *link = v;
}

// v must be in the tree.
void tree_erase(std::int32_t &root, std::int32_t v) {
    std::int32_t *link = &root;
    while (*link != v) {
        tree[*link].size--;
        link = v < *link ? &tree[*link].left : &tree[*link].right;
    }
    // merge v's subtrees into its place: each node taken gains the whole of the other tree
    std::int32_t a = tree[v].left;
    std::int32_t b = tree[v].right;
    while (a != nil && b != nil) {
        if (tree[a].priority > tree[b].priority) {
            *link = a;
            tree[a].size += tree[b].size;
            link = &tree[a].right;
            a = tree[a].right;
        } else {
            *link = b;
            tree[b].size += tree[a].size;
            link = &tree[b].left;
            b = tree[b].left;
        }
    }
    *link = a != nil ? a : b;
}

// The index-th smallest member (0 <= index < size).
std::int64_t tree_select(std::int32_t t, std::int64_t index) {
    for (;;) {
        const std::int64_t left_size = tree[tree[t].left].size;
        if (index < left_size) {
            t = tree[t].left;
        } else if (index == left_size) {
            return t;
        } else {
            index -= left_size + 1;
            t = tree[t].right;
        }
    }
}

// The number of members that are at most v.
std::int64_t tree_count_up_to(std::int32_t t, std::int64_t v) {
    std::int64_t count = 0;
    while (t != nil) {
        if (t <= v) {
            count += tree[tree[t].left].size + 1;
            t = tree[t].right;
        } else {
            t = tree[t].left;
        }
    }
    return count;
}

// A treap of the increasing vertices first[0 .. length) in linear time: the stack holds the
// right spine of the tree built so far, and a node's size is final when it leaves the stack,
// its subtrees being complete by then.
std::int32_t tree_build(const std::int32_t *first, std::int64_t length) {
    std::int32_t *spine = treePath;
    std::int64_t top = 0;
    for (std::int64_t i = 0; i < length; i++) {
        const std::int32_t v = first[i];
        std::int32_t last = nil;
        while (top > 0 && tree[spine[top - 1]].priority < tree[v].priority) {
            last = spine[--top];
            update_size(last);
        }
        tree[v].left = last;
        tree[v].right = nil;
        if (top > 0) {
            tree[spine[top - 1]].right = v;
        }
        spine[top++] = v;
    }
    const std::int32_t root = top > 0 ? spine[0] : nil;
    while (top > 0) {
        update_size(spine[--top]);
    }
    return root;
}

// ---- Large classes: counted bitmaps over all vertex numbers ------------------------------

// A bitmap of nbNodes bits with member counts above it: level 1 counts the members of each 512
// vertices (8 words), every further level each 16 entries of the one below, up to a top level of
// at most 16 entries. An update touches one word and one count per level; a selection or a rank
// reads at most 8 words and 16 entries per level, whatever the size of the class. A class
// becomes a bitmap when it reaches denseFrom members and a bitmap is free, and a tree again below
// sparseBelow, a quarter of that, so that each change of form, which costs O(nbNodes / 512 +
// members), is paid for by as many updates. The bitmaps come from a fixed pool of at most
// maxBitmaps (never more than the classes there can be) and are empty when not in use.
constexpr std::int64_t maxBitmaps = 256;
constexpr std::int64_t wordsPerCount = 8; // words under one entry of level 1
constexpr std::int64_t countFanout = 16;  // entries under one entry of the levels above
constexpr int maxCountLevels = 8;
std::int64_t denseFrom = 0;           // members from which a class is kept as a bitmap
std::int64_t sparseBelow = 0;         // members below which a bitmap class is kept as a tree again
std::int64_t densePool = 0;           // bitmaps in the pool
std::int64_t bitmapWords = 0;         // words per bitmap
std::uint64_t *bitmapBits = nullptr;  // densePool bitmaps of bitmapWords words
std::int32_t *bitmapCounts = nullptr; // densePool blocks of countStride counts
std::int64_t countStride = 0;
int countLevels = 0;                               // levels above the words, at least 1
std::int64_t countLength[maxCountLevels + 1] = {}; // entries of level k (1 .. countLevels)
std::int64_t countOffset[maxCountLevels + 1] = {}; // start of level k in a block
std::int32_t *freeBitmaps = nullptr;
std::int64_t freeBitmapCount = 0;
std::int64_t heldBitmaps = 0; // bitmaps of the pool that no class may take (tests only)

bool bitmap_free() {
    return freeBitmapCount > heldBitmaps;
}

// The entry of level k (1 .. countLevels) that counts vertex v.
std::int64_t count_entry(int k, std::int64_t v) {
    return v >> (9 + 4 * (k - 1));
}

// Set bits of a word (the baseline x86-64 instruction set has no population count).
int popcount(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return (int)((x * 0x0101010101010101ULL) >> 56);
}

std::uint64_t *bits_of(std::int32_t d) {
    return bitmapBits + d * bitmapWords;
}
std::int32_t *counts_of(std::int32_t d, int level) {
    return bitmapCounts + d * countStride + countOffset[level];
}

void bitmap_insert(std::int32_t d, std::int64_t v) {
    bits_of(d)[v >> 6] |= 1ULL << (v & 63);
    for (int k = 1; k <= countLevels; k++) {
        counts_of(d, k)[count_entry(k, v)]++;
    }
}

void bitmap_erase(std::int32_t d, std::int64_t v) {
    bits_of(d)[v >> 6] &= ~(1ULL << (v & 63));
    for (int k = 1; k <= countLevels; k++) {
        counts_of(d, k)[count_entry(k, v)]--;
    }
}

// The position of the index-th set bit of word (index < its population count).
std::int64_t select_in_word(std::uint64_t word, std::int64_t index) {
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

std::int64_t bitmap_select(std::int32_t d, std::int64_t index) {
    // from the top, the entry holding the index-th member, then the same within it below
    std::int64_t entry = 0;
    for (int k = countLevels; k >= 1; k--) {
        const std::int32_t *counts = counts_of(d, k);
        std::int64_t i = k == countLevels ? 0 : entry * countFanout;
        const std::int64_t end =
            k == countLevels || i + countFanout > countLength[k] ? countLength[k] : i + countFanout;
        while (i + 1 < end && index >= counts[i]) {
            index -= counts[i];
            i++;
        }
        entry = i;
    }
    const std::uint64_t *bits = bits_of(d);
    for (std::int64_t w = entry * wordsPerCount;; w++) {
        const std::int64_t in_word = popcount(bits[w]);
        if (index < in_word) {
            return w * 64 + select_in_word(bits[w], index);
        }
        index -= in_word;
    }
}

std::int64_t bitmap_count_up_to(std::int32_t d, std::int64_t v) {
    const std::uint64_t *bits = bits_of(d);
    const std::int64_t word = v >> 6;
    const std::uint64_t up_to = (v & 63) == 63 ? ~0ULL : (2ULL << (v & 63)) - 1;
    std::int64_t count = popcount(bits[word] & up_to);
    for (std::int64_t w = word - word % wordsPerCount; w < word; w++) {
        count += popcount(bits[w]);
    }
    for (int k = 1; k <= countLevels; k++) {
        const std::int32_t *counts = counts_of(d, k);
        const std::int64_t entry = count_entry(k, v);
        for (std::int64_t i = k == countLevels ? 0 : entry - entry % countFanout; i < entry; i++) {
            count += counts[i];
        }
    }
    return count;
}

// The index-th smallest member of the union of the disjoint bitmaps d[0 .. k): the selection
// of bitmap_select on the sums of their counts and the union of their words.
std::int64_t bitmap_union_select(const std::int32_t *d, std::int64_t k, std::int64_t index) {
    std::int64_t entry = 0;
    for (int level = countLevels; level >= 1; level--) {
        std::int64_t i = level == countLevels ? 0 : entry * countFanout;
        const std::int64_t end = level == countLevels || i + countFanout > countLength[level]
                                     ? countLength[level]
                                     : i + countFanout;
        for (; i + 1 < end; i++) {
            std::int64_t in_entry = 0;
            for (std::int64_t j = 0; j < k; j++) {
                in_entry += counts_of(d[j], level)[i];
            }
            if (index < in_entry) {
                break;
            }
            index -= in_entry;
        }
        entry = i;
    }
    for (std::int64_t w = entry * wordsPerCount;; w++) {
        std::uint64_t word = 0;
        for (std::int64_t j = 0; j < k; j++) {
            word |= bits_of(d[j])[w];
        }
        const std::int64_t in_word = popcount(word);
        if (index < in_word) {
            return w * 64 + select_in_word(word, index);
        }
        index -= in_word;
    }
}

// Writes the members in increasing order to out, empties the bitmap and returns it to the pool.
std::int64_t bitmap_take_members(std::int32_t d, std::int32_t *out) {
    // only the words under a non-zero count of level 1 can hold members
    std::uint64_t *bits = bits_of(d);
    const std::int32_t *first_counts = counts_of(d, 1);
    std::int64_t length = 0;
    for (std::int64_t e = 0; e < countLength[1]; e++) {
        if (first_counts[e] == 0) {
            continue;
        }
        const std::int64_t end =
            (e + 1) * wordsPerCount < bitmapWords ? (e + 1) * wordsPerCount : bitmapWords;
        for (std::int64_t w = e * wordsPerCount; w < end; w++) {
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                out[length++] = (std::int32_t)(w * 64 + __builtin_ctzll(word));
            }
            bits[w] = 0;
        }
    }
    std::int32_t *counts = bitmapCounts + d * countStride;
    for (std::int64_t i = 0; i < countStride; i++) {
        counts[i] = 0;
    }
    freeBitmaps[freeBitmapCount++] = d;
    return length;
}

// Sizes the bitmaps for a graph with at most classes non-empty classes at once.
void plan_bitmaps(std::int64_t classes) {
    bitmapWords = (nbNodes + 63) / 64;
    countLevels = 0;
    countStride = 0;
    std::int64_t below = bitmapWords;
    do {
        countLevels++;
        const std::int64_t fanout = countLevels == 1 ? wordsPerCount : countFanout;
        countLength[countLevels] = (below + fanout - 1) / fanout;
        countOffset[countLevels] = countStride;
        countStride += countLength[countLevels];
        below = countLength[countLevels];
    } while (below > countFanout);
    denseFrom = nbNodes / 512 > 64 ? nbNodes / 512 : 64;
    sparseBelow = denseFrom / 4;
    densePool = classes < maxBitmaps ? classes : maxBitmaps;
}

// ---- Slots and their lookup --------------------------------------------------------------

std::int32_t *buildSlot = nullptr; // scratch of a build: the slot of each kept vertex, or -1

std::int64_t classCapacity = 0; // most classes that can be non-empty at once
std::uint64_t *slotKey = nullptr;
std::int32_t *slotRoot = nullptr;      // the members as a tree, while slotBitmap is -1
std::int32_t *slotBitmap = nullptr;    // the members as a bitmap, or -1
std::int32_t *slotCount = nullptr;     // members
std::int32_t *slotActivePos = nullptr; // position in activeSlots
// Per slot, the slots last seen for the classes one neighbour in S fewer, one more, and of the
// other side: a move changes a vertex's class in one of these three ways, so that most moves
// find the new class without a lookup. A link is only a guess, checked against the key.
std::int32_t *slotNear = nullptr;    // 3 per slot
std::int32_t *activeSlots = nullptr; // the slots of the non-empty classes, in no order
std::int64_t activeCount = 0;
std::int32_t *freeSlots = nullptr; // released slots, reused before fresh ones
std::int64_t freeCount = 0;
std::int64_t freshSlot = 0; // slots from here on are unused since the last build

// Key -> slot, open addressing with linear probing, at most half full.
std::uint64_t *hashKeys = nullptr;
std::int32_t *hashSlots = nullptr; // -1: empty
std::uint64_t hashMask = 0;

// The classes tied for the best value in the latest improving_add_pass.
std::int32_t *tiedSlots = nullptr;
std::int32_t *tiedBitmaps = nullptr; // scratch: their bitmaps, when all are bitmaps
std::int64_t tiedCount = 0;

// Groups of classes with the same side and degree: the would-be volumes of a move are the same
// for the whole group and the would-be cut grows by 2 with each neighbour in S (side S) or
// shrinks by 2 (side VS), so within a group only the class with the fewest (side S) or the
// most (side VS) neighbours in S can hold the best value, and no two classes of a group can
// tie: their values differ by at least 2 * 10^10 / (the smaller would-be volume), more than 1
// as long as the total volume is at most 10^10 (groupsDecide; otherwise every class is
// evaluated). A pass therefore evaluates one class per group.
std::int32_t *degreeGroup = nullptr;   // per degree: its index among the degrees present, or -1
std::int64_t groupCount = 0;           // two per degree present
std::uint64_t *groupStamp = nullptr;   // the pass that last met the group
std::int32_t *groupBest = nullptr;     // the group's candidate slot in that pass
std::int32_t *touchedGroups = nullptr; // the groups met in the current pass
std::uint64_t passStamp = 0;
bool groupsDecide = false;

// Scratch of a build or a change of form: vertices in increasing order, by slot, and the end
// of each slot's run.
std::int32_t *sortedVertices = nullptr;
std::int32_t *slotEnd = nullptr;

std::uint64_t home_of(std::uint64_t key) {
    key ^= key >> 30;
    key *= 0xbf58476d1ce4e5b9ULL;
    key ^= key >> 27;
    key *= 0x94d049bb133111ebULL;
    key ^= key >> 31;
    return key & hashMask;
}

std::int32_t find_slot(std::uint64_t key) {
    for (std::uint64_t i = home_of(key);; i = (i + 1) & hashMask) {
        if (hashSlots[i] < 0 || hashKeys[i] == key) {
            return hashSlots[i];
        }
    }
}

// Removes key (present) from the table, moving later entries of its probe run back so that no
// lookup meets a hole before its entry.
void forget_key(std::uint64_t key) {
    std::uint64_t hole = home_of(key);
    while (hashSlots[hole] < 0 || hashKeys[hole] != key) {
        hole = (hole + 1) & hashMask;
    }
    for (std::uint64_t j = (hole + 1) & hashMask; hashSlots[j] >= 0; j = (j + 1) & hashMask) {
        const std::uint64_t home = home_of(hashKeys[j]);
        // the entry at j stays when its home lies cyclically in (hole, j]
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!stays) {
            hashKeys[hole] = hashKeys[j];
            hashSlots[hole] = hashSlots[j];
            hole = j;
        }
    }
    hashSlots[hole] = -1;
}

// The slot of key, opened empty (as a tree) when the class has no members yet.
std::int32_t slot_of(std::uint64_t key) {
    std::uint64_t i = home_of(key);
    while (hashSlots[i] >= 0) {
        if (hashKeys[i] == key) {
            return hashSlots[i];
        }
        i = (i + 1) & hashMask;
    }
    const std::int32_t s = freeCount > 0 ? freeSlots[--freeCount] : (std::int32_t)freshSlot++;
    hashKeys[i] = key;
    hashSlots[i] = s;
    slotKey[s] = key;
    slotRoot[s] = nil;
    slotBitmap[s] = -1;
    slotNear[3 * s] = slotNear[3 * s + 1] = slotNear[3 * s + 2] = -1;
    slotCount[s] = 0;
    slotActivePos[s] = (std::int32_t)activeCount;
    activeSlots[activeCount++] = s;
    return s;
}

// s has no members left (a tree: nothing to clear; a bitmap is empty again).
void release_slot(std::int32_t s) {
    if (slotBitmap[s] >= 0) {
        bitmap_take_members(slotBitmap[s], sortedVertices);
        slotBitmap[s] = -1;
    }
    forget_key(slotKey[s]);
    const std::int32_t moved = activeSlots[--activeCount];
    activeSlots[slotActivePos[s]] = moved;
    slotActivePos[moved] = slotActivePos[s];
    freeSlots[freeCount++] = s;
}

// A tree class grown to denseFrom members becomes a bitmap (one is free).
void make_dense(std::int32_t s) {
    const std::int32_t d = freeBitmaps[--freeBitmapCount];
    std::int64_t top = 0;
    if (slotRoot[s] != nil) {
        treePath[top++] = slotRoot[s];
    }
    while (top > 0) {
        const std::int32_t t = treePath[--top];
        bitmap_insert(d, t);
        for (std::int32_t child : {tree[t].left, tree[t].right}) {
            if (child != nil) {
                treePath[top++] = child;
            }
        }
    }
    slotRoot[s] = nil;
    slotBitmap[s] = d;
}

// A bitmap class shrunk below sparseBelow members becomes a tree.
void make_sparse(std::int32_t s) {
    const std::int64_t length = bitmap_take_members(slotBitmap[s], sortedVertices);
    slotBitmap[s] = -1;
    slotRoot[s] = tree_build(sortedVertices, length);
}

std::int64_t class_select(std::int32_t s, std::int64_t index) {
    return slotBitmap[s] >= 0 ? bitmap_select(slotBitmap[s], index)
                              : tree_select(slotRoot[s], index);
}

std::int64_t class_count_up_to(std::int32_t s, std::int64_t v) {
    return slotBitmap[s] >= 0 ? bitmap_count_up_to(slotBitmap[s], v)
                              : tree_count_up_to(slotRoot[s], v);
}

// The key of v's class. Its degree is the sum of its two neighbour counts, which a move has just
// read: no read of adjacLength.
std::uint64_t key_of_vertex(const std::int32_t *set, std::int64_t v) {
    return class_key(set[v] == 0 ? 0 : 1, degvtoS[v] + degvtoVS[v], degvtoS[v]);
}

// Numbers the degrees present (degreeGroup, groupCount) and returns the number of possible
// classes, counted up to limit: two sides times d + 1 neighbour counts for every degree d.
std::int64_t plan_classes(std::int64_t limit) {
    std::int64_t max_degree = 0;
    std::int64_t volume = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        max_degree = adjacLength[v] > max_degree ? adjacLength[v] : max_degree;
        volume += adjacLength[v];
    }
    groupsDecide = volume <= MAX_INT;
    degreeGroup = checked_alloc<std::int32_t>(max_degree + 1, "class slots");
    for (std::int64_t d = 0; d <= max_degree; d++) {
        degreeGroup[d] = -1;
    }
    std::int64_t degrees = 0;
    std::int64_t classes = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (degreeGroup[adjacLength[v]] < 0) {
            degreeGroup[adjacLength[v]] = (std::int32_t)degrees++;
            classes = classes < limit ? classes + 2 * (adjacLength[v] + 1) : limit;
        }
    }
    groupCount = 2 * degrees;
    return classes < limit ? classes : limit;
}

} // namespace

void allocate_class_buckets() {
    nil = (std::int32_t)nbNodes;
    tree = checked_alloc<TreeNode>(nbNodes + 1, "class trees");
    for (std::int64_t v = 0; v < nbNodes; v++) {
        tree[v].priority = mix_priority((std::uint32_t)v);
    }
    tree[nil] = {nil, nil, 0, 0};
    treePath = checked_alloc<std::int32_t>(nbNodes + 1, "class trees");
    buildSlot = checked_alloc<std::int32_t>(nbNodes, "class trees");
    sortedVertices = checked_alloc<std::int32_t>(nbNodes, "class trees");

    classCapacity = plan_classes(nbNodes);
    groupStamp = checked_alloc<std::uint64_t>(groupCount, "class slots");
    groupBest = checked_alloc<std::int32_t>(groupCount, "class slots");
    touchedGroups = checked_alloc<std::int32_t>(groupCount, "class slots");
    for (std::int64_t g = 0; g < groupCount; g++) {
        groupStamp[g] = 0;
    }
    passStamp = 0;
    plan_bitmaps(classCapacity);
    bitmapBits = checked_alloc<std::uint64_t>(densePool * bitmapWords, "class bitmaps");
    bitmapCounts = checked_alloc<std::int32_t>(densePool * countStride, "class bitmaps");
    for (std::int64_t i = 0; i < densePool * bitmapWords; i++) {
        bitmapBits[i] = 0;
    }
    for (std::int64_t i = 0; i < densePool * countStride; i++) {
        bitmapCounts[i] = 0;
    }
    freeBitmaps = checked_alloc<std::int32_t>(densePool, "class bitmaps");
    freeBitmapCount = 0;
    for (std::int64_t d = densePool - 1; d >= 0; d--) {
        freeBitmaps[freeBitmapCount++] = (std::int32_t)d;
    }

    slotKey = checked_alloc<std::uint64_t>(classCapacity, "class slots");
    slotRoot = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotBitmap = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotCount = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotActivePos = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotNear = checked_alloc<std::int32_t>(3 * classCapacity, "class slots");
    activeSlots = checked_alloc<std::int32_t>(classCapacity, "class slots");
    freeSlots = checked_alloc<std::int32_t>(classCapacity, "class slots");
    tiedSlots = checked_alloc<std::int32_t>(classCapacity, "class slots");
    tiedBitmaps = checked_alloc<std::int32_t>(densePool, "class bitmaps");
    slotEnd = checked_alloc<std::int32_t>(classCapacity, "class slots");
    std::uint64_t table = 2;
    while (table < 2 * (std::uint64_t)classCapacity) {
        table *= 2;
    }
    hashMask = table - 1;
    hashKeys = checked_alloc<std::uint64_t>((std::int64_t)table, "class slots");
    hashSlots = checked_alloc<std::int32_t>((std::int64_t)table, "class slots");
    activeCount = freeCount = freshSlot = tiedCount = 0;
}

void free_class_buckets() {
    free(tree);
    free(treePath);
    free(buildSlot);
    free(sortedVertices);
    free(bitmapBits);
    free(bitmapCounts);
    free(freeBitmaps);
    free(slotKey);
    free(slotRoot);
    free(slotBitmap);
    free(slotCount);
    free(slotActivePos);
    free(slotNear);
    free(activeSlots);
    free(freeSlots);
    free(tiedSlots);
    free(tiedBitmaps);
    free(slotEnd);
    free(hashKeys);
    free(hashSlots);
    free(degreeGroup);
    free(groupStamp);
    free(groupBest);
    free(touchedGroups);
    degreeGroup = groupBest = touchedGroups = nullptr;
    groupStamp = nullptr;
    groupCount = 0;
    passStamp = 0;
    groupsDecide = false;
    tree = nullptr;
    treePath = buildSlot = sortedVertices = bitmapCounts = freeBitmaps = nullptr;
    slotRoot = slotBitmap = slotCount = slotActivePos = slotNear = activeSlots = freeSlots =
        nullptr;
    tiedSlots = tiedBitmaps = slotEnd = hashSlots = nullptr;
    bitmapBits = slotKey = hashKeys = nullptr;
    classCapacity = activeCount = freeCount = freshSlot = tiedCount = 0;
    denseFrom = sparseBelow = densePool = bitmapWords = countStride = freeBitmapCount = 0;
    heldBitmaps = 0;
    countLevels = 0;
    hashMask = 0;
    nil = 0;
}

void build_class_buckets(const std::int32_t *set) {
    // the bitmaps of the classes of the previous state go back to the pool, empty
    for (std::int64_t i = 0; i < activeCount; i++) {
        const std::int32_t s = activeSlots[i];
        if (slotBitmap[s] >= 0) {
            bitmap_take_members(slotBitmap[s], sortedVertices);
        }
    }
    for (std::uint64_t i = 0; i <= hashMask; i++) {
        hashSlots[i] = -1;
    }
    activeCount = freeCount = freshSlot = tiedCount = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (!is_boundary_vertex(set, v)) {
            buildSlot[v] = -1;
            continue;
        }
        const std::int32_t s = slot_of(key_of_vertex(set, v));
        buildSlot[v] = s;
        slotCount[s]++;
    }
    // counting sort by slot, stable: each slot's run lists its members in increasing order
    std::int64_t position = 0;
    for (std::int64_t s = 0; s < freshSlot; s++) {
        slotEnd[s] = (std::int32_t)position;
        position += slotCount[s];
    }
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (buildSlot[v] >= 0) {
            sortedVertices[slotEnd[buildSlot[v]]++] = (std::int32_t)v;
        }
    }
    for (std::int32_t s = 0; s < freshSlot; s++) {
        const std::int32_t *first = sortedVertices + slotEnd[s] - slotCount[s];
        if (slotCount[s] >= denseFrom && bitmap_free()) {
            const std::int32_t d = freeBitmaps[--freeBitmapCount];
            for (std::int64_t i = 0; i < slotCount[s]; i++) {
                bitmap_insert(d, first[i]);
            }
            slotBitmap[s] = d;
        } else {
            slotRoot[s] = tree_build(first, slotCount[s]);
        }
    }
}

namespace {

// Moves v from the slot from (-1: v was not kept) to the bucket of its current class, or out of
// the buckets when it is no longer a boundary vertex.
void reclassify_vertex(const std::int32_t *set, std::int64_t v, std::int32_t from) {
    const bool kept = is_boundary_vertex(set, v);
    const std::uint64_t key = kept ? key_of_vertex(set, v) : 0;
    if (from >= 0 ? kept && slotKey[from] == key : !kept) {
        return;
    }
    const std::int32_t node = (std::int32_t)v;
    std::int32_t *near = nullptr;
    if (from >= 0) {
        const std::uint64_t was = slotKey[from];
        const int way = key + 2 == was ? 0 : key == was + 2 ? 1 : key == (was ^ 1) ? 2 : -1;
        near = kept && way >= 0 ? &slotNear[3 * from + way] : nullptr;
        const std::int64_t left = --slotCount[from];
        if (slotBitmap[from] >= 0) {
            bitmap_erase(slotBitmap[from], node);
            if (left > 0 && left < sparseBelow) {
                make_sparse(from);
            }
        } else {
            tree_erase(slotRoot[from], node);
        }
        if (left == 0) {
            release_slot(from);
        }
    }
    if (!kept) {
        return;
    }
    // a slot with no members is free (or reused for another key): the guess is checked
    const std::int32_t guess = near != nullptr ? *near : -1;
    const std::int32_t to =
        guess >= 0 && slotCount[guess] > 0 && slotKey[guess] == key ? guess : slot_of(key);
    if (near != nullptr) {
        *near = to;
    }
    if (slotBitmap[to] >= 0) {
        bitmap_insert(slotBitmap[to], node);
    } else {
        tree_insert(slotRoot[to], node);
    }
    if (++slotCount[to] >= denseFrom && slotBitmap[to] < 0 && bitmap_free()) {
        make_dense(to);
    }
}

// The slot of the class that a vertex of the given side and neighbour counts belongs to, or -1
// when such a vertex is not kept (no neighbour on the other side).
std::int32_t slot_of_counts(std::int32_t side, std::int64_t to_s, std::int64_t to_vs) {
    if (side == 0 ? to_vs == 0 : to_s == 0) {
        return -1;
    }
    return find_slot(class_key(side, to_s + to_vs, to_s));
}

} // namespace

void reclassify_around(const std::int32_t *set, std::int64_t v) {
    // The classes before the move follow from the move itself: v's side flipped, and each
    // neighbour has one neighbour more on v's new side. So the slots are looked up by key in the
    // small class table instead of being kept per vertex, one scattered read less per vertex.
    const bool joined_s = set[v] == 0;
    const std::int32_t from_v = slot_of_counts(joined_s ? 1 : 0, degvtoS[v], degvtoVS[v]);
    reclassify_vertex(set, v, from_v);
    const std::int64_t *neighbours = adjacTable[v];
    const std::int64_t shift = joined_s ? 1 : -1;
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        const std::int64_t u = neighbours[j];
        const std::int32_t from_u =
            slot_of_counts(set[u] == 0 ? 0 : 1, degvtoS[u] - shift, degvtoVS[u] + shift);
        reclassify_vertex(set, u, from_u);
    }
}

namespace {

// Offers class s to the pass's tie list by the rule of the plain scan, a class of value x
// standing for all its members, which the scan would meet in increasing order among the others.
void offer_class(std::int32_t s, std::int64_t &best, std::int64_t &ties) {
    const std::uint64_t key = slotKey[s];
    const std::int64_t degree = key_degree(key);
    const std::int64_t to_s = key_to_s(key);
    std::int64_t value;
    if (key_side(key) == 1) {
        if (!(sizeVS > 1 && volumeVS - degree > 0)) {
            return;
        }
        value = objective_value(cG - to_s + (degree - to_s), volumeS + degree, volumeVS - degree);
    } else {
        if (!(sizeS > 1 && volumeS - degree > 0)) {
            return;
        }
        value = objective_value(cG + to_s - (degree - to_s), volumeS - degree, volumeVS + degree);
    }
    if (value < best) {
        best = value;
        ties = slotCount[s];
        tiedSlots[0] = s;
        tiedCount = 1;
    } else if (value == best) {
        ties += slotCount[s];
        tiedSlots[tiedCount++] = s;
    }
}

} // namespace

AddPass improving_add_pass(std::int64_t sol) {
    std::int64_t best = MAX_INT;
    std::int64_t ties = 0;
    tiedCount = 0;
    if (!groupsDecide) {
        for (std::int64_t i = 0; i < activeCount; i++) {
            offer_class(activeSlots[i], best, ties);
        }
    } else {
        // each group's candidate class, then one evaluation per group
        passStamp++;
        std::int64_t touched = 0;
        for (std::int64_t i = 0; i < activeCount; i++) {
            const std::int32_t s = activeSlots[i];
            const std::uint64_t key = slotKey[s];
            const std::int32_t side = key_side(key);
            const std::int64_t g = 2 * (std::int64_t)degreeGroup[key_degree(key)] + side;
            if (groupStamp[g] != passStamp) {
                groupStamp[g] = passStamp;
                groupBest[g] = s;
                touchedGroups[touched++] = (std::int32_t)g;
            } else {
                const std::int64_t held = key_to_s(slotKey[groupBest[g]]);
                if (side == 0 ? key_to_s(key) < held : key_to_s(key) > held) {
                    groupBest[g] = s;
                }
            }
        }
        for (std::int64_t i = 0; i < touched; i++) {
            offer_class(groupBest[touchedGroups[i]], best, ties);
        }
    }
    // The vertices left out could only tie or lose against sol: below sol, the best and its
    // ties are those of the scan; otherwise the scan applies nothing.
    if (tiedCount == 0 || best >= sol) {
        return {best, 0};
    }
    return {best, (std::int32_t)(ties < tieCapacity ? ties : tieCapacity)};
}

std::int64_t tied_vertex(std::int32_t index) {
    if (tiedCount == 1) {
        return class_select(tiedSlots[0], index);
    }
    bool all_bitmaps = true;
    for (std::int64_t i = 0; i < tiedCount; i++) {
        all_bitmaps = all_bitmaps && slotBitmap[tiedSlots[i]] >= 0;
    }
    if (all_bitmaps) {
        for (std::int64_t i = 0; i < tiedCount; i++) {
            tiedBitmaps[i] = slotBitmap[tiedSlots[i]];
        }
        return bitmap_union_select(tiedBitmaps, tiedCount, index);
    }
    // the smallest vertex v with more than index tied vertices up to v; the index-th member of
    // any one tied class is such a vertex, which bounds the search
    std::int64_t low = 0;
    std::int64_t high = nbNodes - 1;
    for (std::int64_t i = 0; i < tiedCount; i++) {
        if (slotCount[tiedSlots[i]] > index) {
            const std::int64_t bound = class_select(tiedSlots[i], index);
            high = bound < high ? bound : high;
        }
    }
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        std::int64_t up_to = 0;
        for (std::int64_t i = 0; i < tiedCount && up_to <= index; i++) {
            up_to += class_count_up_to(tiedSlots[i], middle);
        }
        if (up_to > index) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

std::int64_t class_count() {
    return activeCount;
}

std::int64_t bitmap_class_count() {
    return densePool - freeBitmapCount;
}

std::int64_t tied_class_count() {
    return tiedCount;
}

void limit_class_bitmaps(std::int64_t most) {
    heldBitmaps = most < densePool ? densePool - most : 0;
}

namespace {

// Whether v is a boundary vertex of the class of slot s.
bool member_of(const std::int32_t *set, std::int64_t v, std::int32_t s) {
    return is_boundary_vertex(set, v) && key_of_vertex(set, v) == slotKey[s];
}

// Checks the treap below t: keys in (low, high), heap order, sizes, every member's class.
bool tree_ok(const std::int32_t *set,
             std::int32_t t,
             std::int64_t low,
             std::int64_t high,
             std::int32_t s,
             std::int64_t &members) {
    if (t == nil) {
        return true;
    }
    if (t < 0 || t >= nil || t <= low || t >= high || !member_of(set, t, s)) {
        return false;
    }
    for (std::int32_t child : {tree[t].left, tree[t].right}) {
        if (child != nil && tree[child].priority > tree[t].priority) {
            return false;
        }
    }
    std::int64_t below = 0;
    std::int64_t above = 0;
    if (!tree_ok(set, tree[t].left, low, t, s, below) ||
        !tree_ok(set, tree[t].right, t, high, s, above)) {
        return false;
    }
    members += below + above + 1;
    return tree[t].size == below + above + 1;
}

// Checks a bitmap against its counts and its members' class; counts its members.
bool bitmap_ok(const std::int32_t *set, std::int32_t d, std::int32_t s, std::int64_t &members) {
    const std::uint64_t *bits = bits_of(d);
    for (std::int64_t v = 0; v < bitmapWords * 64; v++) {
        if ((bits[v >> 6] >> (v & 63) & 1) != 0) {
            if (v >= nbNodes || !member_of(set, v, s)) {
                return false;
            }
            members++;
        }
    }
    for (int k = 1; k <= countLevels; k++) {
        const std::int64_t span = 1LL << (9 + 4 * (k - 1));
        for (std::int64_t e = 0; e < countLength[k]; e++) {
            const std::int64_t last =
                (e + 1) * span - 1 < nbNodes - 1 ? (e + 1) * span - 1 : nbNodes - 1;
            const std::int64_t before = e * span > 0 ? bitmap_count_up_to(d, e * span - 1) : 0;
            if (counts_of(d, k)[e] != bitmap_count_up_to(d, last) - before) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

bool class_buckets_consistent(const std::int32_t *set) {
    std::int64_t members = 0;
    std::int64_t bitmaps_in_use = 0;
    for (std::int64_t i = 0; i < activeCount; i++) {
        const std::int32_t s = activeSlots[i];
        std::int64_t in_class = 0;
        if (slotActivePos[s] != i || slotCount[s] <= 0 || find_slot(slotKey[s]) != s) {
            return false;
        }
        if (slotBitmap[s] >= 0) {
            bitmaps_in_use++;
            if (slotRoot[s] != nil || !bitmap_ok(set, slotBitmap[s], s, in_class) ||
                slotCount[s] < sparseBelow) {
                return false;
            }
        } else if (!tree_ok(set, slotRoot[s], -1, nbNodes, s, in_class)) {
            return false;
        }
        if (in_class != slotCount[s]) {
            return false;
        }
        members += in_class;
    }
    // every member is a boundary vertex of its class, once: all are kept when the counts agree
    std::int64_t kept = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        kept += is_boundary_vertex(set, v) ? 1 : 0;
    }
    return members == kept && bitmaps_in_use + freeBitmapCount == densePool;
}

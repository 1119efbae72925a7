#include "index/class_index.h"

#include <cstdlib>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "index/boundary_bitmap.h"
#include "index/counted_bitmap.h"
#include "index/ordered_member_set.h"
#include "index/slot_hash.h"

namespace {

// ---- Class keys --------------------------------------------------------------------------

// A class is identified by its key (degree, neighbours in S, side) and, while it has members, by
// a slot. Slots are recycled, so at most classCapacity of them are in use, however many keys
// occur over a run.
std::uint64_t encode_class_key(std::int32_t side, std::int64_t degree, std::int64_t to_s) {
    return ((std::uint64_t)degree << 33) | ((std::uint64_t)to_s << 1) | (std::uint64_t)side;
}
std::int32_t decode_side(std::uint64_t key) {
    return (std::int32_t)(key & 1);
}
std::int64_t decode_to_s(std::uint64_t key) {
    return (std::int64_t)((key >> 1) & 0xffffffffULL);
}
std::int64_t decode_degree(std::uint64_t key) {
    return (std::int64_t)(key >> 33);
}

// ---- Forms of a class --------------------------------------------------------------------

// A class becomes a counted bitmap when it reaches denseFrom members (a 512th of the vertices,
// at least 64) and a bitmap is free, and a tree again below sparseBelow, a quarter of that, so
// that each change of form, which costs O(nbNodes / 512 + members), is paid for by as many
// updates. The pool holds at most MAX_BITMAPS bitmaps, never more than the classes there can be.
constexpr std::int64_t MAX_BITMAPS = 256;
std::int64_t denseFrom = 0;   // members from which a class is kept as a bitmap
std::int64_t sparseBelow = 0; // members below which a bitmap class is kept as a tree again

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

// The classes tied for the best value in the latest evaluate_add_pass.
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

// The slot of key, opened empty (as a tree) when the class has no members yet.
std::int32_t find_or_open_slot(std::uint64_t key) {
    const std::uint64_t entry = find_key_entry(key);
    if (slotHashSlots[entry] >= 0) {
        return slotHashSlots[entry];
    }
    const std::int32_t s = freeCount > 0 ? freeSlots[--freeCount] : (std::int32_t)freshSlot++;
    fill_key_entry(entry, key, s);
    slotKey[s] = key;
    slotRoot[s] = emptySet;
    slotBitmap[s] = -1;
    slotNear[3 * s] = slotNear[3 * s + 1] = slotNear[3 * s + 2] = -1;
    slotCount[s] = 0;
    slotActivePos[s] = (std::int32_t)activeCount;
    activeSlots[activeCount++] = s;
    return s;
}

// s has no members left (a tree: nothing to clear; a bitmap is empty again).
void free_slot(std::int32_t s) {
    if (slotBitmap[s] >= 0) {
        free_counted_bitmap(slotBitmap[s], sortedVertices);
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
    const std::int32_t d = take_counted_bitmap();
    visit_set_members(slotRoot[s], [d](std::int32_t t) { insert_bitmap_member(d, t); });
    slotRoot[s] = emptySet;
    slotBitmap[s] = d;
}

// A bitmap class shrunk below sparseBelow members becomes a tree.
void make_sparse(std::int32_t s) {
    const std::int64_t length = free_counted_bitmap(slotBitmap[s], sortedVertices);
    slotBitmap[s] = -1;
    slotRoot[s] = build_member_set(sortedVertices, length);
}

std::int64_t select_class_member(std::int32_t s, std::int64_t index) {
    return slotBitmap[s] >= 0 ? select_bitmap_member(slotBitmap[s], index)
                              : select_set_member(slotRoot[s], index);
}

std::int64_t count_class_members_up_to(std::int32_t s, std::int64_t v) {
    return slotBitmap[s] >= 0 ? count_bitmap_members_up_to(slotBitmap[s], v)
                              : count_set_members_up_to(slotRoot[s], v);
}

// The key of v's class. Its degree is the sum of its two neighbour counts, which a move has just
// read: no read of adjacLength.
std::uint64_t encode_vertex_key(const std::int32_t *set, std::int64_t v) {
    return encode_class_key(set[v] == 0 ? 0 : 1, degvtoS[v] + degvtoVS[v], degvtoS[v]);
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

void allocate_class_index() {
    allocate_member_sets();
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
    denseFrom = nbNodes / 512 > 64 ? nbNodes / 512 : 64;
    sparseBelow = denseFrom / 4;
    allocate_counted_bitmaps(classCapacity < MAX_BITMAPS ? classCapacity : MAX_BITMAPS);

    slotKey = checked_alloc<std::uint64_t>(classCapacity, "class slots");
    slotRoot = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotBitmap = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotCount = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotActivePos = checked_alloc<std::int32_t>(classCapacity, "class slots");
    slotNear = checked_alloc<std::int32_t>(3 * classCapacity, "class slots");
    activeSlots = checked_alloc<std::int32_t>(classCapacity, "class slots");
    freeSlots = checked_alloc<std::int32_t>(classCapacity, "class slots");
    tiedSlots = checked_alloc<std::int32_t>(classCapacity, "class slots");
    tiedBitmaps = checked_alloc<std::int32_t>(bitmapPool, "class bitmaps");
    slotEnd = checked_alloc<std::int32_t>(classCapacity, "class slots");
    allocate_slot_hash(classCapacity);
    activeCount = freeCount = freshSlot = tiedCount = 0;
}

void free_class_index() {
    free_member_sets();
    free(buildSlot);
    free(sortedVertices);
    free_counted_bitmaps();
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
    free_slot_hash();
    free(degreeGroup);
    free(groupStamp);
    free(groupBest);
    free(touchedGroups);
    degreeGroup = groupBest = touchedGroups = nullptr;
    groupStamp = nullptr;
    groupCount = 0;
    passStamp = 0;
    groupsDecide = false;
    buildSlot = sortedVertices = nullptr;
    slotRoot = slotBitmap = slotCount = slotActivePos = slotNear = activeSlots = freeSlots =
        nullptr;
    tiedSlots = tiedBitmaps = slotEnd = nullptr;
    slotKey = nullptr;
    classCapacity = activeCount = freeCount = freshSlot = tiedCount = 0;
    denseFrom = sparseBelow = 0;
}

void build_class_index(const std::int32_t *set) {
    // the bitmaps of the classes of the previous state go back to the pool, empty
    for (std::int64_t i = 0; i < activeCount; i++) {
        const std::int32_t s = activeSlots[i];
        if (slotBitmap[s] >= 0) {
            free_counted_bitmap(slotBitmap[s], sortedVertices);
        }
    }
    clear_slot_hash();
    activeCount = freeCount = freshSlot = tiedCount = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        if (!is_boundary_vertex(set, v)) {
            buildSlot[v] = -1;
            continue;
        }
        const std::int32_t s = find_or_open_slot(encode_vertex_key(set, v));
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
        if (slotCount[s] >= denseFrom && has_free_bitmap()) {
            const std::int32_t d = take_counted_bitmap();
            for (std::int64_t i = 0; i < slotCount[s]; i++) {
                insert_bitmap_member(d, first[i]);
            }
            slotBitmap[s] = d;
        } else {
            slotRoot[s] = build_member_set(first, slotCount[s]);
        }
    }
}

namespace {

// Moves v from the slot from (-1: v was not kept) to the slot of its current class, or out of
// the index when it is no longer a boundary vertex.
void reclassify_vertex(const std::int32_t *set, std::int64_t v, std::int32_t from) {
    const bool kept = is_boundary_vertex(set, v);
    const std::uint64_t key = kept ? encode_vertex_key(set, v) : 0;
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
            erase_bitmap_member(slotBitmap[from], node);
            if (left > 0 && left < sparseBelow) {
                make_sparse(from);
            }
        } else {
            erase_set_member(slotRoot[from], node);
        }
        if (left == 0) {
            free_slot(from);
        }
    }
    if (!kept) {
        return;
    }
    // a slot with no members is free (or reused for another key): the guess is checked
    const std::int32_t guess = near != nullptr ? *near : -1;
    const std::int32_t to = guess >= 0 && slotCount[guess] > 0 && slotKey[guess] == key
                                ? guess
                                : find_or_open_slot(key);
    if (near != nullptr) {
        *near = to;
    }
    if (slotBitmap[to] >= 0) {
        insert_bitmap_member(slotBitmap[to], node);
    } else {
        insert_set_member(slotRoot[to], node);
    }
    if (++slotCount[to] >= denseFrom && slotBitmap[to] < 0 && has_free_bitmap()) {
        make_dense(to);
    }
}

// The slot of the class that a vertex of the given side and neighbour counts belongs to, or -1
// when such a vertex is not kept (no neighbour on the other side).
std::int32_t find_slot_of_counts(std::int32_t side, std::int64_t to_s, std::int64_t to_vs) {
    if (side == 0 ? to_vs == 0 : to_s == 0) {
        return -1;
    }
    return find_slot(encode_class_key(side, to_s + to_vs, to_s));
}

} // namespace

void reclassify_around(const std::int32_t *set, std::int64_t v) {
    // The classes before the move follow from the move itself: v's side flipped, and each
    // neighbour has one neighbour more on v's new side. So the slots are looked up by key in the
    // small class table instead of being kept per vertex, one scattered read less per vertex.
    const bool joined_s = set[v] == 0;
    const std::int32_t from_v = find_slot_of_counts(joined_s ? 1 : 0, degvtoS[v], degvtoVS[v]);
    reclassify_vertex(set, v, from_v);
    const std::int64_t *neighbours = adjacTable[v];
    const std::int64_t shift = joined_s ? 1 : -1;
    for (std::int64_t j = 0; j < adjacLength[v]; j++) {
        const std::int64_t u = neighbours[j];
        const std::int32_t from_u =
            find_slot_of_counts(set[u] == 0 ? 0 : 1, degvtoS[u] - shift, degvtoVS[u] + shift);
        reclassify_vertex(set, u, from_u);
    }
}

namespace {

// Offers class s to the pass's tie list by the rule of the plain scan, a class of value x
// standing for all its members, which the scan would meet in increasing order among the others.
void offer_class(std::int32_t s, std::int64_t &best, std::int64_t &ties) {
    const std::uint64_t key = slotKey[s];
    const std::int64_t degree = decode_degree(key);
    const std::int64_t to_s = decode_to_s(key);
    std::int64_t value;
    if (decode_side(key) == 1) {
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

AddPass evaluate_add_pass(std::int64_t sol) {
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
            const std::int32_t side = decode_side(key);
            const std::int64_t g = 2 * (std::int64_t)degreeGroup[decode_degree(key)] + side;
            if (groupStamp[g] != passStamp) {
                groupStamp[g] = passStamp;
                groupBest[g] = s;
                touchedGroups[touched++] = (std::int32_t)g;
            } else {
                const std::int64_t held = decode_to_s(slotKey[groupBest[g]]);
                if (side == 0 ? decode_to_s(key) < held : decode_to_s(key) > held) {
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
    return {best, (std::int32_t)(ties < TIE_CAPACITY ? ties : TIE_CAPACITY)};
}

std::int64_t select_tied_vertex(std::int32_t index) {
    if (tiedCount == 1) {
        return select_class_member(tiedSlots[0], index);
    }
    bool all_bitmaps = true;
    for (std::int64_t i = 0; i < tiedCount; i++) {
        all_bitmaps = all_bitmaps && slotBitmap[tiedSlots[i]] >= 0;
    }
    if (all_bitmaps) {
        for (std::int64_t i = 0; i < tiedCount; i++) {
            tiedBitmaps[i] = slotBitmap[tiedSlots[i]];
        }
        return select_union_member(tiedBitmaps, tiedCount, index);
    }
    // the smallest vertex v with more than index tied vertices up to v; the index-th member of
    // any one tied class is such a vertex, which bounds the search
    std::int64_t low = 0;
    std::int64_t high = nbNodes - 1;
    for (std::int64_t i = 0; i < tiedCount; i++) {
        if (slotCount[tiedSlots[i]] > index) {
            const std::int64_t bound = select_class_member(tiedSlots[i], index);
            high = bound < high ? bound : high;
        }
    }
    while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        std::int64_t up_to = 0;
        for (std::int64_t i = 0; i < tiedCount && up_to <= index; i++) {
            up_to += count_class_members_up_to(tiedSlots[i], middle);
        }
        if (up_to > index) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return low;
}

std::int64_t count_classes() {
    return activeCount;
}

std::int64_t count_bitmap_classes() {
    return count_bitmaps_in_use();
}

std::int64_t count_tied_classes() {
    return tiedCount;
}

void limit_class_bitmaps(std::int64_t most) {
    limit_bitmaps_in_use(most);
}

namespace {

// Whether v is a boundary vertex of the class of slot s.
bool is_class_member(const std::int32_t *set, std::int64_t v, std::int32_t s) {
    return is_boundary_vertex(set, v) && encode_vertex_key(set, v) == slotKey[s];
}

} // namespace

bool is_class_index_consistent(const std::int32_t *set) {
    std::int64_t members = 0;
    std::int64_t bitmaps_in_use = 0;
    for (std::int64_t i = 0; i < activeCount; i++) {
        const std::int32_t s = activeSlots[i];
        std::int64_t in_class = 0;
        const auto in_class_of_s = [set, s](std::int64_t v) { return is_class_member(set, v, s); };
        if (slotActivePos[s] != i || slotCount[s] <= 0 || find_slot(slotKey[s]) != s) {
            return false;
        }
        if (slotBitmap[s] >= 0) {
            bitmaps_in_use++;
            if (slotRoot[s] != emptySet ||
                !check_counted_bitmap(slotBitmap[s], in_class_of_s, in_class) ||
                slotCount[s] < sparseBelow) {
                return false;
            }
        } else if (!check_member_set(slotRoot[s], -1, nbNodes, in_class_of_s, in_class)) {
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
    return members == kept && bitmaps_in_use + freeBitmapCount == bitmapPool;
}

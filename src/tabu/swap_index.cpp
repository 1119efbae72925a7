/*
 * Indexes the cut edges so that the best exchange across the cut is found without evaluating each
 * edge. Edges whose exchange changes cut and volumes alike share a class, so evaluate_swaps
 * computes one objective per class; within a class the edges form a tree ordered by (x, j) and
 * balanced by hashed priorities, from which select_swap picks a tied edge by rank. The order of
 * calls is build_swap_index, then evaluate_swaps and select_swap on an unchanged state, then
 * start_indexed_swap before the exchange and finish_indexed_swap after it. When nodes or classes
 * run out, the build or the finish returns false and a new build is needed.
 */
#include "tabu/swap_index.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/state.h"

std::int64_t swapIndexFrom = SWAP_INDEX_FROM;

namespace {

// ---- Ordered sets of edges -----------------------------------------------------------------

// A cut edge seen from its lower end x, at index j of x's list; node 0 is the absent child.
struct EdgeNode {
    std::int64_t x;
    std::int32_t j;
    std::int32_t left;
    std::int32_t right;
    // Members of the subtree, this node included; during a build, the parent on the right spine
    // instead.
    std::int32_t size;
};

EdgeNode *nodes = nullptr;
std::int64_t nodeCapacity = 0;     // usable nodes 1 .. nodeCapacity
std::int32_t *freeNodes = nullptr; // nodes released since the build
std::int64_t freeCount = 0;
std::int64_t nextFresh = 1; // nodes from nextFresh on were never taken since the build

// A node for a new member, or 0 when all are taken.
inline std::int32_t take_node() {
    if (freeCount > 0) {
        return freeNodes[--freeCount];
    }
    return nextFresh <= nodeCapacity ? (std::int32_t)nextFresh++ : 0;
}

inline bool before(std::int64_t x, std::int32_t j, const EdgeNode &n) {
    return x < n.x || (x == n.x && j < n.j);
}

// Mixes the edge into a pseudo-random rank that keeps the trees shallow. Nothing is stored, and as
// the rank depends on the edge alone, a set gives the same tree whatever the order of insertions
// and removals, equal ranks aside.
inline std::uint64_t edge_priority(std::int64_t x, std::int32_t j) {
    std::uint64_t z = (std::uint64_t)x * 0x9e3779b97f4a7c15ULL + (std::uint64_t)j;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

inline std::uint64_t priority_of(std::int32_t t) {
    return edge_priority(nodes[t].x, nodes[t].j);
}

inline void update_size(std::int32_t t) {
    nodes[t].size = 1 + nodes[nodes[t].left].size + nodes[nodes[t].right].size;
}

// Adds v, in no set, to the set of root: down to where v outranks the subtree, every node
// passed gaining v, then that subtree split around v into v's two children, each node of the
// split given its final size on the way down from the count of members before v.
void insert_edge(std::int32_t &root, std::int32_t v) {
    const std::uint64_t priority = priority_of(v);
    const std::int64_t x = nodes[v].x;
    const std::int32_t j = nodes[v].j;
    std::int32_t *link = &root;
    while (*link != 0 && priority_of(*link) > priority) {
        nodes[*link].size++;
        link = before(x, j, nodes[*link]) ? &nodes[*link].left : &nodes[*link].right;
    }
    const std::int32_t top = *link;
    // Members of the displaced subtree that come before v. With 5 members, 2 of them before v,
    // above is 3 and v gets size 6.
    std::int64_t below = 0;
    for (std::int32_t t = top; t != 0;) {
        if (before(x, j, nodes[t])) {
            t = nodes[t].left;
        } else {
            below += nodes[nodes[t].left].size + 1;
            t = nodes[t].right;
        }
    }
    std::int64_t above = nodes[top].size - below;
    nodes[v].size = (std::int32_t)(below + above + 1);
    // left and right point at the next open slot of each half. A node after v goes to the right
    // half together with its right subtree, and the split goes on in its left one; the other case
    // mirrors this.
    std::int32_t *left = &nodes[v].left;
    std::int32_t *right = &nodes[v].right;
    std::int32_t t = top;
    while (t != 0) {
        if (before(x, j, nodes[t])) {
            *right = t;
            nodes[t].size = (std::int32_t)above;
            above -= nodes[nodes[t].right].size + 1;
            right = &nodes[t].left;
            t = nodes[t].left;
        } else {
            *left = t;
            nodes[t].size = (std::int32_t)below;
            below -= nodes[nodes[t].left].size + 1;
            left = &nodes[t].right;
            t = nodes[t].right;
        }
    }
    *left = 0;
    *right = 0;
    *link = v;
}

// Removes the node of (x, j), which must be in the set of root; returns it.
std::int32_t erase_edge(std::int32_t &root, std::int64_t x, std::int32_t j) {
    std::int32_t *link = &root;
    // Each node passed loses one member. An edge not in the set would lead the walk to node 0,
    // where it could not end.
    while (nodes[*link].x != x || nodes[*link].j != j) {
        nodes[*link].size--;
        link = before(x, j, nodes[*link]) ? &nodes[*link].left : &nodes[*link].right;
    }
    const std::int32_t v = *link;
    std::int32_t a = nodes[v].left;
    std::int32_t b = nodes[v].right;
    // Merges the two subtrees of v, where a's members all come before b's. The higher priority
    // stays on top and gains the whole size of the other: a of size 3 over b of size 2 becomes 5.
    while (a != 0 && b != 0) {
        if (priority_of(a) > priority_of(b)) {
            *link = a;
            nodes[a].size += nodes[b].size;
            link = &nodes[a].right;
            a = nodes[a].right;
        } else {
            *link = b;
            nodes[b].size += nodes[a].size;
            link = &nodes[b].left;
            b = nodes[b].left;
        }
    }
    *link = a != 0 ? a : b;
    return v;
}

// index counts from 0 and has to be below the size of the set. With 3 members on the left, index 5
// becomes 5 - 4 = 1 on the right.
std::int32_t select_edge(std::int32_t t, std::int64_t index) {
    for (;;) {
        const std::int64_t left_size = nodes[nodes[t].left].size;
        if (index < left_size) {
            t = nodes[t].left;
        } else if (index == left_size) {
            return t;
        } else {
            index -= left_size + 1;
            t = nodes[t].right;
        }
    }
}

// The members of the set of t before (x, j), which is in no set of t.
std::int64_t count_before(std::int32_t t, std::int64_t x, std::int32_t j) {
    std::int64_t count = 0;
    while (t != 0) {
        if (before(x, j, nodes[t])) {
            t = nodes[t].left;
        } else {
            count += nodes[nodes[t].left].size + 1;
            t = nodes[t].right;
        }
    }
    return count;
}

// In-order appends of a build: the right spine of each set links up through the size fields
// until finish_appended.
void append_edge(std::int32_t &root, std::int32_t &last, std::int32_t v) {
    const std::uint64_t priority = priority_of(v);
    std::int32_t below = 0;
    std::int32_t t = last;
    // Spine nodes of lower priority than v can no longer gain members on the right: their sizes
    // are settled from the bottom up and they become v's left subtree.
    while (t != 0 && priority_of(t) < priority) {
        const std::int32_t up = nodes[t].size;
        update_size(t);
        below = t;
        t = up;
    }
    nodes[v].left = below;
    nodes[v].right = 0;
    // The parent link, replaced by the real size once v leaves the spine or the build ends.
    nodes[v].size = t;
    if (t != 0) {
        nodes[t].right = v;
    } else {
        root = v;
    }
    last = v;
}

void finish_appended(std::int32_t last) {
    for (std::int32_t t = last; t != 0;) {
        const std::int32_t up = nodes[t].size;
        update_size(t);
        t = up;
    }
}

// ---- Classes -----------------------------------------------------------------------------

constexpr std::int64_t TABLE_SIZE = 2 * SWAP_INDEX_CLASSES; // open addressing, power of two
// At most half the slots are ever filled, so a probe for an absent key meets an empty one.
std::int32_t *classTable = nullptr;                         // class id + 1, 0 for empty
std::int64_t *classKey = nullptr;
std::int64_t *classDelta = nullptr;
std::int64_t *classSigma = nullptr;
std::int64_t *classMembers = nullptr;
std::int32_t *classRoot = nullptr;
std::int32_t *classLast = nullptr;
std::int32_t *classActivePos = nullptr; // index in activeClasses, or -1
std::int32_t *activeClasses = nullptr;  // the classes with members
std::int64_t activeCount = 0;
std::int64_t classCount = 0;
std::int32_t *tiedClasses = nullptr;
std::int64_t tiedCount = 0;
bool outOfRoom = false;

// The mask keeps the sign bits of a negative sigma out of the half that holds delta: (1, -1) gives
// 0x1ffffffff. Both values have to fit in 32 bits for the keys to be distinct.
inline std::int64_t class_key(std::int64_t delta, std::int64_t sigma) {
    return (delta << 32) ^ (sigma & 0xffffffffLL);
}

// The class of (delta, sigma), created when new; -1 when the table is full.
std::int32_t find_class(std::int64_t delta, std::int64_t sigma) {
    const std::int64_t key = class_key(delta, sigma);
    std::uint64_t h = (std::uint64_t)key * 0x9e3779b97f4a7c15ULL;
    std::int64_t slot = (std::int64_t)(h >> 40) & (TABLE_SIZE - 1);
    for (;;) {
        const std::int32_t entry = classTable[slot];
        if (entry == 0) {
            break;
        }
        if (classKey[entry - 1] == key) {
            return entry - 1;
        }
        slot = (slot + 1) & (TABLE_SIZE - 1);
    }
    // Classes that have lost their members still count here; they keep id and slot until
    // clear_classes, so probe chains stay whole.
    if (classCount == SWAP_INDEX_CLASSES) {
        return -1;
    }
    const std::int32_t c = (std::int32_t)classCount++;
    classTable[slot] = c + 1;
    classKey[c] = key;
    classDelta[c] = delta;
    classSigma[c] = sigma;
    classMembers[c] = 0;
    classRoot[c] = 0;
    classLast[c] = 0;
    classActivePos[c] = -1;
    return c;
}

// The class of the cut edge between x and y (one in S, one in VS), or -1 when the table is full.
std::int32_t class_of_edge(std::int64_t x, std::int64_t y) {
    const std::int64_t a = setFlag[x] == 0 ? x : y;
    const std::int64_t b = setFlag[x] == 0 ? y : x;
    // Moving a cuts its edges into S and uncuts those into VS, and the reverse holds for b. The
    // edge between them is subtracted twice though it stays cut, hence the 2 added in
    // evaluate_swaps. If a has 3 neighbours in S and 2 in VS, and b has 2 in S and 1 in VS, sigma
    // is 3 - 2 + 1 - 2 = 0, the cut grows by 2 and delta is 3 - 5 = -2.
    const std::int64_t sigma = degvtoS[a] - degvtoVS[a] + degvtoVS[b] - degvtoS[b];
    return find_class(adjacLength[b] - adjacLength[a], sigma);
}

void gain_member(std::int32_t c) {
    if (classMembers[c]++ == 0) {
        classActivePos[c] = (std::int32_t)activeCount;
        activeClasses[activeCount++] = c;
    }
}

void lose_member(std::int32_t c) {
    if (--classMembers[c] == 0) {
        const std::int32_t last = activeClasses[--activeCount];
        activeClasses[classActivePos[c]] = last;
        classActivePos[last] = classActivePos[c];
        // Written last, so that it also holds when c was itself the last active class.
        classActivePos[c] = -1;
    }
}

void clear_classes() {
    for (std::int64_t c = 0; c < classCount; c++) {
        // every class key sits in the table: clear its slot by finding it again
        std::uint64_t h = (std::uint64_t)classKey[c] * 0x9e3779b97f4a7c15ULL;
        std::int64_t slot = (std::int64_t)(h >> 40) & (TABLE_SIZE - 1);
        // The walk stops at the id and not at an empty slot, so slots already cleared on the way
        // do no harm.
        while (classTable[slot] != c + 1) {
            slot = (slot + 1) & (TABLE_SIZE - 1);
        }
        classTable[slot] = 0;
    }
    classCount = 0;
    activeCount = 0;
    tiedCount = 0;
    freeCount = 0;
    nextFresh = 1;
}

// ---- The neighbourhood of an exchange ----------------------------------------------------

std::int64_t *touched = nullptr; // the pair and its neighbours, increasing, distinct
std::int64_t touchedCount = 0;
std::int64_t touchedCapacity = 0;

bool is_touched(std::int64_t v) {
    return std::binary_search(touched, touched + touchedCount, v);
}

// Calls visit(x, j, y) for every edge with an end in touched, once each: x the lower end, j the
// index of y in x's list.
template <typename Visit> void visit_touched_edges(Visit visit) {
    for (std::int64_t t = 0; t < touchedCount; t++) {
        const std::int64_t w = touched[t];
        const std::int64_t *list = adjacTable[w];
        for (std::int64_t j = 0; j < adjacLength[w]; j++) {
            const std::int64_t y = list[j];
            // An edge with both ends touched is met from each of them and visited from the lower
            // one only.
            if (y > w) {
                visit(w, (std::int32_t)j, y);
            } else if (!is_touched(y)) {
                // The index of w in y's list is found by scanning, which relies on each edge being
                // listed at both ends.
                const std::int64_t *other = adjacTable[y];
                std::int64_t k = 0;
                while (other[k] != w) {
                    k++;
                }
                visit(y, (std::int32_t)k, w);
            }
        }
    }
}

} // namespace

void allocate_swap_index() {
    nodeCapacity = MAX(SWAP_INDEX_MIN_NODES, nbNodes / 7);
    nodeCapacity = MIN(nodeCapacity, (std::int64_t)INT32_MAX - 1);
    nodes = checked_alloc<EdgeNode>(nodeCapacity + 1, "the SWAP index");
    nodes[0] = EdgeNode{-1, -1, 0, 0, 0};
    freeNodes = checked_alloc<std::int32_t>(nodeCapacity, "the SWAP index");
    classTable = checked_alloc<std::int32_t>(TABLE_SIZE, "the SWAP index");
    memset(classTable, 0, (size_t)TABLE_SIZE * sizeof(std::int32_t));
    classKey = checked_alloc<std::int64_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    classDelta = checked_alloc<std::int64_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    classSigma = checked_alloc<std::int64_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    classMembers = checked_alloc<std::int64_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    classRoot = checked_alloc<std::int32_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    classLast = checked_alloc<std::int32_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    classActivePos = checked_alloc<std::int32_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    activeClasses = checked_alloc<std::int32_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    tiedClasses = checked_alloc<std::int32_t>(SWAP_INDEX_CLASSES, "the SWAP index");
    classCount = 0;
    activeCount = 0;
}

void free_swap_index() {
    for (void *p : {(void *)nodes, (void *)freeNodes, (void *)classTable, (void *)classKey,
                    (void *)classDelta, (void *)classSigma, (void *)classMembers, (void *)classRoot,
                    (void *)classLast, (void *)classActivePos, (void *)activeClasses,
                    (void *)tiedClasses, (void *)touched}) {
        free(p);
    }
    nodes = nullptr;
    freeNodes = nullptr;
    classTable = nullptr;
    classKey = classDelta = classSigma = classMembers = nullptr;
    classRoot = classLast = classActivePos = activeClasses = tiedClasses = nullptr;
    touched = nullptr;
    touchedCapacity = touchedCount = 0;
    nodeCapacity = freeCount = classCount = activeCount = tiedCount = 0;
}

bool swap_index_pays() {
    if (nodes == nullptr) {
        return false;
    }
    // With more cut edges than nodeCapacity the build would run out of nodes, so it is not tried.
    // With swapIndexFrom 0 that test is skipped and the build itself may refuse.
    return swapIndexFrom == 0 || (cG >= swapIndexFrom && cG <= nodeCapacity);
}

bool build_swap_index() {
    clear_classes();
    outOfRoom = false;
    // the lower ends in increasing order: setCut itself when already sorted
    std::int64_t *order = setCut;
    // A sorted copy is used because the stored order of setCut has to survive and posCut points
    // into it.
    if (!std::is_sorted(setCut, setCut + sizeCut)) {
        order = checked_alloc<std::int64_t>(MAX(sizeCut, (std::int64_t)1), "the SWAP index");
        memcpy(order, setCut, (size_t)sizeCut * sizeof(std::int64_t));
        std::sort(order, order + sizeCut);
    }
    bool fits = true;
    for (std::int64_t t = 0; t < sizeCut && fits; t++) {
        const std::int64_t x = order[t];
        const std::int32_t side = setFlag[x];
        const std::int64_t *list = adjacTable[x];
        for (std::int64_t j = 0; j < adjacLength[x]; j++) {
            const std::int64_t y = list[j];
            // Each cut edge is taken once, at its lower end; both ends are in the boundary, so
            // order reaches them all. x and then j increase, as append_edge needs.
            if (y <= x || setFlag[y] == side) {
                continue;
            }
            const std::int32_t c = class_of_edge(x, y);
            const std::int32_t v = c < 0 ? 0 : take_node();
            if (v == 0) {
                fits = false;
                break;
            }
            nodes[v].x = x;
            nodes[v].j = (std::int32_t)j;
            append_edge(classRoot[c], classLast[c], v);
            gain_member(c);
        }
    }
    if (order != setCut) {
        free(order);
    }
    for (std::int64_t c = 0; c < classCount; c++) {
        finish_appended(classLast[c]);
    }
    if (!fits) {
        clear_classes();
    }
    return fits;
}

// Takes out the edges that the exchange of a and b may move to another class: those with an end at
// a, b or a neighbour, whose side or neighbour counts change. It has to run before the exchange,
// as the classes are found from the state in which the edges were indexed.
void start_indexed_swap(std::int64_t a, std::int64_t b) {
    const std::int64_t need = 2 + adjacLength[a] + adjacLength[b];
    if (need > touchedCapacity) {
        free(touched);
        touchedCapacity = MAX(need, 2 * touchedCapacity);
        touched = checked_alloc<std::int64_t>(touchedCapacity, "the SWAP index");
    }
    touchedCount = 0;
    touched[touchedCount++] = a;
    touched[touchedCount++] = b;
    for (std::int64_t j = 0; j < adjacLength[a]; j++) {
        touched[touchedCount++] = adjacTable[a][j];
    }
    for (std::int64_t j = 0; j < adjacLength[b]; j++) {
        touched[touchedCount++] = adjacTable[b][j];
    }
    std::sort(touched, touched + touchedCount);
    touchedCount = std::unique(touched, touched + touchedCount) - touched;
    visit_touched_edges([](std::int64_t x, std::int32_t j, std::int64_t y) {
        if (setFlag[x] == setFlag[y]) {
            return;
        }
        const std::int32_t c = class_of_edge(x, y); // present: the edge was indexed in it
        const std::int32_t v = erase_edge(classRoot[c], x, j);
        freeNodes[freeCount++] = v;
        lose_member(c);
    });
}

// Puts the cut edges around the pair back under their new classes, going through the touched list
// that start_indexed_swap left, so it needs the exchange done and nothing else in between. On
// false the index lacks edges, and later calls return false too until the next build.
bool finish_indexed_swap() {
    visit_touched_edges([](std::int64_t x, std::int32_t j, std::int64_t y) {
        if (outOfRoom || setFlag[x] == setFlag[y]) {
            return;
        }
        const std::int32_t c = class_of_edge(x, y);
        const std::int32_t v = c < 0 ? 0 : take_node();
        if (v == 0) {
            outOfRoom = true;
            return;
        }
        nodes[v].x = x;
        nodes[v].j = j;
        insert_edge(classRoot[c], v);
        gain_member(c);
    });
    return !outOfRoom;
}

// Costs one objective per active class. The tied classes are kept for select_swap; an index
// without edges gives MAX_INT and a count of 0.
SwapTies evaluate_swaps() {
    std::int64_t best = MAX_INT;
    std::int64_t total = 0;
    tiedCount = 0;
    for (std::int64_t t = 0; t < activeCount; t++) {
        const std::int32_t c = activeClasses[t];
        const std::int64_t value = objective_value(cG + 2 + classSigma[c], volumeS + classDelta[c],
                                                   volumeVS - classDelta[c]);
        if (value < best) {
            best = value;
            tiedCount = 0;
            total = 0;
        }
        if (value == best) {
            tiedClasses[tiedCount++] = c;
            total += classMembers[c];
        }
    }
    return {best, (std::int32_t)MIN(total, (std::int64_t)TIE_CAPACITY)};
}

// Gives the edge that a scan by (x, j) would meet as number index, from 0, among the ties of the
// last evaluate_swaps. index has to be below the count returned there, and neither the state nor
// the index may have changed since.
Exchange select_swap(std::int32_t index) {
    std::int32_t found = 0;
    if (tiedCount == 1) {
        found = select_edge(classRoot[tiedClasses[0]], index);
    } else {
        // the edge of rank index over the tied classes: in its own class, the rank r at which its
        // rank over all of them (r plus the members of the others before it) is index
        for (std::int64_t i = 0; i < tiedCount && found == 0; i++) {
            const std::int32_t c = tiedClasses[i];
            std::int64_t low = 0;
            std::int64_t high = MIN(classMembers[c], (std::int64_t)index + 1);
            // The overall rank grows with r, which allows bisection. If class A holds the overall
            // ranks 0, 3, 4 and B holds 1, 2, index 2 is sought in A at r = 1 (rank 3) and r = 0
            // (rank 0) without success, then found in B at r = 1, as 1 + 1 = 2.
            while (low < high) {
                const std::int64_t r = low + (high - low) / 2;
                const std::int32_t v = select_edge(classRoot[c], r);
                std::int64_t rank = r;
                for (std::int64_t k = 0; k < tiedCount; k++) {
                    if (k != i) {
                        rank += count_before(classRoot[tiedClasses[k]], nodes[v].x, nodes[v].j);
                    }
                }
                if (rank == index) {
                    found = v;
                    break;
                }
                if (rank < index) {
                    low = r + 1;
                } else {
                    high = r;
                }
            }
        }
    }
    const std::int64_t x = nodes[found].x;
    const std::int64_t y = adjacTable[x][nodes[found].j];
    return setFlag[x] == 0 ? Exchange{x, y} : Exchange{y, x};
}

void limit_swap_index_room(std::int64_t most) {
    nodeCapacity = MIN(nodeCapacity, most);
}

namespace {

// Checks a subtree of class c: order strictly between low and high (null for no bound), each edge
// a cut edge seen from its lower end and still of class c, no child of higher priority than its
// parent, and sizes equal to the recount that is added to members.
bool check_edges(std::int32_t t,
                 std::int32_t c,
                 const EdgeNode *low,
                 const EdgeNode *high,
                 std::int64_t &members) {
    if (t == 0) {
        return true;
    }
    if (t < 0 || t > nodeCapacity) {
        return false;
    }
    const EdgeNode &n = nodes[t];
    if ((low != nullptr && !before(low->x, low->j, n)) ||
        (high != nullptr && !before(n.x, n.j, *high))) {
        return false;
    }
    if (n.x < 0 || n.x >= nbNodes || n.j < 0 || n.j >= adjacLength[n.x]) {
        return false;
    }
    const std::int64_t y = adjacTable[n.x][n.j];
    if (y <= n.x || setFlag[y] == setFlag[n.x] || class_of_edge(n.x, y) != c) {
        return false;
    }
    for (std::int32_t child : {n.left, n.right}) {
        if (child != 0 && priority_of(child) > priority_of(t)) {
            return false;
        }
    }
    std::int64_t below = 0;
    std::int64_t above = 0;
    if (!check_edges(n.left, c, low, &n, below) || !check_edges(n.right, c, &n, high, above)) {
        return false;
    }
    members += below + above + 1;
    return n.size == below + above + 1;
}

} // namespace

bool is_swap_index_consistent() {
    std::int64_t indexed = 0;
    std::int64_t active = 0;
    for (std::int64_t c = 0; c < classCount; c++) {
        std::int64_t members = 0;
        if (!check_edges(classRoot[c], (std::int32_t)c, nullptr, nullptr, members) ||
            members != classMembers[c] || (members > 0) != (classActivePos[c] >= 0)) {
            return false;
        }
        indexed += members;
        active += members > 0 ? 1 : 0;
    }
    // Each cut edge is indexed once, and every node taken since the build is either in a tree or
    // on the free list.
    return indexed == cG && active == activeCount && freeCount + indexed == nextFresh - 1;
}

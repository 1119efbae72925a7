// Ordered sets of vertex numbers with ranks, each a treap whose nodes are the vertices themselves:
// a vertex belongs to at most one set at a time, a set is named by its root, and every set of the
// graph shares one node array, so that a visit touches one cache line. Priorities are a bijective
// mix of the vertex number, computed where they are compared rather than stored: no two nodes
// tie, the shape of a tree depends only on its members, and no draw of the run's generator is
// spent on it. The nodes may stand for any numbers below nbNodes (the tabu phase's candidate
// index keeps boundary positions in them).
//
// The operations of the update and query paths run once per moved vertex and per neighbour of
// one: they are static inline, compiled into each file that uses them as its own helpers are, so
// that the compiler inlines them there as it would those. Insertion, removal, selection and
// counting need no scratch; the linear build and the walk use setPath.
#pragma once

#include <cstdint>
#include <initializer_list>

struct SetNode {
    std::int32_t left;
    std::int32_t right;
    std::int32_t size; // nodes in this subtree
};

extern std::int32_t emptySet; // the empty set and the absent child: node nbNodes, of size 0
extern SetNode *setNodes;     // nbNodes + 1 nodes
extern std::int32_t *setPath; // scratch of a build and a walk (allocate_member_sets only)

// Allocates the nodes for the graph just read, each vertex in no set, with the scratch of the
// builds and walks (allocate_member_sets) or without it, for users of the other operations only
// (allocate_member_set_nodes); free_member_sets releases either.
void allocate_member_sets();
void allocate_member_set_nodes();
void free_member_sets();

// The priority of node v: a bijective mix of its number.
static inline std::uint32_t member_priority(std::int32_t v) {
    std::uint32_t x = (std::uint32_t)v;
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

static inline void update_set_size(std::int32_t t) {
    setNodes[t].size = 1 + setNodes[setNodes[t].left].size + setNodes[setNodes[t].right].size;
}

// Adds v, in no set, to the set of root.
static inline void insert_set_member(std::int32_t &root, std::int32_t v) {
    // down to where v outranks the subtree, every node passed gaining v
    const std::uint32_t priority = member_priority(v);
    std::int32_t *link = &root;
    while (*link != emptySet && member_priority(*link) > priority) {
        setNodes[*link].size++;
        link = v < *link ? &setNodes[*link].left : &setNodes[*link].right;
    }
    // split that subtree around v into v's two children; counting its members below v first
    // gives each node of the split its final size on the way down: a node joining the lower part
    // holds exactly the members below v left in its subtree, one joining the upper part those
    // above
    const std::int32_t top = *link;
    std::int64_t below = 0;
    for (std::int32_t t = top; t != emptySet;) {
        if (t < v) {
            below += setNodes[setNodes[t].left].size + 1;
            t = setNodes[t].right;
        } else {
            t = setNodes[t].left;
        }
    }
    std::int64_t above = setNodes[top].size - below;
    setNodes[v].size = (std::int32_t)(below + above + 1);
    std::int32_t *left = &setNodes[v].left;
    std::int32_t *right = &setNodes[v].right;
    std::int32_t t = top;
    while (t != emptySet) {
        if (t < v) {
            *left = t;
            setNodes[t].size = (std::int32_t)below;
            below -= setNodes[setNodes[t].left].size + 1;
            left = &setNodes[t].right;
            t = setNodes[t].right;
        } else {
            *right = t;
            setNodes[t].size = (std::int32_t)above;
            above -= setNodes[setNodes[t].right].size + 1;
            right = &setNodes[t].left;
            t = setNodes[t].left;
        }
    }
    *left = emptySet;
    *right = emptySet;
    *link = v;
}

// Removes v, which must be in the set of root.
static inline void erase_set_member(std::int32_t &root, std::int32_t v) {
    std::int32_t *link = &root;
    while (*link != v) {
        setNodes[*link].size--;
        link = v < *link ? &setNodes[*link].left : &setNodes[*link].right;
    }
    // merge v's subtrees into its place: each node taken gains the whole of the other tree
    std::int32_t a = setNodes[v].left;
    std::int32_t b = setNodes[v].right;
    while (a != emptySet && b != emptySet) {
        if (member_priority(a) > member_priority(b)) {
            *link = a;
            setNodes[a].size += setNodes[b].size;
            link = &setNodes[a].right;
            a = setNodes[a].right;
        } else {
            *link = b;
            setNodes[b].size += setNodes[a].size;
            link = &setNodes[b].left;
            b = setNodes[b].left;
        }
    }
    *link = a != emptySet ? a : b;
}

// The index-th smallest member of the set of t (0 <= index < its size).
static inline std::int64_t select_set_member(std::int32_t t, std::int64_t index) {
    for (;;) {
        const std::int64_t left_size = setNodes[setNodes[t].left].size;
        if (index < left_size) {
            t = setNodes[t].left;
        } else if (index == left_size) {
            return t;
        } else {
            index -= left_size + 1;
            t = setNodes[t].right;
        }
    }
}

// The number of members of the set of t that are at most v.
static inline std::int64_t count_set_members_up_to(std::int32_t t, std::int64_t v) {
    std::int64_t count = 0;
    while (t != emptySet) {
        if (t <= v) {
            count += setNodes[setNodes[t].left].size + 1;
            t = setNodes[t].right;
        } else {
            t = setNodes[t].left;
        }
    }
    return count;
}

// Builds sets from members given in increasing order, several sets at once, without scratch:
// append_set_member adds v, in no set and above every member, to the set of root whose latest
// appended member is last (emptySet for the first); finish_appended_set completes the set. In
// between, the set's sizes are not yet valid (its right spine keeps the links up in the size
// fields), and nothing but further appends may touch it. Linear in the members over the build:
// each node joins the right spine once and leaves it once. The set is the one insertions would
// make (the shape depends only on the members).
static inline void append_set_member(std::int32_t &root, std::int32_t &last, std::int32_t v) {
    const std::uint32_t priority = member_priority(v);
    std::int32_t below = emptySet; // the spine nodes that v outranks become its left subtree
    std::int32_t t = last;
    while (t != emptySet && member_priority(t) < priority) {
        const std::int32_t up = setNodes[t].size;
        update_set_size(t); // its subtrees are complete: its left, and its right spine child
        below = t;
        t = up;
    }
    setNodes[v].left = below;
    setNodes[v].right = emptySet;
    setNodes[v].size = t;
    if (t != emptySet) {
        setNodes[t].right = v;
    } else {
        root = v;
    }
    last = v;
}

static inline void finish_appended_set(std::int32_t last) {
    for (std::int32_t t = last; t != emptySet;) {
        const std::int32_t up = setNodes[t].size;
        update_set_size(t);
        t = up;
    }
}

// The set of the increasing vertices first[0 .. length), none in a set, in linear time; returns
// its root.
std::int32_t build_member_set(const std::int32_t *first, std::int64_t length);

// Calls visit(v) for every member v of the set of root, in no particular order (a walk from the
// root, each node before its subtrees), leaving the set as it is.
template <typename Visit> void visit_set_members(std::int32_t root, Visit visit) {
    std::int64_t top = 0;
    if (root != emptySet) {
        setPath[top++] = root;
    }
    while (top > 0) {
        const std::int32_t t = setPath[--top];
        visit(t);
        for (std::int32_t child : {setNodes[t].left, setNodes[t].right}) {
            if (child != emptySet) {
                setPath[top++] = child;
            }
        }
    }
}

// Whether the tree below t is a valid treap of vertices in (low, high) each accepted by
// is_member(v): order, heap order of the priorities and sizes. Adds its members to members. For
// tests.
template <typename IsMember>
bool check_member_set(std::int32_t t,
                      std::int64_t low,
                      std::int64_t high,
                      IsMember is_member,
                      std::int64_t &members) {
    if (t == emptySet) {
        return true;
    }
    if (t < 0 || t >= emptySet || t <= low || t >= high || !is_member(t)) {
        return false;
    }
    for (std::int32_t child : {setNodes[t].left, setNodes[t].right}) {
        if (child != emptySet && member_priority(child) > member_priority(t)) {
            return false;
        }
    }
    std::int64_t below = 0;
    std::int64_t above = 0;
    if (!check_member_set(setNodes[t].left, low, t, is_member, below) ||
        !check_member_set(setNodes[t].right, t, high, is_member, above)) {
        return false;
    }
    members += below + above + 1;
    return setNodes[t].size == below + above + 1;
}

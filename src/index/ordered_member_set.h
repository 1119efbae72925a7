// Ordered sets of vertex numbers with ranks, each a treap whose nodes are the vertices themselves:
// a vertex belongs to at most one set at a time, a set is named by its root, and every set of the
// graph shares one node array, so that a visit touches one cache line. Priorities are a bijective
// mix of the vertex number: no two nodes tie, the shape of a tree depends only on its members, and
// no draw of the run's generator is spent on it.
//
// The operations of the update and query paths run once per moved vertex and per neighbour of
// one: they are static inline, compiled into each file that uses them as its own helpers are, so
// that the compiler inlines them there as it would those.
#pragma once

#include <cstdint>
#include <initializer_list>

struct SetNode {
    std::int32_t left;
    std::int32_t right;
    std::int32_t size; // nodes in this subtree
    std::uint32_t priority;
};

extern std::int32_t emptySet; // the empty set and the absent child: node nbNodes, of size 0
extern SetNode *setNodes;     // nbNodes + 1 nodes
extern std::int32_t *setPath; // scratch: a split's path, a build's right spine, a walk

// Allocates the nodes for the graph just read, each vertex in no set; free_member_sets releases
// them.
void allocate_member_sets();
void free_member_sets();

static inline void update_set_size(std::int32_t t) {
    setNodes[t].size = 1 + setNodes[setNodes[t].left].size + setNodes[setNodes[t].right].size;
}

// Adds v, in no set, to the set of root.
static inline void insert_set_member(std::int32_t &root, std::int32_t v) {
    // down to where v outranks the subtree, every node passed gaining v
    std::int32_t *link = &root;
    while (*link != emptySet && setNodes[*link].priority > setNodes[v].priority) {
        setNodes[*link].size++;
        link = v < *link ? &setNodes[*link].left : &setNodes[*link].right;
    }
    // split that subtree around v into v's two children; the nodes of the split lose part of
    // their subtrees, deeper ones first, so their sizes are recounted in reverse order
    std::int32_t t = *link;
    std::int32_t *left = &setNodes[v].left;
    std::int32_t *right = &setNodes[v].right;
    std::int64_t depth = 0;
    while (t != emptySet) {
        setPath[depth++] = t;
        if (t < v) {
            *left = t;
            left = &setNodes[t].right;
            t = setNodes[t].right;
        } else {
            *right = t;
            right = &setNodes[t].left;
            t = setNodes[t].left;
        }
    }
    *left = emptySet;
    *right = emptySet;
    while (depth > 0) {
        update_set_size(setPath[--depth]);
    }
    update_set_size(v);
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
        if (setNodes[a].priority > setNodes[b].priority) {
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
        if (child != emptySet && setNodes[child].priority > setNodes[t].priority) {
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

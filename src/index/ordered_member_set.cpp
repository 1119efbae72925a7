#include "index/ordered_member_set.h"

#include <cstdlib>

#include "common/fatal.h"
#include "common/graph.h"

std::int32_t emptySet = 0;
SetNode *setNodes = nullptr;
std::int32_t *setPath = nullptr;

void allocate_member_set_nodes() {
    emptySet = (std::int32_t)nbNodes;
    setNodes = checked_alloc<SetNode>(nbNodes + 1, "class trees");
    setNodes[emptySet] = {emptySet, emptySet, 0};
    setPath = nullptr;
}

void allocate_member_sets() {
    allocate_member_set_nodes();
    setPath = checked_alloc<std::int32_t>(nbNodes + 1, "class trees");
}

void free_member_sets() {
    free(setNodes);
    free(setPath);
    setNodes = nullptr;
    setPath = nullptr;
    emptySet = 0;
}

std::int32_t build_member_set(const std::int32_t *first, std::int64_t length) {
    // the stack holds the right spine of the tree built so far, and a node's size is final when
    // it leaves the stack, its subtrees being complete by then
    std::int32_t *spine = setPath;
    std::int64_t top = 0;
    for (std::int64_t i = 0; i < length; i++) {
        const std::int32_t v = first[i];
        std::int32_t last = emptySet;
        while (top > 0 && member_priority(spine[top - 1]) < member_priority(v)) {
            last = spine[--top];
            update_set_size(last);
        }
        setNodes[v].left = last;
        setNodes[v].right = emptySet;
        if (top > 0) {
            setNodes[spine[top - 1]].right = v;
        }
        spine[top++] = v;
    }
    const std::int32_t root = top > 0 ? spine[0] : emptySet;
    while (top > 0) {
        update_set_size(spine[--top]);
    }
    return root;
}

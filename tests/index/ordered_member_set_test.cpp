// The ordered member sets against sorted references: several sets sharing the node array under
// random insertions and removals, and sets built from sorted runs. After each change the changed
// set is a valid treap of exactly its members, and its ranks and selections are those of the
// sorted members.
#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

#include "common/graph.h"

#include "index/ordered_member_set.h"

namespace {

// Checks the set of root against the sorted members of ref: shape, selection of every rank, and
// the number of members up to each vertex number (and up to -1 and beyond the last vertex).
void expect_set_is(std::int32_t root, const std::set<std::int32_t> &ref) {
    std::int64_t members = 0;
    const auto in_ref = [&ref](std::int64_t v) { return ref.count((std::int32_t)v) == 1; };
    ASSERT_TRUE(check_member_set(root, -1, nbNodes, in_ref, members));
    ASSERT_EQ(members, (std::int64_t)ref.size());
    std::int64_t rank = 0;
    for (std::int32_t v : ref) {
        ASSERT_EQ(select_set_member(root, rank), v) << "rank " << rank;
        rank++;
    }
    std::int64_t up_to = 0;
    for (std::int64_t v = -1; v <= nbNodes; v++) {
        up_to += v >= 0 && ref.count((std::int32_t)v) == 1 ? 1 : 0;
        ASSERT_EQ(count_set_members_up_to(root, v), up_to) << "up to " << v;
    }
}

TEST(OrderedMemberSetTest, RandomUpdatesOfSeveralSetsKeepEachOneOrdered) {
    std::mt19937 gen(7);
    for (std::int64_t n : {1, 2, 17, 300}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        nbNodes = n;
        allocate_member_sets();
        const int sets = 3;
        std::vector<std::int32_t> roots(sets, emptySet);
        std::vector<std::set<std::int32_t>> refs(sets);
        std::vector<int> owner((size_t)n, -1);
        for (std::int64_t step = 0; step < 30 * n; step++) {
            const std::int32_t v = (std::int32_t)(gen() % n);
            int k = owner[(size_t)v];
            if (k < 0) {
                k = (int)(gen() % sets);
                insert_set_member(roots[k], v);
                refs[k].insert(v);
                owner[(size_t)v] = k;
            } else {
                erase_set_member(roots[k], v);
                refs[k].erase(v);
                owner[(size_t)v] = -1;
            }
            expect_set_is(roots[k], refs[k]);
            if (testing::Test::HasFatalFailure()) {
                free_member_sets();
                return;
            }
        }
        free_member_sets();
    }
}

TEST(OrderedMemberSetTest, BuiltSetsHoldTheirRunsAndAWalkVisitsEachMemberOnce) {
    nbNodes = 500;
    allocate_member_sets();
    std::mt19937 gen(11);
    // runs of every length the build meets: none, one vertex, a few, most of the vertices
    for (std::int64_t length : {0, 1, 5, 64, 400}) {
        SCOPED_TRACE("length " + std::to_string(length));
        std::vector<std::int32_t> all((size_t)nbNodes);
        for (std::int32_t v = 0; v < (std::int32_t)nbNodes; v++) {
            all[(size_t)v] = v;
        }
        std::shuffle(all.begin(), all.end(), gen);
        std::vector<std::int32_t> run(all.begin(), all.begin() + length);
        std::sort(run.begin(), run.end());
        std::int32_t root = build_member_set(run.data(), length);
        const std::set<std::int32_t> ref(run.begin(), run.end());
        expect_set_is(root, ref);
        std::vector<std::int32_t> visited;
        visit_set_members(root, [&visited](std::int32_t v) { visited.push_back(v); });
        std::sort(visited.begin(), visited.end());
        EXPECT_EQ(visited, run);
        expect_set_is(root, ref); // the walk leaves the set as it was
        // a built set takes later updates like any other
        for (std::int32_t v : run) {
            erase_set_member(root, v);
        }
        EXPECT_EQ(root, emptySet);
    }
    free_member_sets();
}

// Sets appended in increasing order, several at once with their members interleaved, equal the
// sets that insertions make, node for node, and take later updates like any other.
TEST(OrderedMemberSetTest, AppendedSetsAreTheSetsOfInsertions) {
    std::mt19937 gen(13);
    for (std::int64_t n : {1, 2, 40, 700}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        nbNodes = n;
        allocate_member_set_nodes();
        const int sets = 3;
        std::vector<std::int32_t> roots(sets, emptySet);
        std::vector<std::int32_t> lasts(sets, emptySet);
        std::vector<std::set<std::int32_t>> refs(sets);
        for (std::int32_t v = 0; v < (std::int32_t)n; v++) {
            const int k = (int)(gen() % (sets + 1)); // some vertices in no set
            if (k < sets) {
                append_set_member(roots[k], lasts[k], v);
                refs[k].insert(v);
            }
        }
        std::vector<SetNode> appended;
        for (int k = 0; k < sets; k++) {
            finish_appended_set(lasts[k]);
            expect_set_is(roots[k], refs[k]);
        }
        for (std::int32_t v = 0; v < (std::int32_t)n; v++) {
            appended.push_back(setNodes[v]);
        }
        const std::vector<std::int32_t> appended_roots = roots;
        std::vector<std::int32_t> inserted_roots(sets, emptySet);
        for (int k = 0; k < sets; k++) {
            std::vector<std::int32_t> order(refs[k].begin(), refs[k].end());
            std::shuffle(order.begin(), order.end(), gen);
            for (std::int32_t v : order) {
                erase_set_member(roots[k], v);
            }
            EXPECT_EQ(roots[k], emptySet);
            for (std::int32_t v : order) {
                insert_set_member(inserted_roots[k], v);
            }
        }
        for (int k = 0; k < sets; k++) {
            EXPECT_EQ(inserted_roots[k], appended_roots[k]);
            for (std::int32_t v : refs[k]) {
                EXPECT_EQ(setNodes[v].left, appended[(size_t)v].left) << "node " << v;
                EXPECT_EQ(setNodes[v].right, appended[(size_t)v].right) << "node " << v;
                EXPECT_EQ(setNodes[v].size, appended[(size_t)v].size) << "node " << v;
            }
        }
        free_member_sets();
    }
}

} // namespace

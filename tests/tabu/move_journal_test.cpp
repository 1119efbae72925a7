// The move journal's own rules, each on a small grid: it holds journal_capacity() entries (a
// move takes one, an exchange two) before it falls back on the mark's membership; a start or a
// mark forgets what came before; and a rewind, from either form, returns to the mark with every
// counter, neighbour count and boundary entry of a rebuild of the mark, and ages no vertex.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/move_journal.h"
#include "tabu/state.h"

#include "kelvane/memory.h"
#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

// Everything a rewind must restore.
struct StateSnapshot {
    std::vector<std::int32_t> membership;
    std::int64_t volumes[2];
    std::int64_t sizes[2];
    std::int64_t cut;
    std::vector<std::int64_t> toS;
    std::vector<std::int64_t> toVS;
    std::vector<std::int64_t> boundary; // setCut in increasing order
};

StateSnapshot take_snapshot() {
    StateSnapshot s;
    s.membership.assign(setFlag, setFlag + nbNodes);
    s.volumes[0] = volumeS;
    s.volumes[1] = volumeVS;
    s.sizes[0] = sizeS;
    s.sizes[1] = sizeVS;
    s.cut = cG;
    s.toS.assign(degvtoS, degvtoS + nbNodes);
    s.toVS.assign(degvtoVS, degvtoVS + nbNodes);
    s.boundary.assign(setCut, setCut + sizeCut);
    std::sort(s.boundary.begin(), s.boundary.end());
    return s;
}

void expect_same_state(const StateSnapshot &a, const StateSnapshot &b, const std::string &where) {
    EXPECT_EQ(a.membership, b.membership) << where;
    EXPECT_EQ(a.volumes[0], b.volumes[0]) << where;
    EXPECT_EQ(a.volumes[1], b.volumes[1]) << where;
    EXPECT_EQ(a.sizes[0], b.sizes[0]) << where;
    EXPECT_EQ(a.sizes[1], b.sizes[1]) << where;
    EXPECT_EQ(a.cut, b.cut) << where;
    EXPECT_EQ(a.toS, b.toS) << where;
    EXPECT_EQ(a.toVS, b.toVS) << where;
    EXPECT_EQ(a.boundary, b.boundary) << where;
}

std::vector<std::int32_t> ages() {
    std::vector<std::int32_t> a;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        a.push_back(node_age(v));
    }
    return a;
}

// A rewind returns to the mark and ages no vertex.
void rewind_and_expect(const StateSnapshot &mark, const std::string &where) {
    const std::vector<std::int32_t> before = ages();
    const std::int64_t moves = moveCounter;
    rewind_move_journal();
    expect_same_state(take_snapshot(), mark, where);
    EXPECT_EQ(ages(), before) << where;
    EXPECT_EQ(moveCounter, moves) << where;
}

// posCut is the inverse of setCut and setCut holds exactly the vertices with a neighbour on the
// other side.
void expect_boundary_exact(const std::string &where) {
    for (std::int64_t v = 0; v < nbNodes; v++) {
        const bool boundary = setFlag[v] == 0 ? degvtoVS[v] > 0 : degvtoS[v] > 0;
        ASSERT_EQ(posCut[v] != -1, boundary) << where << ", vertex " << v;
        if (boundary) {
            ASSERT_EQ(setCut[posCut[v]], v) << where << ", vertex " << v;
        }
    }
}

class MoveJournal : public ::testing::Test {
  protected:
    // A 6 x 7 grid (capacity 21), columns 0-2 in S; vertex ages made non-zero by real moves.
    void SetUp() override {
        const std::string path = temp_graph_file(format_metis(build_grid(6, 7)));
        dir_ = std::filesystem::path(path).parent_path().string();
        load_graph_path(path);
        for (std::int64_t v = 0; v < nbNodes; v++) {
            setFlag[v] = v % 7 < 3 ? 0 : 1;
        }
        rebuild_state(setFlag);
        for (std::int64_t v : {3, 10, 3, 17}) {
            setFlag[v] == 1 ? move_node_to_S(setFlag, v) : move_node_to_VS(setFlag, v);
        }
    }
    void TearDown() override {
        free_memory();
        std::filesystem::remove_all(dir_);
    }
    // The vertices 0, 1, ... in turn whose single move keeps both sides, journaled, `count` of
    // them (each vertex at most once).
    void journal_moves(std::int64_t count) {
        std::int64_t v = 0;
        for (std::int64_t made = 0; made < count; v++) {
            ASSERT_LT(v, nbNodes) << "not enough vertices to move";
            if (move_keeps_sides(setFlag, v, adjacLength[v])) {
                journaled_move(v);
                made++;
            }
        }
    }
    // An exchange over the first cut edge of the lowest boundary vertex, journaled.
    void journal_exchange() {
        for (std::int64_t x = 0; x < nbNodes; x++) {
            for (std::int64_t j = 0; j < adjacLength[x]; j++) {
                const std::int64_t y = adjacTable[x][j];
                if (setFlag[y] != setFlag[x]) {
                    setFlag[x] == 0 ? journaled_swap(x, y) : journaled_swap(y, x);
                    return;
                }
            }
        }
        FAIL() << "no cut edge";
    }
    std::string dir_;
};

TEST_F(MoveJournal, HoldsItsCapacityThenKeepsTheMarksMembership) {
    const std::int64_t capacity = journal_capacity();
    ASSERT_EQ(capacity, 21);
    struct Case {
        const char *name;
        std::int64_t moves;   // single moves first
        bool exchange;        // then one exchange
        bool keepsMembership; // afterwards
    };
    const Case cases[] = {
        {"a full journal of moves", capacity, false, false},
        {"one move past capacity", capacity + 1, false, true},
        {"an exchange filling the journal", capacity - 2, true, false},
        {"an exchange one entry past capacity", capacity - 1, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const StateSnapshot mark = take_snapshot();
        start_move_journal();
        journal_moves(c.moves);
        if (c.exchange) {
            journal_exchange();
        }
        EXPECT_EQ(move_journal_keeps_membership(), c.keepsMembership);
        rewind_and_expect(mark, "after the rewind");
        expect_boundary_exact("after the rewind");
        EXPECT_FALSE(move_journal_keeps_membership());
    }
}

// A start and a mark make the current membership the one a rewind returns to, whichever form
// the journal had before.
TEST_F(MoveJournal, StartAndMarkForgetTheMovesBeforeThem) {
    struct Case {
        const char *name;
        std::int64_t movesBefore; // before the start or mark
        bool markInstead;         // mark_move_journal in a started journal instead of a start
    };
    const std::int64_t capacity = journal_capacity();
    const Case cases[] = {
        {"start after moves", 5, false},
        {"start after an overflow", capacity + 3, false},
        {"mark after moves", 5, true},
        {"mark after an overflow", capacity + 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start_move_journal();
        journal_moves(c.movesBefore);
        if (c.markInstead) {
            mark_move_journal();
        } else {
            start_move_journal();
        }
        EXPECT_FALSE(move_journal_keeps_membership());
        const StateSnapshot mark = take_snapshot();
        rewind_and_expect(mark, "a rewind right after");
        // two moves after it are taken back, nothing before it
        journal_moves(2);
        rewind_and_expect(mark, "a rewind after two moves");
        expect_boundary_exact("after the rewinds");
    }
}

} // namespace

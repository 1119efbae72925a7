#include "tabu/move_journal.h"

#include <cstdlib>
#include <cstring>

#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/state.h"

namespace {

std::int64_t *moveJournal = nullptr; // the vertices moved since the mark, in move order
std::int64_t moveJournalSize = 0;
std::int64_t moveJournalCapacity = 0;
// Once the journal overflowed: the membership at the mark (null otherwise), and moves are no
// longer journaled until the next mark.
std::int32_t *markMembership = nullptr;

inline std::int32_t other_side(std::int32_t side) {
    return side == 1 ? 0 : 1;
}

// Room for `moves` more entries; on overflow the mark's membership is kept instead: setFlag with
// every journaled move taken back (each entry is one flip, so the order does not matter).
void make_room(std::int64_t moves) {
    if (markMembership != nullptr || moveJournalSize + moves <= moveJournalCapacity) {
        return;
    }
    markMembership = checked_alloc<std::int32_t>(nbNodes, "the move journal");
    memcpy(markMembership, setFlag, (size_t)nbNodes * sizeof(std::int32_t));
    for (std::int64_t k = 0; k < moveJournalSize; k++) {
        const std::int64_t v = moveJournal[k];
        markMembership[v] = other_side(markMembership[v]);
    }
    moveJournalSize = 0;
}

void forget_membership() {
    free(markMembership);
    markMembership = nullptr;
}

} // namespace

void allocate_move_journal() {
    moveJournalCapacity = journal_capacity();
    moveJournal = checked_alloc<std::int64_t>(moveJournalCapacity, "the move journal");
    moveJournalSize = 0;
}

void free_move_journal() {
    forget_membership();
    free(moveJournal);
    moveJournal = nullptr;
    moveJournalSize = 0;
    moveJournalCapacity = 0;
}

void start_move_journal() {
    forget_membership();
    moveJournalSize = 0;
}

void journaled_move(std::int64_t v) {
    make_room(1);
    if (setFlag[v] == 1) {
        move_node_to_S(setFlag, v);
    } else {
        move_node_to_VS(setFlag, v);
    }
    if (markMembership == nullptr) {
        moveJournal[moveJournalSize++] = v;
    }
}

void journaled_swap(std::int64_t s, std::int64_t u) {
    make_room(2);
    swap_nodes(setFlag, s, u);
    if (markMembership == nullptr) {
        moveJournal[moveJournalSize++] = s;
        moveJournal[moveJournalSize++] = u;
    }
}

void mark_move_journal() {
    forget_membership();
    moveJournalSize = 0;
}

void rewind_move_journal() {
    if (markMembership != nullptr) {
        for (std::int64_t v = 0; v < nbNodes; v++) {
            if (setFlag[v] != markMembership[v]) {
                revert_node(v);
            }
        }
        forget_membership();
    } else {
        while (moveJournalSize > 0) {
            revert_node(moveJournal[--moveJournalSize]);
        }
    }
}

bool move_journal_keeps_membership() {
    return markMembership != nullptr;
}

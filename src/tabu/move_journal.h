// move_journal: the moves that a tabu phase or an exploration has made on setFlag since its best
// so far (the mark), so that the component returns to that best by undoing them instead of
// working on a private copy and rebuilding the whole state at its end. Only the journaled moves
// below write it; nothing else moves setFlag while a component keeps a journal.
#pragma once

#include <cstdint>

// Allocates (journal_capacity() entries) and releases the journal; with the state's arrays
// (allocate_search_memory, free_search_memory).
void allocate_move_journal();
void free_move_journal();

// Starts an empty journal: the current setFlag is the mark.
void start_move_journal();

// Moves v of setFlag to the other side (move_node_to_S or move_node_to_VS), journaled.
void journaled_move(std::int64_t v);

// swap_nodes(setFlag, s, u) (s in S, u in VS), journaled.
void journaled_swap(std::int64_t s, std::int64_t u);

// The current setFlag becomes the mark: the component's new best.
void mark_move_journal();

// Takes setFlag and the whole state back to the mark, through revert_node (no vertex ages).
// The boundary set then holds the mark's boundary vertices in the order the reverts leave;
// sort_boundary gives the order of a rebuild. The journal is empty afterwards.
//
// Cost: the moves since the mark. After more of them than the journal holds, the journal keeps
// the mark's membership instead (one pass over the vertices, once the moves have already cost
// as much) and the rewind compares the two memberships.
void rewind_move_journal();

// Whether the journal has fallen back on the mark's membership (exposed for tests).
bool move_journal_keeps_membership();

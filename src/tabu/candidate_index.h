// The candidate index of a tabu phase: the boundary vertices of setFlag grouped by what a move's
// objective depends on, so that an iteration evaluates one value per group of classes instead of
// one per boundary vertex, and answers exactly what the phase's scan of setCut answers.
//
// A candidate's value, and whether move_keeps_sides lets it move, depend only on its side, its
// degree and its neighbours in S (a class), given the global counters. For one side and degree
// (a group) the would-be cut grows by 2 with each neighbour in S on side S and shrinks by 2 on
// side VS, the volumes being the group's: with a total volume of at most MAX_INT the values of a
// group's classes are all different, and only the class with the fewest (side S) or the most
// (side VS) neighbours in S can hold the best. Each class keeps its free and its tabu members
// apart, each as an ordered set of setCut positions with ranks (index/ordered_member_set.h, the
// positions standing for the nodes), so that the tie at index r of the scan's list, the r-th
// tied vertex in setCut order, is found by rank over the tied classes.
//
// The tabu status follows the phase's iteration counter: a vertex is tabu while the counter is
// below its tenure. A queue of the tabu vertices by tenure frees them as the counter grows; a
// reset of the counter (an improvement of the phase's best) makes every vertex moved in the phase
// with a positive tenure tabu again, at a cost of the vertices moved in the phase.
//
// The index describes setFlag only between build_candidate_index and clear_candidate_index, and
// only when every move of setFlag in between goes through start_indexed_move and
// finish_indexed_move. Nothing is allocated after allocate_candidate_index.
#pragma once

#include <cstdint>

// Bytes per vertex of what allocate_candidate_index allocates: a set node per setCut position
// (three 32-bit fields); at most a quarter of the vertices' worth of classes at two 32-bit roots
// each (2 bytes); for at most a sixteenth of the vertices' worth of degrees a 32-bit rank and a
// 64-bit entry of a move's shifted tail, of moved vertices a 32-bit entry and of queued
// tenures a 64-bit entry (1.5 bytes); rounded up. Beside it, the groups (a few words per degree
// present) and a floor of 4096 entries of each kind for small graphs.
constexpr long long CANDIDATE_INDEX_BYTES_PER_VERTEX = 3 * 4 + 4;

// When a tabu phase uses the index (decided at its start, from sizeCut; candidate_index_pays):
// from a boundary of CANDIDATE_INDEX_FROM vertices, and of CANDIDATE_INDEX_PER_GROUP per group of
// the graph (two per degree present), below which the phase's scan of setCut costs less per
// move. Measured with BM_IndexCrossover on grids of 10^4 vertices split by columns (6 groups):
// the two cost the same at a boundary of 50 to 100 vertices (about 0.45 us per move, over
// several runs), the index three quarters of the scan's at 200 and a ninth at 2,000; with
// BM_TabuMovesOn on add20 (176 groups, a boundary of 368) the index costs twice the scan. Tests
// and benchmarks may change both figures.
constexpr std::int64_t CANDIDATE_INDEX_FROM = 100;
constexpr std::int64_t CANDIDATE_INDEX_PER_GROUP = 8;
extern std::int64_t candidateIndexFrom;
extern std::int64_t candidateIndexPerGroup;

// Allocates the index for the graph just read, unless the graph's classes do not fit the memory
// the state reserves for them (candidate_index_fits() is then false and nothing is allocated).
void allocate_candidate_index();
void free_candidate_index();
bool candidate_index_fits();

// Whether the index answers the scan exactly for the current counters: the graph fits and the
// total volume is at most MAX_INT (the classes of a group never tie).
bool candidate_index_exact();

// Whether a phase starting now uses the index: candidate_index_exact, and a boundary of at least
// candidateIndexFrom vertices and candidateIndexPerGroup per group.
bool candidate_index_pays();

// Groups every boundary vertex of setFlag, all of them free (tenures as clear_tenures leaves
// them), the phase's iteration counter at 0. O(sizeCut).
void build_candidate_index();

// Empties the index (O(sizeCut)), which must still describe setFlag: before the phase rewinds.
void clear_candidate_index();

// Before journaled_move(v) on setFlag: takes v, its neighbours and the setCut entries the move
// may shift out of their classes (the index describes the state before the move).
void start_indexed_move(std::int64_t v);

// After journaled_move(v) and the new tenure of v: puts the vertices taken out back into their
// new classes, then follows the phase's counter: back to 0 when improved, up by one otherwise.
// Returns false when the index ran out of room for the phase (more vertices moved or queued than
// it keeps); it then no longer describes the state, and the phase clears it and scans instead.
bool finish_indexed_move(std::int64_t v, bool improved);

// The summary of one tie list: its best value (MAX_INT when empty) and its length, capped at
// TIE_CAPACITY as the scan's list is.
struct TieSummary {
    std::int64_t best;
    std::int32_t count;
};

// The free and the tabu candidates' lists as the scan of setCut builds them at the current
// counter. Notes the tied classes for select_candidate.
void evaluate_candidates(TieSummary &free_list, TieSummary &tabu_list);

// The entry at index (0 <= index < count) of the free (tabu false) or tabu list of the latest
// evaluate_candidates: the index-th tied vertex in setCut order. Valid until the next move.
std::int64_t select_candidate(bool tabu, std::int32_t index);

// For tests: keeps at most `most` moved vertices and queue entries per phase (the index then runs
// out of room sooner), until the next allocate_candidate_index.
void limit_candidate_index_room(std::int64_t most);

// For tests: whether the index holds exactly the boundary vertices of setFlag, each at its
// setCut position in the set of its class and status at the phase counter, every set a valid
// ordered set, and the queue holding every tabu vertex.
bool is_candidate_index_consistent();

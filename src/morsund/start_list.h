// The list of morsund's starts under --metis-starts: the file's partition and those computed by
// METIS (metis_starts.h). Kept apart from the METIS calls, so that the seeded start and
// free_memory use it in a build without METIS too, where it stays empty.
#pragma once

#include <cstdint>

// One start of the list: the file's partition (seed 0, ufactor 0) or a computed one.
struct MetisStart {
    int seed;           // 1.. for a computed start; 0 for the file's partition
    int ufactor;        // the computed start's imbalance factor; 0 for the file's partition
    std::int64_t value; // objective_value of its counts
    std::int32_t *flag; // its membership array, nbNodes entries (owned by the list)
};

// The list made by build_metis_starts, released by free_metis_starts (free_memory calls it);
// empty (count 0) without --metis-starts.
extern MetisStart *metisStarts;
extern int metisStartCount;

// How build_metis_starts fills the list: start_metis_starts makes it empty with room for capacity
// starts (the old list released); keep_metis_start appends a copy of flag unless a side has
// volume 0, which it notes on stderr instead ("metis start <seed>: a side of volume 0, skipped",
// "metis start file: ..." for the file's, seed 0); sort_metis_starts orders the list by value,
// ties kept in their order. free_metis_starts releases it.
void start_metis_starts(int capacity);
void keep_metis_start(int seed, int ufactor, const std::int32_t *flag);
void sort_metis_starts();
void free_metis_starts();

// The start of run `run` (from 0): entry run modulo metisStartCount (which must be positive).
const MetisStart &metis_start_of_run(std::int32_t run);

// Bytes of the kept starts' membership arrays.
long long metis_starts_bytes();

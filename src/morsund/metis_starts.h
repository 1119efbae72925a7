// The starts of morsund's runs under --metis-starts: the file's partition and two-way partitions
// that METIS computes, METIS_PartGraphKway with the options gpmetis uses for a k-way partition
// into 2 parts, one seed and one imbalance factor (ufactor) per start. Built only when the METIS
// library is found (METIS_AVAILABLE); the list itself (start_list.h) is always built.
#pragma once

#include <cstdint>

#include "morsund/start_list.h"

// The imbalance factors of the starts, in order and repeating: start k (from 1) uses seed k and
// METIS_UFACTOR_CYCLE[(k - 1) % METIS_UFACTOR_COUNT]. 30 is gpmetis's default for k-way.
constexpr int METIS_UFACTOR_COUNT = 8;
constexpr int METIS_UFACTOR_CYCLE[METIS_UFACTOR_COUNT] = {30, 1, 100, 200, 300, 500, 700, 900};

// The ufactor of start k (from 1).
int metis_start_ufactor(int k);

// Bytes of METIS's copy of the loaded graph: xadj (n + 1 entries), adjncy (2m) and part (n), each
// entry a 32- or 64-bit index as METIS was built.
long long metis_copy_bytes();

// Whether a vertex count and an adjacency-entry count fit METIS's index type (IDXTYPEWIDTH bits,
// signed), and the same for the loaded graph.
bool metis_index_fits(long long vertices, long long entries);
bool metis_graph_fits_index();

// Ends the process with one line on stderr and status 255 when the loaded graph does not fit
// METIS's index type, or when METIS's copy and count + 1 membership arrays of the starts do not
// fit in the memory budget beside the graph and bytes_in_use; otherwise returns.
void check_metis_starts_fit(int count, long long bytes_in_use);

// The reusable copy of the loaded graph in METIS's index type, made by make_metis_graph (call
// after the graph is read), used by compute_metis_start, released by free_metis_graph.
void make_metis_graph();
void free_metis_graph();

// One two-way partition of the loaded graph by METIS with the given seed and ufactor, written to
// flag (nbNodes entries, 0 or 1 as gpmetis writes them). Returns false when METIS reports an
// error (flag then unchanged).
bool compute_metis_start(int seed, int ufactor, std::int32_t *flag);

// Builds the list of starts: file_flag's partition first when it is not null, then count
// computed ones (start k with seed k and metis_start_ufactor(k)), through METIS's copy of the
// graph (made here, released before returning). A start with a side of volume 0 is left out,
// with "metis start <seed>: a side of volume 0, skipped" ("metis start file: ..." for the file)
// on stderr. The rest are sorted by value, ties kept in their order (the file first, then by
// seed). An error of METIS ends the process with one line on stderr, status 255. Returns
// metisStartCount, which may be 0.
int build_metis_starts(const std::int32_t *file_flag, int count);

// morsund's METIS-seeded search: the partition reader, the seeded start and the run function.
// Every run starts from the same two-way partition, read once per invocation from a file that
// gpmetis wrote beforehand (one part number per line, in vertex order); under --metis-starts the
// runs take the starts of metis_starts.h in turn.
#pragma once

#include <cstdint>

// The membership read from the partition file (0: S, 1: VS), nbNodes entries. Filled once by
// read_metis, read-only afterwards, released by free_memory.
extern std::int32_t *metisFlag;

// Objective of the METIS partition (under --metis-starts of the best start); rewritten with the
// same value by every run's start and read by the driver's reports after the last run.
extern std::int64_t metisBestSol;

// Reads the partition file into metisFlag by the lenient rules of partition_file.h (line k gives
// vertex k - 1 its side by its first character); call after read_graph, before the first run. A
// rejected file ends the process with status 255 and one line on stderr naming the file and the
// line; one that cannot be opened or read: "Error in read_metis()-1" and "<path>: <reason>" on
// stderr, status 255. A side of volume 0 (no vertex, or only vertices without neighbours) is
// named on stderr; the seeded start then ends the process at the start of the first run.
void read_metis(const char *filename);

// The start of every run, called after start_run: rebuilds the whole state from a copy of
// metisFlag in setFlag (a side of volume 0 ends the process in the rebuild), sets localBestSol
// and metisBestSol to its objective and offers it to the run's best. Under --metis-starts (a
// non-empty list in metis_starts.h) the copy is of the run's start, metis_start_of_run(runIndex),
// and metisBestSol is the best start's objective, the first of the list (record_run_best: on a
// strict improvement globalBestSol, globalTime, globalsetFlag and w = 0, otherwise w += 1).
// Moves no vertex, draws no random number, and reads the clock only when recording the best.
void initialize_metis_input();

// morsund's run function: start_run, the seeded start, its progress lines ("finish
// initializing" with no empty line before it, then the start's objective), then tabu phases and
// perturbations until runTime. The first phase's best is compared with the METIS objective.
void Tavrix();

// The flow polish of a program's run, after its search: the adapter between polish_partition and
// the run's best of common's driver (common/experiment.h, RunPolish), kept here so that
// common_core never links polish_core.
#pragma once

// Polishes the run's best bipartition (globalsetFlag, of objective globalBestSol) in place with
// polish_partition. After each kept step globalBestSol becomes its objective, globalTime the one
// reading of the run clock taken then (diff_time(startTime)) and the step is traced
// (trace_run_best); the value never rises. Returns the seconds from the search's last clock
// reading (endTime on entry) to the one reading taken at the end. Draws nothing; the network is
// allocated once, inside polish_partition.
double polish_run_best();

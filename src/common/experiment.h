// The experiment protocol shared by the three drivers: paths, repeated seeded runs, statistics
// and the reports (statistics file, console summary, the appended line of ./finalResult.xlsx).
#pragma once

#include <cstdint>
#include <vector>

#include "common/record.h"

extern std::int32_t nbRepeat; // number of runs of the experiment

// What a program's main hands to run_experiment.
struct ExperimentSetup {
    const char *instanceName;
    const char *dataSet;
    void (*readInputs)(const char *instance_path); // reads the graph (and morsund's partition)
    void (*run)();                                 // the run function
    const std::int64_t *metisSol;                  // morsund only, else null
    const char *metisPath;                         // morsund only, else null
    std::vector<RecordedParameter> parameters;     // in command-line order
};

// Runs one experiment: opens "./statistics/<dataSet>/<instanceName>.statistic" (a temporary
// file beside it, renamed over it when complete) and the outputs of the options (options.h),
// calls readInputs with "./instances/<dataSet>/<instanceName>", performs nbRepeat runs of run(),
// each seeded with the current second or from --seed, and writes the reports. metisSol is null
// except in morsund, whose summary adds the objective of the METIS partition and the improvement
// on it. The best bipartition (of the first run that reached the experiment's best, if that best
// is below conductance 1) is written, one line of 0 or 1 per vertex, to the --partition file and,
// when "./partitions/<dataSet>/" exists, there as "<instanceName>.part" unless that file already
// holds a bipartition of this graph with a lower conductance. The trace, the record and the line
// appended to ./finalResult.xlsx are the last outputs written, in this order and all or nothing:
// an exit with status 1 leaves no line of this experiment in any of them. Returns 0.
int run_experiment(const ExperimentSetup &e);

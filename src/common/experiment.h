// The experiment protocol shared by the three drivers: paths, repeated seeded runs, statistics
// and the reports (statistics file, console summary, the appended line of ./finalResult.xlsx).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/record.h"

extern std::int32_t nbRepeat; // number of runs of the experiment
extern std::int32_t runIndex; // the run in progress, from 0 (as in the statistics file)

// The flow polish of each run's best under --polish. common_core knows nothing of how a
// bipartition is polished (src/polish links common_core, not the other way round): a program's
// main fills this in from polish/run_polish.h when it is built with the polish.
struct RunPolish {
    // Null when the program is built with the polish; otherwise the package it needs, named in
    // the one line that refuses --polish (status 255, before any file is opened).
    const char *missingPackage;
    // Ends the process with one line and status 255 when a polish of the loaded graph does not
    // fit in the memory budget beside the graph and the program's state. Called once, after the
    // inputs are read and before the first run.
    void (*checkMemory)();
    // Polishes the run's best (globalsetFlag, globalBestSol) in place, never raising it; after
    // each improving step sets globalBestSol and globalTime (one reading of the run clock) and
    // traces it. Returns the polish's seconds: from the search's last clock reading to the one
    // reading taken at its end. Draws nothing.
    double (*polishRunBest)();
};

// What a program's main hands to run_experiment. In the graph-path form graphPath is the graph
// file as given and instanceName and dataSet are null; in the positional form graphPath is null.
struct ExperimentSetup {
    const char *instanceName;
    const char *dataSet;
    void (*readInputs)(const char *instance_path); // reads the graph (and morsund's partition)
    void (*run)();                                 // the run function
    const std::int64_t *metisSol;                  // morsund only, else null
    const char *metisPath;                         // morsund only, else null
    std::vector<RecordedParameter> parameters;     // in command-line order
    const RunPolish *polish = nullptr;             // what --polish calls (null: refused)
    // morsund under --metis-starts, else null: the starts of the runs, filled by readInputs, for
    // the record
    const RecordedStarts *metisStarts = nullptr;
    const char *graphPath = nullptr; // the graph-path form's GRAPH, else null
};

// The last component of path, the instance's name in the graph-path form's reports: what
// follows the last '/' once trailing slashes are dropped ("/" stays "/").
std::string instance_base_name(const char *path);

// Runs one experiment: opens "./statistics/<dataSet>/<instanceName>.statistic" (a temporary
// file beside it, renamed over it when complete) and the outputs of the options (options.h),
// calls readInputs with "./instances/<dataSet>/<instanceName>", performs nbRepeat runs of run(),
// each seeded with the current second or from --seed and with runIndex set, and writes the
// reports. metisSol is null except in morsund, whose summary adds the objective of the METIS
// partition (under --metis-starts of the best start) and the improvement on it. Under --polish each
// run's best is polished after its search (RunPolish) and the run's result, in every report and
// partition file, is the polished one. The best bipartition (of the first run that reached the
// experiment's best, if that best is below conductance 1) is written, one line of 0 or 1 per
// vertex, to the --partition file and, when "./partitions/<dataSet>/" exists, there as
// "<instanceName>.part" unless that file already holds a bipartition of this graph with a lower
// conductance. The trace, the record and the line appended to ./finalResult.xlsx are the last
// outputs written, in this order and all or nothing: an exit with status 1 leaves no line of this
// experiment in any of them. Every output is opened or checked before the graph is read. A write
// to standard output that failed ends the process with status 3 once every file is committed
// (check_standard_output). Returns 0.
//
// The positional form also names on stderr, before any file is opened, an instance name that is
// a file of the working directory while "./instances/<dataSet>/<instanceName>" is not: a hint at
// the graph-path form. The graph-path form reads graphPath itself, names the instance by its
// base name, writes the statistics file and the result line only to --statistics and --result
// (each when given, opened or checked with the other outputs) and has no ./partitions/ rule;
// the record gives its instance as graphPath, the base name and a null data set. Its console
// output is that of the positional form.
int run_experiment(const ExperimentSetup &e);

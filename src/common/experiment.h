// The experiment protocol shared by the three drivers: paths, repeated seeded runs, statistics
// and the reports (statistics file, console summary, the appended line of ./finalResult.xlsx).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern std::int32_t nbRepeat; // number of runs of the experiment

// Strict conversions of numeric arguments: the whole text must be a number (atoi and atof would
// read 0 or a prefix). A bad value prints one line naming the argument on stderr and ends the
// process with status 255, before any file is opened.
std::int32_t parse_int_argument(const char *name, const char *text, long long minimum);
double parse_double_argument(const char *name, const char *text, double minimum);

// A parameter of the command line as the record (--record) gives it: its name and its value as a
// JSON number.
using RecordedParameter = std::pair<std::string, std::string>;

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

// Statistics of an experiment, computed from the run records in index order.
struct ExperimentStatistics {
    std::int64_t bestSol;
    std::int64_t worstSol;
    double avgSol;
    double avgTime;
    double sd;
    std::int32_t successCount;
};
ExperimentStatistics
compute_statistics(const std::int64_t *rec_sol, const double *rec_time, std::int32_t count);

// The relative improvement of best_sol over the METIS objective; 0 when that objective is 0.
double improvement_over(std::int64_t metis_sol, std::int64_t best_sol);

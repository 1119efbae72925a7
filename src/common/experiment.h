// The experiment protocol shared by the three drivers: paths, repeated seeded runs, statistics
// and the reports (statistics file, console summary, the appended line of ./finalResult.xlsx).
#pragma once

#include <cstdint>

extern std::int32_t nbRepeat; // number of runs of the experiment

// Strict conversions of numeric arguments: the whole text must be a number (atoi and atof would
// read 0 or a prefix). A bad value prints one line naming the argument on stderr and ends the
// process with status 255, before any file is opened.
std::int32_t parse_int_argument(const char *name, const char *text, long long minimum);
double parse_double_argument(const char *name, const char *text, double minimum);

// Runs one experiment: opens "./statistics/<dataSet>/<instanceName>.statistic", calls
// read_inputs with "./instances/<dataSet>/<instanceName>", performs nbRepeat runs of run(), each
// seeded with the current second, and writes the reports. metis_sol is null except in morsund,
// whose summary adds the objective of the METIS partition and the improvement on it. When
// "./partitions/<dataSet>/" exists, the best bipartition (of the first run that reached the
// experiment's best, if that best is below conductance 1) is written there as
// "<instanceName>.part", one line of 0 or 1 per vertex. Returns 0, once every report is written;
// every failure ends the process inside it (status 1 for an output file, 255 otherwise).
int run_experiment(const char *instance_name,
                   const char *data_set,
                   void (*read_inputs)(const char *instance_path),
                   void (*run)(),
                   const std::int64_t *metis_sol);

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

// The statistics of an experiment, computed from its run records.
#pragma once

#include <cstdint>

struct ExperimentStatistics {
    std::int64_t bestSol;
    std::int64_t worstSol;
    double avgSol;
    double avgTime;
    double sd;
    std::int32_t successCount;
    std::int32_t runs; // the number of run records
};

// The statistics of count run records, in index order: best, worst and mean objective, mean hit
// time, population standard deviation, and how many runs reached the best.
ExperimentStatistics
compute_statistics(const std::int64_t *rec_sol, const double *rec_time, std::int32_t count);

// The relative improvement of best_sol over the METIS objective; 0 when that objective is 0.
double improvement_over(std::int64_t metis_sol, std::int64_t best_sol);

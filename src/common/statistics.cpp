/*
 * Reduces the run records to best, worst, means, deviation and success count in separate passes,
 * since the later ones need the final best and mean.
 */
#include "common/statistics.h"

#include <cmath>

#include "common/defs.h"

ExperimentStatistics
compute_statistics(const std::int64_t *rec_sol, const double *rec_time, std::int32_t count) {
    // The first objective below MAX_INT replaces bestSol. Objectives 1 and 3 give mean 2,
    // deviation 1 and one success.
    ExperimentStatistics stats = {MAX_INT, 0, 0.0, 0.0, 0.0, 0, count};
    for (std::int32_t i = 0; i < count; i++) {
        stats.avgTime += rec_time[i];
        stats.avgSol += (double)rec_sol[i];
    }
    stats.avgTime /= (double)count;
    stats.avgSol /= (double)count;
    for (std::int32_t i = 0; i < count; i++) {
        if (rec_sol[i] < stats.bestSol) {
            stats.bestSol = rec_sol[i];
        }
        if (rec_sol[i] > stats.worstSol) {
            stats.worstSol = rec_sol[i];
        }
    }
    for (std::int32_t i = 0; i < count; i++) {
        if (rec_sol[i] == stats.bestSol) {
            stats.successCount++;
        }
    }
    for (std::int32_t i = 0; i < count; i++) {
        stats.sd += pow((double)rec_sol[i] - stats.avgSol, 2.0);
    }
    stats.sd = sqrt(stats.sd / (double)count);
    return stats;
}

// Positive when best_sol is lower: 8 against 6 gives 0.25, and 8 against 10 gives -0.25.
double improvement_over(std::int64_t metis_sol, std::int64_t best_sol) {
    if (metis_sol == 0) {
        return 0.0;
    }
    return (double)(metis_sol - best_sol) / (double)metis_sol;
}

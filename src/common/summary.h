// The summary of an experiment as each report gives it: the line of the statistics file, the
// line appended to the result file, and the console's summary.
#pragma once

#include <cstdint>
#include <string>

#include "common/statistics.h"

// Where a summary line goes. The two lines differ only in morsund's success rate, which the
// result file writes with a double slash ("3//5").
enum class SummaryTarget { STATISTICS_FILE, RESULT_FILE };

// The summary line of the experiment on instance_name: the graph's size and density, the run
// parameters, the best, worst and mean value, the mean hit time, the success rate and the
// standard deviation; with metis_sol (morsund, else null) also the METIS objective before the
// best and the improvement on it at the end. Ends with a line break.
std::string summary_line(const char *instance_name,
                         const ExperimentStatistics &s,
                         const std::int64_t *metis_sol,
                         SummaryTarget target);

// The console's summary, one figure per line, to standard output.
void print_console_summary(const char *instance_name,
                           const ExperimentStatistics &s,
                           const std::int64_t *metis_sol);

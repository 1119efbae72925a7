// The machine-readable outputs of an experiment: the record (--record), one JSON object on one
// line, and the trace (--trace), one line per improvement of a run's best. Both are appended by
// the driver just before the result line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/statistics.h"

// A parameter of the command line as the record (--record) gives it: its name and its value as a
// JSON number.
using RecordedParameter = std::pair<std::string, std::string>;

std::string json_number(long long value);
std::string json_number(double value); // the shortest text that reads back as the same double
std::string json_string(const std::string &text);

// Starts keeping the trace (the driver calls it once when --trace is given); trace_run_best,
// declared in clock.h, adds nothing before.
void keep_trace();
// The run whose improvements trace_run_best records from now on (counted from 0, as in the
// statistics file); its seed is the process-wide seed.
void set_trace_run(std::int32_t run);
// The trace lines kept so far: "run\tseed\tseconds\tvalue\n", seconds with six decimals and the
// value as a conductance with ten, as in the statistics file.
const std::string &trace_text();

// One start of morsund's runs under --metis-starts, as the record lists it.
struct RecordedStart {
    const char *file;   // the partition file it was read from, or null for a computed start
    int seed;           // METIS's seed of a computed start (unused for the file's)
    int ufactor;        // METIS's imbalance factor of a computed start (unused for the file's)
    std::int64_t value; // its objective
};

// The starts of morsund's runs under --metis-starts: every start in the order the runs take them
// (lowest value first) and the seconds spent computing them.
struct RecordedStarts {
    std::vector<RecordedStart> starts;
    double seconds = 0.0;
};

// Everything the record of an experiment tells.
struct RecordData {
    const char *instancePath;
    const char *instanceName;
    const char *dataSet; // null in the graph-path form
    const std::vector<RecordedParameter> *parameters;
    const std::uint32_t *seeds; // stats->runs entries, like the two below
    const std::int64_t *values;
    const double *hitTimes;
    const std::int64_t
        *searchValues;           // under --polish: each run's best before the polish, else null
    const double *polishSeconds; // under --polish: each run's polish time, else null
    const ExperimentStatistics *stats;
    const char *metisPath;        // morsund only, else null
    const std::int64_t *metisSol; // morsund only, else null
    const char *partitionFile;    // the --partition file written, or null
    // morsund under --metis-starts, else null: "metis" is then the first (best) start, and
    // "metisStarts" and "metisStartsSeconds" list them all
    const RecordedStarts *metisStarts = nullptr;
};

// The record: one JSON object and a line break.
std::string record_line(const RecordData &d);

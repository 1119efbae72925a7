#include "common/experiment.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "common/bipartition.h"
#include "common/clock.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/options.h"
#include "common/output_files.h"
#include "common/parallel_runs.h"
#include "common/partition_file.h"
#include "common/record.h"
#include "common/statistics.h"
#include "common/summary.h"

std::int32_t nbRepeat = 0;
std::int32_t runIndex = 0;

namespace {

bool is_directory(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void write_membership(FILE *out, const std::int32_t *membership) {
    for (std::int64_t i = 0; i < nbNodes; i++) {
        fputs(membership[i] == 0 ? "0\n" : "1\n", out);
    }
}

// The objective of the partition file at path when it is a bipartition of the loaded graph: the
// strict form that the programs write (read_partition_strict) with both sides of positive
// volume. False for anything else, an unreadable file included.
bool valid_partition_objective(const std::string &path, std::int64_t &objective) {
    std::vector<std::int32_t> side((size_t)nbNodes);
    if (!read_partition_strict(path.c_str(), side.data())) {
        return false;
    }
    const PartitionCounts counts = count_partition(side.data());
    if (counts.volume[0] == 0 || counts.volume[1] == 0) {
        return false;
    }
    objective = objective_value(counts.cut, counts.volume[0], counts.volume[1]);
    return true;
}

// Whether the kept partition file out (./partitions/<dataSet>/<instanceName>.part) already holds
// a bipartition of this graph with a lower conductance than best: then it stays, with a note on
// stderr. Only a regular file is read: one written in place (a FIFO, a device) is written, and
// one that is no longer a regular file is replaced, never read (its read could wait).
bool better_partition_there(const OutputFile &out, std::int64_t best) {
    std::int64_t existing = 0;
    if (written_in_place(out) || is_other_than_regular(out.target) ||
        !valid_partition_objective(out.target, existing) || existing >= best) {
        return false;
    }
    fprintf(stderr, "%s kept: its conductance %.10lf is below this experiment's best %.10lf\n",
            out.target.c_str(), (double)existing / 1e10, (double)best / 1e10);
    return true;
}

// Commits, in order, the given outputs (null entries skipped) that are written in place when
// in_place is true, the others when it is false: the former before the termination signals are
// held (their writes may wait on a reader), the latter after.
void commit_outputs(OutputFile *const *outputs, int count, bool in_place) {
    for (int i = 0; i < count; i++) {
        if (outputs[i] != nullptr && written_in_place(*outputs[i]) == in_place) {
            commit_output(*outputs[i]);
        }
    }
}

// What the runs need of the experiment: its setup, and under --jobs without a seed of their own
// the second at the runs' start (else -1).
const ExperimentSetup *setup = nullptr;
std::int64_t seedBase = -1;

// Run i's seed: from --seed, from 1 under the virtual clock, from seedBase, else the current
// second.
std::int64_t run_seed(std::int32_t i) {
    if (seedOption != 0) {
        return option_seed(seedOption, i);
    }
    if (virtualClockStep != 0) {
        return option_seed(1, i); // the machine's clock is not read under the virtual one
    }
    if (seedBase >= 0) {
        return option_seed((std::uint32_t)seedBase, i);
    }
    return (std::int64_t)(std::uint32_t)time(nullptr);
}

// Performs run i of the experiment (its search and, under --polish, its polish) and takes its
// figures from what it leaves: the same in one process and in a worker.
void perform_run(std::int32_t i, RunOutcome &o) {
    seed = run_seed(i);
    seed_random((unsigned int)seed);
    set_trace_run(i);
    runIndex = i;
    if (virtualClockStep != 0) {
        restart_virtual_clock();
    }
    setup->run();
    o.searchValue = globalBestSol;
    if (polishOption) {
        o.polishSeconds = setup->polish->polishRunBest();
    }
    o.value = globalBestSol;
    o.hitTime = globalTime;
    o.seed = (std::uint32_t)seed;
}

// perform_run in a worker process: adds the run's trace lines (the earlier runs' are the
// driver's) and, when the experiment keeps a bipartition, the run's best.
bool keepMembership = false;
void perform_run_in_worker(std::int32_t i, RunOutcome &o) {
    const size_t traced = trace_text().size();
    perform_run(i, o);
    o.trace = trace_text().substr(traced);
    if (setup->metisSol != nullptr) {
        o.startValue = *setup->metisSol;
    }
    if (keepMembership) {
        o.membership.resize((size_t)nbNodes);
        for (std::int64_t v = 0; v < nbNodes; v++) {
            o.membership[(size_t)v] = globalsetFlag[v] == 0 ? 0 : 1;
        }
    }
}

// Ends the process with one line and status 255 when the search states (and polish networks) of
// workers runs at once do not fit in the memory budget beside the graph and this process's own
// state: each worker writes its own copy of the state.
void check_workers_memory(const ExperimentSetup &e, int workers) {
    const long long state = e.stateMemoryBytes != nullptr ? e.stateMemoryBytes() : 0;
    const long long polish = polishOption ? e.polish->memoryBytes() : 0;
    const long long per_worker = state + polish + nbNodes;
    const long long left = memory_budget_bytes() - graph_memory_bytes() - state;
    if (left < 0 || per_worker > left / workers) {
        fatal_argument("Invalid --jobs: %d runs at once need %lld bytes each beside the graph, "
                       "more than the %lld bytes of memory left",
                       workers, per_worker, left < 0 ? 0 : left);
    }
}

bool is_file(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// The hint of the positional form when its instance name looks like a path to a graph file.
void hint_graph_path(const char *instance_name, const std::string &instance_path) {
    if (is_file(instance_name) && !is_file(instance_path)) {
        fprintf(stderr,
                "Hint: %s is a file here, but %s is not: to read a graph file where it is, give "
                "its path as the only argument (see %s --help)\n",
                instance_name, instance_path.c_str(), programName);
    }
}

// The instance name as a message shows it: a control byte as \xNN, so that the line stays one.
std::string visible_name(const char *name) {
    std::string shown;
    for (const char *c = name; *c != '\0'; c++) {
        const unsigned char byte = (unsigned char)*c;
        if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown += *c;
        }
    }
    return shown;
}

// Ends the process with one line and status 255 when the instance name, which the result line
// and the statistics file print unquoted, holds a control character (a newline would split or
// forge a line) or the field separator ", " (it would shift the fields). label names the
// argument it came from.
void check_instance_name(const char *name, const char *label) {
    for (const char *c = name; *c != '\0'; c++) {
        const unsigned char byte = (unsigned char)*c;
        if (byte < 0x20 || byte == 0x7f) {
            fatal_argument("Invalid %s: '%s' contains a control character (0x%02x)", label,
                           visible_name(name).c_str(), byte);
        }
    }
    if (strstr(name, ", ") != nullptr) {
        fatal_argument("Invalid %s: '%s' contains the field separator \", \" of the result lines",
                       label, name);
    }
}

// An output of the experiment: its path (null when it is not written) and whether it is
// rewritten (renamed over its target) rather than appended to.
struct NamedOutput {
    const char *path;
    bool rewritten;
};

// Ends the process with one line naming both and status 255 when two outputs, one of them
// rewritten, name one file: the rename of one would drop what the other wrote. Appended outputs
// may share a file (each line is appended whole), and so may targets written in place (a
// device, a FIFO), which no rename replaces; a directory is refused when it is opened.
void check_distinct_outputs(const std::vector<NamedOutput> &outputs) {
    for (size_t a = 0; a < outputs.size(); a++) {
        for (size_t b = a + 1; b < outputs.size(); b++) {
            const NamedOutput &x = outputs[a], &y = outputs[b];
            if (x.path == nullptr || y.path == nullptr || (!x.rewritten && !y.rewritten) ||
                is_other_than_regular(x.path) || !names_same_file(x.path, y.path)) {
                continue;
            }
            fatal_argument("Invalid outputs: %s and %s are one file; each output needs its own",
                           x.path, y.path);
        }
    }
}

} // namespace

std::string instance_base_name(const char *path) {
    std::string name = path;
    while (name.size() > 1 && name.back() == '/') {
        name.pop_back();
    }
    const size_t slash = name.rfind('/');
    return slash == std::string::npos || name.size() == 1 ? name : name.substr(slash + 1);
}

int run_experiment(const ExperimentSetup &e) {
    const bool path_form = e.graphPath != nullptr;
    const std::string base_name = path_form ? instance_base_name(e.graphPath) : std::string();
    const char *instance_name = path_form ? base_name.c_str() : e.instanceName;
    const char *data_set = e.dataSet;
    check_instance_name(instance_name, path_form ? "graph file name" : "instanceName");
    const std::int64_t *metis_sol = e.metisSol;
    if (polishOption && (e.polish == nullptr || e.polish->missingPackage != nullptr)) {
        fatal_argument("Invalid --polish: this build has no flow polish; it needs %s (install it "
                       "and rebuild)",
                       e.polish != nullptr ? e.polish->missingPackage : "the flow library");
    }
    const std::string instancePath =
        path_form ? std::string(e.graphPath)
                  : std::string("./instances/") + data_set + "/" + instance_name;
    const std::string statisticPath =
        path_form ? std::string(statisticsPath != nullptr ? statisticsPath : "")
                  : std::string("./statistics/") + data_set + "/" + instance_name + ".statistic";
    const bool write_statistic = !statisticPath.empty();
    if (!path_form) {
        hint_graph_path(instance_name, instancePath);
    }
    // the graph-path form has no ./partitions/ rule
    const std::string partitionDir = path_form ? "" : std::string("./partitions/") + data_set;
    const std::string keptPath = partitionDir + "/" + instance_name + ".part";
    const bool keep_partition = !path_form && is_directory(partitionDir);
    // the result line goes to ./finalResult.xlsx, or in the graph-path form to --result alone
    const char *finalResultPath = path_form ? resultPath : "./finalResult.xlsx";
    check_distinct_outputs({{write_statistic ? statisticPath.c_str() : nullptr, true},
                            {partitionPath, true},
                            {keep_partition ? keptPath.c_str() : nullptr, true},
                            {tracePath, false},
                            {recordPath, false},
                            {finalResultPath, false}});
    // Every output is opened or checked before the graph is read: an unusable one ends the
    // experiment at once, and each old file stays until its new content is complete.
    OutputFile statistic;
    if (write_statistic) {
        open_output(statistic, statisticPath);
    }
    OutputFile chosen_partition;
    if (partitionPath != nullptr) {
        open_output(chosen_partition, partitionPath);
    }
    OutputFile kept_partition;
    if (keep_partition) {
        open_output(kept_partition, keptPath);
    }
    const int trace_fd = tracePath != nullptr ? open_append(tracePath) : -1;
    const int record_fd = recordPath != nullptr ? open_append(recordPath) : -1;
    const int result_fd = finalResultPath != nullptr ? check_append(finalResultPath) : -1;
    if (tracePath != nullptr) {
        keep_trace();
    }
    if (virtualClockStep != 0) {
        use_virtual_clock(virtualClockStep);
    }
    e.readInputs(instancePath.c_str());
    if (polishOption) {
        e.polish->checkMemory();
    }
    const int jobs = jobsOption < 0 ? 1 : jobsOption == 0 ? available_cores() : jobsOption;
    const int workers = jobs < nbRepeat ? jobs : nbRepeat;
    if (jobs > 1) {
        check_workers_memory(e, workers);
        if (seedOption == 0 && virtualClockStep == 0) {
            // concurrent runs must not share a second: seeded from the one of their start
            seedBase = (std::int64_t)(std::uint32_t)time(nullptr);
        }
    }
    setup = &e;

    auto *rec_sol = checked_alloc<std::int64_t>(nbRepeat, "rec_sol");
    auto *rec_time = checked_alloc<double>(nbRepeat, "rec_time");
    std::uint32_t *rec_seed = nullptr;
    if (recordPath != nullptr) {
        rec_seed = checked_alloc<std::uint32_t>(nbRepeat, "rec_seed");
    }
    // the search's own best and the polish's seconds of every run, for the record
    std::int64_t *rec_search_sol = nullptr;
    double *rec_polish_time = nullptr;
    if (polishOption && recordPath != nullptr) {
        rec_search_sol = checked_alloc<std::int64_t>(nbRepeat, "rec_search_sol");
        rec_polish_time = checked_alloc<double>(nbRepeat, "rec_polish_time");
    }
    std::int32_t *best_membership = nullptr;
    std::int64_t best_kept = MAX_INT;
    if (keep_partition || partitionPath != nullptr) {
        best_membership = checked_alloc<std::int32_t>(nbNodes, "the best bipartition");
    }

    // the statistics file's lines, or nowhere when the graph-path form asks for none
    FILE *statistic_file = write_statistic ? statistic.file : nullptr;
    // Run i's results into the records, the statistics file and the best bipartition; sides is
    // the run's best membership when it is kept (the first run to reach a new best).
    auto record_run = [&](std::int32_t i, const RunOutcome &o, auto sides) {
        rec_sol[i] = o.value;
        rec_time[i] = o.hitTime;
        if (rec_seed != nullptr) {
            rec_seed[i] = o.seed;
        }
        if (rec_search_sol != nullptr) {
            rec_search_sol[i] = o.searchValue;
            rec_polish_time[i] = o.polishSeconds;
        }
        if (statistic_file != nullptr) {
            fprintf(statistic_file, "%.10lf, %.6lf, %6d\n", (double)o.value / 1e10, o.hitTime, i);
        }
        if (best_membership != nullptr && o.value < best_kept) {
            best_kept = o.value;
            for (std::int64_t v = 0; v < nbNodes; v++) {
                best_membership[v] = sides[v];
            }
        }
    };
    if (statistic_file != nullptr) {
        fprintf(statistic_file, "maximum run time=%d(s), number of repeat=%d\n", runTime, nbRepeat);
        fprintf(statistic_file, "---------------------------------------------------------\n");
    }
    if (jobs == 1) {
        for (std::int32_t i = 0; i < nbRepeat; i++) {
            RunOutcome o;
            perform_run(i, o);
            record_run(i, o, globalsetFlag);
        }
    } else {
        keepMembership = best_membership != nullptr;
        perform_runs_in_workers(nbRepeat, workers, perform_run_in_worker,
                                [&](std::int32_t i, RunOutcome &o) {
                                    fwrite(o.console.data(), 1, o.console.size(), stdout);
                                    add_trace_lines(o.trace);
                                    if (e.metisSol != nullptr) {
                                        *e.metisSol = o.startValue; // as the run left it
                                    }
                                    record_run(i, o, o.membership.data());
                                });
    }
    // The outputs are committed in the order statistics file, partition files, trace, record,
    // result line: the result line is the record that the experiment is complete. Those that are
    // not regular files are written first, while a termination signal still ends the program;
    // the others once the signals are held.
    ExperimentStatistics stats = compute_statistics(rec_sol, rec_time, nbRepeat);
    if (statistic_file != nullptr) {
        fprintf(statistic_file, "---------------------------------------------------------\n");
        fputs(summary_line(instance_name, stats, metis_sol, SummaryTarget::STATISTICS_FILE).c_str(),
              statistic_file);
    }
    print_console_summary(instance_name, stats, metis_sol);

    // a run's bipartition is kept only below conductance 1 (see run_experiment's header)
    const bool have_partition = best_kept < MAX_INT;
    OutputFile *outputs[3] = {write_statistic ? &statistic : nullptr, nullptr, nullptr};
    if (partitionPath != nullptr) {
        if (have_partition) {
            write_membership(chosen_partition.file, best_membership);
            outputs[1] = &chosen_partition;
        } else {
            discard_output(chosen_partition);
            fprintf(stderr, "%s not written: no run found a bipartition below conductance 1\n",
                    partitionPath);
        }
    }
    // The kept partition is written in full now; whether it replaces the file there is decided
    // at its commit, under the lock of its directory, against the file there at that moment.
    if (keep_partition) {
        if (have_partition) {
            write_membership(kept_partition.file, best_membership);
            outputs[2] = &kept_partition;
        } else {
            discard_output(kept_partition);
        }
    }

    std::vector<AppendedOutput> appended;
    if (trace_fd >= 0) {
        appended.push_back({tracePath, trace_fd, trace_text()});
    }
    if (record_fd >= 0) {
        RecordData data = {instancePath.c_str(),
                           instance_name,
                           data_set,
                           &e.parameters,
                           rec_seed,
                           rec_sol,
                           rec_time,
                           rec_search_sol,
                           rec_polish_time,
                           &stats,
                           e.metisPath,
                           metis_sol,
                           partitionPath != nullptr && have_partition ? partitionPath : nullptr,
                           e.metisStarts,
                           jobsOption >= 0 ? jobs : 0,
                           seedBase};
        appended.push_back({recordPath, record_fd, record_line(data)});
    }
    if (finalResultPath != nullptr) {
        appended.push_back(
            {finalResultPath, result_fd,
             summary_line(instance_name, stats, metis_sol, SummaryTarget::RESULT_FILE)});
    }

    commit_outputs(outputs, 3, true);
    flush_standard_output();
    append_to_streams(appended);
    hold_termination_signals();
    commit_outputs(outputs, 2, false);
    if (outputs[2] != nullptr && !written_in_place(*outputs[2])) {
        commit_output_unless(*outputs[2], [&](const std::string &) {
            return better_partition_there(kept_partition, best_kept);
        });
    }
    append_all_or_nothing(appended);
    check_standard_output();

    free(best_membership);
    free(rec_seed);
    free(rec_search_sol);
    free(rec_polish_time);
    free(rec_sol);
    free(rec_time);
    return 0;
}

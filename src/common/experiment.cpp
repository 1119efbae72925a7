#include "common/experiment.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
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

// Writes the experiment's best bipartition as path, unless path already holds a bipartition of
// this graph with a lower conductance: that one is kept, with a note on stderr.
void write_partition_unless_better(const std::string &path,
                                   const std::int32_t *membership,
                                   std::int64_t best) {
    std::int64_t existing = 0;
    if (valid_partition_objective(path, existing) && existing < best) {
        fprintf(stderr, "%s kept: its conductance %.10lf is below this experiment's best %.10lf\n",
                path.c_str(), (double)existing / 1e10, (double)best / 1e10);
        return;
    }
    OutputFile out;
    open_output(out, path);
    write_membership(out.file, membership);
    commit_output(out);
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

} // namespace

int run_experiment(const ExperimentSetup &e) {
    const char *instance_name = e.instanceName;
    const char *data_set = e.dataSet;
    const std::int64_t *metis_sol = e.metisSol;
    if (polishOption && (e.polish == nullptr || e.polish->missingPackage != nullptr)) {
        fatal_argument("Invalid --polish: this build has no flow polish; it needs %s (install it "
                       "and rebuild)",
                       e.polish != nullptr ? e.polish->missingPackage : "the flow library");
    }
    const std::string instancePath = std::string("./instances/") + data_set + "/" + instance_name;
    const std::string statisticPath =
        std::string("./statistics/") + data_set + "/" + instance_name + ".statistic";
    // Every output is opened before the graph is read: an unusable directory ends the
    // experiment at once, and each old file stays until its new content is complete.
    OutputFile statistic;
    open_output(statistic, statisticPath);
    OutputFile chosen_partition;
    if (partitionPath != nullptr) {
        open_output(chosen_partition, partitionPath);
    }
    const int trace_fd = tracePath != nullptr ? open_append(tracePath) : -1;
    const int record_fd = recordPath != nullptr ? open_append(recordPath) : -1;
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
    const std::string partitionDir = std::string("./partitions/") + data_set;
    const bool keep_partition = is_directory(partitionDir);
    std::int32_t *best_membership = nullptr;
    std::int64_t best_kept = MAX_INT;
    if (keep_partition || partitionPath != nullptr) {
        best_membership = checked_alloc<std::int32_t>(nbNodes, "the best bipartition");
    }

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
        fprintf(statistic.file, "%.10lf, %.6lf, %6d\n", (double)o.value / 1e10, o.hitTime, i);
        if (best_membership != nullptr && o.value < best_kept) {
            best_kept = o.value;
            for (std::int64_t v = 0; v < nbNodes; v++) {
                best_membership[v] = sides[v];
            }
        }
    };
    fprintf(statistic.file, "maximum run time=%d(s), number of repeat=%d\n", runTime, nbRepeat);
    fprintf(statistic.file, "---------------------------------------------------------\n");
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
    // From here on every output is committed, the result line last: it is the record that the
    // experiment is complete.
    hold_termination_signals();
    ExperimentStatistics stats = compute_statistics(rec_sol, rec_time, nbRepeat);
    fprintf(statistic.file, "---------------------------------------------------------\n");
    fputs(summary_line(instance_name, stats, metis_sol, SummaryTarget::STATISTICS_FILE).c_str(),
          statistic.file);
    print_console_summary(instance_name, stats, metis_sol);
    commit_output(statistic);

    // a run's bipartition is kept only below conductance 1 (see run_experiment's header)
    const bool have_partition = best_kept < MAX_INT;
    if (partitionPath != nullptr) {
        if (have_partition) {
            write_membership(chosen_partition.file, best_membership);
            commit_output(chosen_partition);
        } else {
            discard_output(chosen_partition);
            fprintf(stderr, "%s not written: no run found a bipartition below conductance 1\n",
                    partitionPath);
        }
    }
    if (keep_partition && have_partition) {
        write_partition_unless_better(partitionDir + "/" + instance_name + ".part", best_membership,
                                      best_kept);
    }

    const char *finalResultPath = "./finalResult.xlsx";
    AppendedOutput appended[3];
    int count = 0;
    if (trace_fd >= 0) {
        appended[count++] = {tracePath, trace_fd, trace_text()};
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
                           jobsOption >= 0 ? jobs : 0,
                           seedBase};
        appended[count++] = {recordPath, record_fd, record_line(data)};
    }
    appended[count++] = {finalResultPath, open_append(finalResultPath),
                         summary_line(instance_name, stats, metis_sol, SummaryTarget::RESULT_FILE)};
    append_all_or_nothing(appended, count);

    free(best_membership);
    free(rec_seed);
    free(rec_search_sol);
    free(rec_polish_time);
    free(rec_sol);
    free(rec_time);
    return 0;
}

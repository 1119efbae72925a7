// The runs of an experiment in worker processes (--jobs): each run is performed by a process
// forked from the driver once the inputs are read, so that the graph and everything read before
// is shared copy-on-write and each worker writes only its own copy of the search state; the run's
// results come back through a pipe, and the driver hands them on in run order, as if the runs had
// been performed one after the other in one process.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a run leaves for the reports.
struct RunOutcome {
    std::int64_t value = 0;       // globalBestSol
    double hitTime = 0.0;         // globalTime
    std::uint32_t seed = 0;       // the run's seed
    std::int64_t searchValue = 0; // under --polish: the search's own best
    double polishSeconds = 0.0;   // under --polish: the polish's seconds
    std::int64_t startValue = 0;  // morsund: the objective of the run's start (metisBestSol)
    std::string console;          // what the run printed to standard output
    std::string errors;           // what the run wrote to standard error
    std::string trace;            // the run's trace lines
    std::string membership;       // the run's best bipartition (one byte per vertex), when kept
};

// Performs runs 0 .. count-1, up to jobs (at least 1) at a time, each in a process of its own
// forked from this one. In the worker, perform(run, outcome) performs the run and fills every
// field of the outcome but the console and the errors; the worker adds what the run printed to
// standard output, returns the outcome through a pipe and ends with _exit (removing no file of
// the parent's and running no exit handler). What the run writes to standard error comes through
// a pipe of its own and is written by this process just before the run is emitted. A membership
// that can no longer belong to the first run to reach the experiment's best (an earlier run is as
// good) is dropped on its way.
//
// A run that records no best of its own leaves globalTime as the previous run left it: the
// worker cannot know that figure, so such a run gets the previous run's figure (in run order;
// the first run the value of globalTime when this is called), in its hit time and wherever its
// console line shows "globalTime=".
//
// emit(run, outcome) is called in this process for every run in run order, as soon as the runs
// before it are done. A worker that fails stops every other worker and has what it wrote to
// stderr written: one that ends by a signal then prints "Run R ended by signal S (NAME)" and the
// process ends with status 255; one that ends by its own failure (a consistency check, with its
// message already on stderr) has its console lines printed and the process ends with its status.
// Nothing is emitted after it.
void perform_runs_in_workers(
    std::int32_t count,
    int jobs,
    void (*perform)(std::int32_t run, RunOutcome &outcome),
    const std::function<void(std::int32_t run, RunOutcome &outcome)> &emit);

// The cores this process may use: the CPUs of its affinity mask, fewer when its cgroup's CPU
// quota (/sys/fs/cgroup/cpu.max, or cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us) allows
// fewer (the quota divided by the period, rounded up); at least 1.
int available_cores();

// available_cores from the given sources: the affinity mask's CPU count and the cgroup files
// (absent, unreadable or without a quota: no limit).
int available_cores_from(int affinity_cpus,
                         const char *cgroup_v2_file,
                         const char *cgroup_v1_quota_file,
                         const char *cgroup_v1_period_file);

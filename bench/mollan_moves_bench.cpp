// mollan on grids 100 wide of 10^4, 10^5 and 10^6 vertices: the CPU time per applied move (ADD
// or SWAP) of whole runs bounded by a fixed number of clock readings, restarts, rebuilds and
// population included, and the time to build the population of 100 (no time limit). The clock
// is scripted: each reading advances it by one second divided by the number of readings, so a
// run of runTime 1 takes that many readings whatever the machine. Moves touch only what they
// change, so the cost per move must stay nearly flat while n grows; what grows with n is the
// O(n) work of each restart and rebuild, which descents from random restarts repay with O(n)
// moves. The 10^6 cases are named BM_Large_*: they are left out of CI's brief run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

#include "common/clock.h"
#include "common/defs.h"
#include "common/graph.h"

#include "mollan/population.h"
#include "mollan/state.h"
#include "support/graph_factory.h"

namespace {

const long long WIDTH = 100;

void load_grid(long long n) {
    static long long loaded = 0;
    if (loaded == n) {
        return;
    }
    if (loaded != 0) {
        free_memory();
    }
    std::string path = "/tmp/mollan_moves_bench_" + std::to_string(getpid()) + ".graph";
    FILE *out = fopen(path.c_str(), "w");
    write_grid_metis(out, n / WIDTH, WIDTH);
    fclose(out);
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    read_graph(path.c_str());
    fclose(stdout);
    stdout = saved;
    unlink(path.c_str());
    loaded = n;
}

long long clockStepNs = 1;
long long clockNowNs = 0;

int scripted_clock(clockid_t, timespec *ts) {
    ts->tv_sec = (time_t)(clockNowNs / 1000000000LL);
    ts->tv_nsec = (long)(clockNowNs % 1000000000LL);
    clockNowNs += clockStepNs;
    return 0;
}

double cpu_seconds() {
    return (double)std::clock() / CLOCKS_PER_SEC;
}

// One Mollan run of runTime 1 second over range(1) clock readings on a grid of range(0) vertices.
void mollan_run(benchmark::State &state) {
    load_grid(state.range(0));
    const long long readings = state.range(1);
    runClockReader = scripted_clock;
    clockStepNs = 1000000000LL / readings;
    runTime = 1;
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    long long moves = 0;
    double cpu = 0;
    unsigned run = 0;
    for (auto _ : state) {
        clockNowNs = 1000000000000LL;
        seed_random(++run);
        const long long before = appliedMoves;
        const double start = cpu_seconds();
        Mollan();
        cpu += cpu_seconds() - start;
        moves += appliedMoves - before;
    }
    fclose(stdout);
    stdout = saved;
    runClockReader = clock_gettime;
    state.counters["moves"] = benchmark::Counter((double)moves, benchmark::Counter::kAvgIterations);
    state.counters["us_per_move"] = moves > 0 ? cpu * 1e6 / (double)moves : 0.0;
    state.counters["best"] = (double)globalBestSol / 1e10;
}

// generate_pop without a time limit: 100 members, each polished by LS.
void mollan_population(benchmark::State &state) {
    load_grid(state.range(0));
    runClockReader = scripted_clock;
    clockStepNs = 1;
    runTime = 1000000;
    long long moves = 0;
    unsigned run = 0;
    for (auto _ : state) {
        clockNowNs = 1000000000000LL;
        seed_random(++run);
        globalBestSol = MAX_INT;
        read_run_clock(&startTime);
        const long long before = appliedMoves;
        generate_pop();
        moves += appliedMoves - before;
    }
    runClockReader = clock_gettime;
    state.counters["moves"] = benchmark::Counter((double)moves, benchmark::Counter::kAvgIterations);
    state.counters["best"] = (double)globalBestSol / 1e10;
}

void BM_MollanRun(benchmark::State &state) {
    mollan_run(state);
}
void BM_Large_MollanRun(benchmark::State &state) {
    mollan_run(state);
}
void BM_MollanPopulation(benchmark::State &state) {
    mollan_population(state);
}
void BM_Large_MollanPopulation(benchmark::State &state) {
    mollan_population(state);
}

BENCHMARK(BM_MollanRun)
    ->Args({10000, 100000})
    ->Args({100000, 100000})
    ->Args({10000, 1000000})
    ->Args({100000, 1000000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large_MollanRun)
    ->Args({1000000, 1000000})
    ->Args({1000000, 10000000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MollanPopulation)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large_MollanPopulation)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();

// Tabu moves per second on sparse cylinders of 10^4, 10^5 and 10^6 vertices: 100 columns
// around and n / 100 rows, S holding the upper half. The boundary is the same 200 vertices at
// every size, so the rate must stay flat while n grows: nothing per move may cost O(n).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/clock.h"
#include "common/graph.h"
#include "common/state.h"

#include "tabu/tabu.h"

#include "kelvane/memory.h"

namespace {

const long long kWidth = 100;

void load_cylinder(long long n) {
    static long long loaded = 0;
    if (loaded == n) {
        return;
    }
    if (loaded != 0) {
        free_memory();
    }
    const long long rows = n / kWidth;
    std::string path = "/tmp/tabu_moves_bench_" + std::to_string(getpid()) + ".graph";
    FILE *out = fopen(path.c_str(), "w");
    fprintf(out, "%lld %lld\n", n, kWidth * rows + kWidth * (rows - 1));
    for (long long v = 0; v < n; v++) {
        long long r = v / kWidth, c = v % kWidth;
        if (r > 0) {
            fprintf(out, "%lld ", v - kWidth + 1);
        }
        fprintf(out, "%lld %lld", r * kWidth + (c + kWidth - 1) % kWidth + 1,
                r * kWidth + (c + 1) % kWidth + 1);
        if (r + 1 < rows) {
            fprintf(out, " %lld", v + kWidth + 1);
        }
        fputc('\n', out);
    }
    fclose(out);
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    read_graph(path.c_str());
    fclose(stdout);
    stdout = saved;
    unlink(path.c_str());
    loaded = n;
}

void BM_TabuMoves(benchmark::State &state) {
    const long long n = state.range(0);
    load_cylinder(n);
    alfa = 1;
    D = 100000; // many moves per phase, so that the per-phase copy and rebuild fade
    runTime = 1000000;
    long long moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (long long v = 0; v < nbNodes; v++) {
            setFlag[v] = v < nbNodes / 2 ? 0 : 1;
        }
        rebuild_state(setFlag);
        localBestSol = objective_value(cG, volumeS, volumeVS);
        globalBestSol = localBestSol;
        read_run_clock(&startTime);
        seed_random(1);
        const long long before = moveCounter;
        state.ResumeTiming();
        cut_neighboring_tabu_search();
        moves += moveCounter - before;
    }
    state.counters["moves"] = benchmark::Counter((double)moves, benchmark::Counter::kIsRate);
    state.counters["boundary"] = (double)sizeCut;
}

BENCHMARK(BM_TabuMoves)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The greedy construction on square-ish grids of 10^4, 10^5 and 10^6 vertices: samples of one
// step per second (each a draw, a division and a random read of the vertex's slot, degree and
// counter), and the ten constructions of a run's start. Beside them, random_draw against the C
// library's rand(), whose sequence it reproduces. Cases of 10^6 vertices carry the prefix
// BM_Large and are left out of CI's brief run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/memory.h"
#include "tabu/state.h"
#include "tabu/tabu.h"

#include "kelvane/greedy.h"
#include "kelvane/memory.h"
#include "support/graph_factory.h"

namespace {

// Loads the grid of n vertices with rows the largest divisor of n up to its square root (100 x
// 100, 250 x 400, 1000 x 1000), vertex r * cols + c joined to its four neighbours, unless it is
// already loaded.
void load_grid(long long n) {
    static long long loaded = 0;
    if (loaded == n) {
        return;
    }
    if (loaded != 0) {
        free_memory();
    }
    long long rows = 1;
    for (long long r = 1; r * r <= n; r++) {
        if (n % r == 0) {
            rows = r;
        }
    }
    const long long cols = n / rows;
    std::string path = "/tmp/greedy_bench_" + std::to_string(getpid()) + ".graph";
    FILE *out = fopen(path.c_str(), "w");
    write_grid_metis(out, rows, cols);
    fclose(out);
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    read_graph(path.c_str());
    fclose(stdout);
    stdout = saved;
    unlink(path.c_str());
    loaded = n;
}

// One step's sampling after a single-vertex start: sizeVS = n - 1 samples per iteration.
void greedy_samples(benchmark::State &state) {
    const long long n = state.range(0);
    load_grid(n);
    auto *set = (std::int32_t *)malloc((size_t)n * sizeof(std::int32_t));
    auto *adding = new TieList<AddingSample>;
    std::int64_t sol = 0;
    seed_random(1);
    generate_initialize(set, sol);
    long long samples = 0;
    for (auto _ : state) {
        adding->reset();
        sample_additions(*adding);
        benchmark::DoNotOptimize(adding->count);
        samples += sizeVS;
    }
    state.counters["samples"] = benchmark::Counter((double)samples, benchmark::Counter::kIsRate);
    delete adding;
    free(set);
}

// A run's start: the ten constructions and the closing rebuild, with their lines dropped.
void greedy_start(benchmark::State &state) {
    load_grid(state.range(0));
    runTime = 1000000;
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    for (auto _ : state) {
        seed_random(1);
        start_run();
        generate_elite_sol();
    }
    fclose(stdout);
    stdout = saved;
}

void BM_GreedySamples(benchmark::State &state) {
    greedy_samples(state);
}
void BM_Large_GreedySamples(benchmark::State &state) {
    greedy_samples(state);
}
void BM_GreedyStart(benchmark::State &state) {
    greedy_start(state);
}
void BM_Large_GreedyStart(benchmark::State &state) {
    greedy_start(state);
}

BENCHMARK(BM_GreedySamples)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large_GreedySamples)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GreedyStart)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large_GreedyStart)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond);

void BM_RandomDraw(benchmark::State &state) {
    seed_random(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(random_draw());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_LibcRand(benchmark::State &state) {
    srand(1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rand());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_RandomDraw);
BENCHMARK(BM_LibcRand);

} // namespace

BENCHMARK_MAIN();

// The tabu engine's costs at growing sizes, on grids 100 wide (n / 100 rows, S holding the upper
// half: the boundary is the same 200 vertices at every size, so every figure must stay flat
// while n grows) and on other kinds of graphs:
// - BM_TabuMoves: tabu moves per second of one long phase;
// - BM_PhaseStartClose: a tabu phase that makes no move, its start and its close alone;
// - BM_SwapPass: passes per second of a SWAP exploration (each pass looks at every cut edge);
//   BM_ColumnSplitSwapPass the same from grids split by columns, whose cut grows with the rows;
//   BM_SwapIndexCrossover the plain pass (last argument 0) against the cut-edge index (1) on column
//   splits of grids 100 wide, the measurement of the threshold SWAP_INDEX_FROM;
// - BM_TabuMovesOn: tabu moves per second on the benchmark instances (when present) and on
//   generated meshes and power-law graphs, S a breadth-first half of the volume;
// - BM_ColumnSplitMoves: the cost of one tabu move on grids split by columns (S holding the left
//   half of the columns): at n vertices a grid of C columns and R rows has a boundary of 2 R
//   vertices, so the cases of one n measure how the cost of a move grows with the boundary;
// - BM_IndexCrossover: the same at 10^4 vertices with the phase's scan (last argument 0) and with
//   its candidate index (1) whatever the boundary: where the two costs cross is the boundary size
//   from which a phase uses the index (CANDIDATE_INDEX_FROM); BM_TabuMovesOn, with the phase's own
//   choice, shows that the index also needs a boundary large against the graph's degrees
//   (CANDIDATE_INDEX_PER_GROUP).
// Cases of 10^6 vertices and more are named BM_Large* and left out of the brief CI run.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/clock.h"
#include "common/graph.h"

#include "tabu/candidate_index.h"
#include "tabu/memory.h"
#include "tabu/state.h"
#include "tabu/swap_index.h"
#include "tabu/tabu.h"

#include "kelvane/memory.h"
#include "support/graph_factory.h"

namespace {

const long long WIDTH = 100;

// Loads the graph that write_graph writes, unless the graph of that key is loaded already.
void load_graph_once(const std::string &key, const std::function<void(FILE *)> &write_graph) {
    static std::string loaded;
    if (loaded == key) {
        return;
    }
    if (!loaded.empty()) {
        free_memory();
    }
    std::string path = "/tmp/tabu_moves_bench_" + std::to_string(getpid()) + ".graph";
    FILE *out = fopen(path.c_str(), "w");
    write_graph(out);
    fclose(out);
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    read_graph(path.c_str());
    fclose(stdout);
    stdout = saved;
    unlink(path.c_str());
    loaded = key;
}

void load_grid(long long n) {
    load_graph_once("grid" + std::to_string(n),
                    [n](FILE *out) { write_grid_metis(out, n / WIDTH, WIDTH); });
}

// A grid of cols columns and rows rows (vertex r * cols + c).
void load_grid_shape(long long cols, long long rows) {
    load_graph_once("grid" + std::to_string(cols) + "x" + std::to_string(rows),
                    [=](FILE *out) { write_grid_metis(out, rows, cols); });
}

// S holds the left half of the columns of a grid of cols columns.
std::vector<std::int32_t> column_split(long long cols) {
    std::vector<std::int32_t> side((size_t)nbNodes);
    for (std::int64_t v = 0; v < nbNodes; v++) {
        side[(size_t)v] = v % cols < cols / 2 ? 0 : 1;
    }
    return side;
}

// S holds the first half of the vertices: on a grid the upper half of the rows.
std::vector<std::int32_t> upper_half() {
    std::vector<std::int32_t> side((size_t)nbNodes);
    for (std::int64_t v = 0; v < nbNodes; v++) {
        side[(size_t)v] = v < nbNodes / 2 ? 0 : 1;
    }
    return side;
}

// S grows breadth-first from vertex 0 until it holds half the volume: a region with a boundary
// of the graph's own kind.
std::vector<std::int32_t> breadth_first_half() {
    std::vector<std::int32_t> side((size_t)nbNodes, 1);
    std::int64_t total = 0;
    for (std::int64_t v = 0; v < nbNodes; v++) {
        total += adjacLength[v];
    }
    std::int64_t volume = 0;
    std::deque<std::int64_t> queue;
    for (std::int64_t root = 0; root < nbNodes && 2 * volume < total; root++) {
        if (side[(size_t)root] == 0) {
            continue;
        }
        side[(size_t)root] = 0;
        queue.push_back(root);
        while (!queue.empty() && 2 * volume < total) {
            const std::int64_t v = queue.front();
            queue.pop_front();
            volume += adjacLength[v];
            for (std::int64_t j = 0; j < adjacLength[v]; j++) {
                const std::int64_t u = adjacTable[v][j];
                if (side[(size_t)u] == 1) {
                    side[(size_t)u] = 0;
                    queue.push_back(u);
                }
            }
        }
    }
    return side;
}

// The state between two components, for membership start, with a far time limit.
void start_from(const std::vector<std::int32_t> &start) {
    for (std::int64_t v = 0; v < nbNodes; v++) {
        setFlag[v] = start[(size_t)v];
    }
    rebuild_state(setFlag);
    localBestSol = objective_value(cG, volumeS, volumeVS);
    globalBestSol = localBestSol;
    runTime = 1000000;
    read_run_clock(&startTime);
    seed_random(1);
}

// One long phase (depth moves without improvement) per iteration from the same start: nothing
// per move may cost O(n).
void tabu_moves(benchmark::State &state, const std::vector<std::int32_t> &start, int depth) {
    alfa = 1;
    D = depth;
    long long moves = 0;
    for (auto _ : state) {
        state.PauseTiming();
        start_from(start);
        const long long before = moveCounter;
        state.ResumeTiming();
        cut_neighboring_tabu_search();
        moves += moveCounter - before;
    }
    state.counters["moves"] = benchmark::Counter((double)moves, benchmark::Counter::kIsRate);
    state.counters["per_move"] = benchmark::Counter((double)moves, benchmark::Counter::kIsRate |
                                                                       benchmark::Counter::kInvert);
    state.counters["boundary"] = (double)sizeCut;
}

void BM_TabuMoves(benchmark::State &state) {
    load_grid(state.range(0));
    tabu_moves(state, upper_half(), 100000);
}

// One phase of 5000 non-improving moves from the column split of a grid of range(0) columns and
// range(1) rows (the boundary counter is the boundary the phase ends on: the split's again).
void BM_ColumnSplitMoves(benchmark::State &state) {
    load_grid_shape(state.range(0), state.range(1));
    tabu_moves(state, column_split(state.range(0)), 5000);
}

void BM_IndexCrossover(benchmark::State &state) {
    load_grid_shape(10000 / state.range(0), state.range(0));
    candidateIndexFrom = state.range(1) == 1 ? 0 : INT64_MAX;
    candidateIndexPerGroup = 0;
    tabu_moves(state, column_split(10000 / state.range(0)), 5000);
    candidateIndexFrom = CANDIDATE_INDEX_FROM;
    candidateIndexPerGroup = CANDIDATE_INDEX_PER_GROUP;
}

// A phase without moves: its start and its close, nothing else.
void BM_PhaseStartClose(benchmark::State &state) {
    load_grid(state.range(0));
    start_from(upper_half());
    D = 0;
    for (auto _ : state) {
        cut_neighboring_tabu_search();
    }
    state.counters["phases"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}

long long passes = 0;
int counting_clock(clockid_t id, timespec *ts) {
    passes++;
    return clock_gettime(id, ts);
}

// SWAP explorations of 50 passes; a pass reads the clock once.
void swap_passes(benchmark::State &state, const std::vector<std::int32_t> &start) {
    start_from(start);
    runClockReader = counting_clock;
    passes = 0;
    L = 50;
    for (auto _ : state) {
        local_optimal_exploring_SWAP(L);
    }
    runClockReader = clock_gettime;
    state.counters["passes"] = benchmark::Counter((double)passes, benchmark::Counter::kIsRate);
    state.counters["cut"] = (double)cG;
}

// From the straight cut, which no exchange improves: every call makes its 50 passes and returns
// to the same start.
void BM_SwapPass(benchmark::State &state) {
    load_grid(state.range(0));
    swap_passes(state, upper_half());
}

BENCHMARK(BM_TabuMoves)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabuMoves)->Name("BM_Large_TabuMoves")->Arg(1000000)->Unit(benchmark::kMillisecond);
// 10^4 vertices: boundaries of 20, 200 and 2000; 10^5: 200 and 2000; 10^6 vertices: 200, 2000
// and 20000; 10^7: 200, 2000, 20000 and the square grid's 6326.
BENCHMARK(BM_ColumnSplitMoves)
    ->Args({1000, 10})
    ->Args({100, 100})
    ->Args({10, 1000})
    ->Args({1000, 100})
    ->Args({100, 1000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColumnSplitMoves)
    ->Name("BM_Large_ColumnSplitMoves")
    ->Args({10000, 100})
    ->Args({1000, 1000})
    ->Args({100, 10000})
    ->Args({100000, 100})
    ->Args({10000, 1000})
    ->Args({1000, 10000})
    ->Args({3163, 3163})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexCrossover)
    ->ArgsProduct({{10, 25, 50, 100, 200, 400, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhaseStartClose)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhaseStartClose)
    ->Name("BM_Large_PhaseStartClose")
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);
// SWAP explorations from the column split of a grid of range(0) columns and range(1) rows: a
// pass costs the cut edges (range(1) of them), whatever the exchanges change.
void BM_ColumnSplitSwapPass(benchmark::State &state) {
    load_grid_shape(state.range(0), state.range(1));
    swap_passes(state, column_split(state.range(0)));
}

// The SWAP exploration's two paths on column splits of grids 100 wide with range(0) rows (a cut
// of range(0) edges): the plain pass (range(1) 0) and the cut-edge index (1), the threshold's
// measurement.
void BM_SwapIndexCrossover(benchmark::State &state) {
    load_grid_shape(100, state.range(0));
    swapIndexFrom = state.range(1) == 1 ? 0 : INT64_MAX;
    swap_passes(state, column_split(100));
    swapIndexFrom = SWAP_INDEX_FROM;
}

BENCHMARK(BM_SwapPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwapIndexCrossover)
    ->ArgsProduct({{25, 50, 100, 200, 400, 1000, 4000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColumnSplitSwapPass)->Args({100, 100})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColumnSplitSwapPass)
    ->Name("BM_Large_ColumnSplitSwapPass")
    ->Args({10000, 100})
    ->Args({1000, 1000})
    ->Args({100, 10000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SwapPass)->Name("BM_Large_SwapPass")->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Other kinds of graphs: the benchmark instances when they are there, generated ones always.
void register_graph_kinds() {
    const std::string instances = BENCH_SHARED_INSTANCES;
    for (const char *name : {"add20", "3elt", "4elt", "delaunay_n15"}) {
        const std::string path = instances + "/" + name + ".graph";
        struct stat info;
        if (stat(path.c_str(), &info) != 0) {
            continue;
        }
        auto load = [path] {
            load_graph_once(path, [path](FILE *out) {
                FILE *in = fopen(path.c_str(), "r");
                char buffer[65536];
                size_t got;
                while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
                    fwrite(buffer, 1, got, out);
                }
                fclose(in);
            });
        };
        benchmark::RegisterBenchmark((std::string("BM_TabuMovesOn/") + name).c_str(),
                                     [load](benchmark::State &state) {
                                         load();
                                         tabu_moves(state, breadth_first_half(), 20000);
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("BM_SwapPassOn/") + name).c_str(),
                                     [load](benchmark::State &state) {
                                         load();
                                         swap_passes(state, breadth_first_half());
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
    const std::vector<std::pair<std::string, std::function<Adjacency()>>> generated = {
        {"geometric100000", [] { return build_random_geometric(100000, 3); }},
        {"powerlaw20000", [] { return build_preferential_attachment(20000, 3, 4); }},
    };
    for (const auto &[name, make] : generated) {
        auto load = [name = name, make = make] {
            load_graph_once(name, [&make](FILE *out) {
                const std::string text = format_metis(make());
                fwrite(text.data(), 1, text.size(), out);
            });
        };
        benchmark::RegisterBenchmark(("BM_TabuMovesOn/" + name).c_str(),
                                     [load](benchmark::State &state) {
                                         load();
                                         tabu_moves(state, breadth_first_half(), 20000);
                                     })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SwapPassOn/" + name).c_str(),
                                     [load](benchmark::State &state) {
                                         load();
                                         swap_passes(state, breadth_first_half());
                                     })
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char **argv) {
    register_graph_kinds();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The flow polish (src/polish) from given partitions: the column split of grids (rows x cols,
// each vertex joined to its vertical and horizontal neighbours), a random partition of a grid,
// and gpmetis's two-way partition and a random partition of the benchmark graphs (when they
// and gpmetis are there). BM_Large_PolishGrid polishes the split of a 10^6- and a 10^7-vertex
// grid (one iteration each); the cases without the BM_Large prefix are small enough for CI's
// brief run. An iteration is one
// polish_partition from the start partition (its copy included); the counters give the steps
// kept, the conductance before and after, and the flow network's vertices (the larger side).
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/graph.h"
#include "common/partition_file.h"

#include "polish/polish.h"
#include "support/graph_factory.h"

void allocate_memory() {}

namespace {

// The graph of the current case, loaded once per case name.
std::string loadedName;

void load_quietly(const std::string &name, const std::string &text) {
    if (loadedName == name) {
        return;
    }
    free_graph();
    static const GraphReadMode mode = {64, "cannot read the graph\n", 24};
    // the reader's progress lines go to /dev/null, not among the benchmark's
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    load_graph_from_memory(text.data(), (long long)text.size(), name.c_str(), mode);
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(null_fd);
    loadedName = name;
}

bool load_file_quietly(const std::string &path) {
    FILE *in = fopen(path.c_str(), "r");
    if (in == nullptr) {
        return false;
    }
    std::string text;
    char buffer[1 << 16];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, in)) > 0;) {
        text.append(buffer, got);
    }
    fclose(in);
    load_quietly(path, text);
    return true;
}

std::vector<std::int32_t> column_split(long long rows, long long cols) {
    std::vector<std::int32_t> membership((size_t)(rows * cols));
    for (long long v = 0; v < rows * cols; v++) {
        membership[(size_t)v] = v % cols < cols / 2 ? 0 : 1;
    }
    return membership;
}

std::vector<std::int32_t> random_partition() {
    std::mt19937 random(2024);
    std::vector<std::int32_t> membership((size_t)nbNodes);
    for (std::int32_t &side : membership) {
        side = (std::int32_t)(random() & 1);
    }
    return membership;
}

// gpmetis's two-way partition of the graph file, computed in a temporary directory; empty when
// gpmetis fails or is absent.
std::vector<std::int32_t> metis_partition(const std::string &graph) {
    char dir[] = "/tmp/polish_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) {
        return {};
    }
    const std::string copy = std::string(dir) + "/g.graph";
    const std::string command = "cp '" + graph + "' '" + copy + "' && cd '" + dir +
                                "' && gpmetis g.graph 2 > /dev/null 2>&1";
    std::vector<std::int32_t> membership((size_t)nbNodes);
    const std::string part = copy + ".part.2";
    if (system(command.c_str()) != 0 || !read_partition_strict(part.c_str(), membership.data())) {
        membership.clear();
    }
    unlink(part.c_str());
    unlink(copy.c_str());
    rmdir(dir);
    return membership;
}

void run_polish(benchmark::State &state, const std::vector<std::int32_t> &start) {
    std::vector<std::int32_t> membership;
    PolishResult result = {0, 0, 0};
    for (auto _ : state) {
        membership = start;
        result = polish_partition(membership.data(), nullptr);
        benchmark::DoNotOptimize(membership.data());
    }
    std::int64_t size0 = 0;
    for (std::int32_t side : start) {
        size0 += side == 0 ? 1 : 0;
    }
    state.counters["steps"] = (double)result.steps;
    state.counters["before"] = (double)result.objectiveBefore / 1e10;
    state.counters["after"] = (double)result.objective / 1e10;
    state.counters["side"] = (double)std::max(size0, (std::int64_t)start.size() - size0);
    state.SetLabel(polish_flow_library());
}

void grid_case(benchmark::State &state, bool random) {
    const long long rows = state.range(0);
    const long long cols = state.range(1);
    load_quietly("grid " + std::to_string(rows) + "x" + std::to_string(cols),
                 format_grid_metis(rows, cols));
    run_polish(state, random ? random_partition() : column_split(rows, cols));
}

void BM_PolishGrid(benchmark::State &state) {
    grid_case(state, false);
}

void BM_PolishRandomGrid(benchmark::State &state) {
    grid_case(state, true);
}

void BM_Large_PolishGrid(benchmark::State &state) {
    grid_case(state, false);
}

const char *const INSTANCES[] = {"add20", "3elt", "4elt", "delaunay_n15"};

// range(0): the instance; range(1): 0 for gpmetis's partition, 1 for a random one
void BM_PolishInstance(benchmark::State &state) {
    const std::string name = INSTANCES[state.range(0)];
    const std::string path = std::string(BENCH_SHARED_INSTANCES) + "/" + name + ".graph";
    if (!load_file_quietly(path)) {
        state.SkipWithError(("no " + path).c_str());
        return;
    }
    const std::vector<std::int32_t> start =
        state.range(1) == 0 ? metis_partition(path) : random_partition();
    if (start.empty()) {
        state.SkipWithError("gpmetis failed or is not installed");
        return;
    }
    run_polish(state, start);
    state.SetLabel(name + (state.range(1) == 0 ? " gpmetis " : " random ") + polish_flow_library());
}

} // namespace

BENCHMARK(BM_PolishGrid)->Args({100, 100})->Args({100, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolishRandomGrid)->Args({100, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolishInstance)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large_PolishGrid)
    ->Args({1000, 1000})
    ->Args({2000, 5000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();

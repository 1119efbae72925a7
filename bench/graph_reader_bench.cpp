// The graph reader in MB/s on generated grids in the METIS format, rows x cols, each vertex
// joined to its vertical and horizontal neighbours: 10^5 vertices for a brief run, and
// BM_Large_GridReader on 5 x 10^6 vertices and 10^7 edges (a 155 MB file). A read is the whole of
// read_graph as kelvane calls it: mapping, parsing, the checks, allocate_memory and release.
// When gpmetis is installed, the large case also reports gpmetis's own reading time of the same
// file (the I/O line of its timing report, with -nooutput so that no partition is written).
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/graph.h"

#include "tabu/memory.h"
#include "tabu/state.h"

#include "kelvane/memory.h"
#include "support/graph_factory.h"

namespace {

std::map<std::string, std::string> &generated() {
    static std::map<std::string, std::string> files;
    return files;
}

void remove_generated() {
    for (const auto &entry : generated()) {
        unlink(entry.second.c_str());
    }
}

// The grid file, written once per process into the temporary directory.
const std::string &grid_file(long long rows, long long cols) {
    const std::string key = std::to_string(rows) + "x" + std::to_string(cols);
    auto found = generated().find(key);
    if (found != generated().end()) {
        return found->second;
    }
    const char *tmp = getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr ? tmp : "/tmp") + "/graph_reader_bench_" +
                             std::to_string(getpid()) + "_" + key + ".graph";
    if (generated().empty()) {
        atexit(remove_generated);
    }
    FILE *out = fopen(path.c_str(), "w");
    if (out == nullptr) {
        perror(path.c_str());
        exit(1);
    }
    const bool written = write_grid_metis(out, rows, cols);
    if (fclose(out) != 0 || !written) {
        perror(path.c_str());
        exit(1);
    }
    return generated()[key] = path;
}

long long file_size(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? (long long)info.st_size : 0;
}

// gpmetis's reading time of path in seconds, or a negative value when it is not installed.
double gpmetis_read_seconds(const std::string &path) {
    if (system("command -v gpmetis >/dev/null 2>&1") != 0) {
        return -1.0;
    }
    const std::string command = "gpmetis -nooutput '" + path + "' 2 2>/dev/null";
    FILE *report = popen(command.c_str(), "r");
    if (report == nullptr) {
        return -1.0;
    }
    double seconds = -1.0;
    char line[256];
    while (fgets(line, sizeof line, report) != nullptr) {
        const char *io = strstr(line, "I/O:");
        if (io != nullptr) {
            seconds = atof(io + 4);
        }
    }
    pclose(report);
    return seconds;
}

void read_once(const std::string &path) {
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    read_graph(path.c_str());
    fclose(stdout);
    stdout = saved;
    free_memory();
}

void run_reader(benchmark::State &state, long long rows, long long cols) {
    const std::string &path = grid_file(rows, cols);
    const long long bytes = file_size(path);
    for (auto _ : state) {
        read_once(path);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["MB"] = (double)bytes / 1e6;
    state.counters["vertices"] = (double)(rows * cols);
}

void BM_GridReader(benchmark::State &state) {
    run_reader(state, 100, 1000);
}

void BM_Large_GridReader(benchmark::State &state) {
    run_reader(state, 1000, 5000);
    const double gpmetis = gpmetis_read_seconds(grid_file(1000, 5000));
    if (gpmetis >= 0) {
        state.counters["gpmetis_read_s"] = gpmetis;
    }
}

BENCHMARK(BM_GridReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Large_GridReader)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();

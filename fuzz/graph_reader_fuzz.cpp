// libFuzzer target: the graph reader on arbitrary bytes, with ids of FUZZ_ID_BITS bits. The
// reader must reject the input (returning here through processEndHook) or accept it, exactly as
// the plain reader does: the same verdict, the same console lines, the same lists. Anything else
// traps, and so does every fault the sanitizers see. The format hint of a rejection is computed
// on every input too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/fatal.h"
#include "common/graph.h"
#include "common/graph_hint.h"

#include "support/plain_graph_reader.h"

#ifndef FUZZ_ID_BITS
#error "FUZZ_ID_BITS must be 32 or 64"
#endif

// The program's state is not under test: nothing per vertex beside the graph.
void allocate_memory() {}

namespace {

struct Rejected {};

[[noreturn]] void leave_by_exception(int) {
    throw Rejected{};
}

// Small enough that a huge vertex count is rejected by the budget, not by the fuzzer's memory.
constexpr long long BUDGET = 16LL << 20;
constexpr long long BYTES_PER_VERTEX = 80;
const char *const FUZZ_FILE = "fuzz.graph";

// The console output of one call, kept in memory.
struct Console {
    char *out = nullptr;
    size_t outLength = 0;
    char *err = nullptr;
    size_t errLength = 0;
    FILE *savedOut = nullptr;
    FILE *savedErr = nullptr;

    void capture() {
        savedOut = stdout;
        savedErr = stderr;
        stdout = open_memstream(&out, &outLength);
        stderr = open_memstream(&err, &errLength);
    }
    void release() {
        fclose(stdout);
        fclose(stderr);
        stdout = savedOut;
        stderr = savedErr;
    }
    ~Console() {
        free(out);
        free(err);
    }
};

std::string expected_err(const PlainGraph &g) {
    if (!g.accepted) {
        return g.line > 0
                   ? std::string(FUZZ_FILE) + ":" + std::to_string(g.line) + ": " + g.problem + "\n"
                   : std::string(FUZZ_FILE) + ": " + g.problem + "\n";
    }
    const std::string stopped =
        plain_reader::stop_warning(FUZZ_FILE, g.stoppedLine, g.stoppedCharacter);
    if (!g.edgeCountWarning) {
        return stopped;
    }
    long long entries = 0;
    for (const auto &list : g.lists) {
        entries += (long long)list.size();
    }
    return stopped + FUZZ_FILE + ": warning: the header gives " + std::to_string(g.m) +
           " edges, the vertex lines hold " + std::to_string(entries / 2) + "\n";
}

std::string expected_out(const PlainGraph &g) {
    if (!g.accepted) {
        return "";
    }
    char line[160];
    snprintf(line, sizeof line, "finish reading\nnbNodes=%lld, nbEdges=%lld, graphDensity=%g\n\n",
             g.n, g.m, (double)g.m / (double)(g.n * (g.n - 1) / 2));
    return line;
}

void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    processEndHook = leave_by_exception;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    const GraphReadMode mode = {FUZZ_ID_BITS, "Error in read_graph()-1\n", BYTES_PER_VERTEX,
                                BUDGET};
    Console console;
    console.capture();
    bool accepted = true;
    try {
        load_graph_from_memory((const char *)data, (long long)size, FUZZ_FILE, mode);
    } catch (const Rejected &) {
        accepted = false;
    }
    console.release();

    const std::string text((const char *)data, size);
    const PlainGraph plain = plain_read_graph(text, FUZZ_ID_BITS, BUDGET, BYTES_PER_VERTEX);
    require(accepted == plain.accepted);
    require(std::string(console.out, console.outLength) == expected_out(plain));
    require(std::string(console.err, console.errLength) == expected_err(plain));
    if (accepted) {
        require(nbNodes == plain.n && nbEdges == plain.m);
        for (std::int64_t v = 0; v < nbNodes; v++) {
            const auto &list = plain.lists[(size_t)v];
            require(adjacLength[v] == (std::int64_t)list.size());
            require((adjacLength[v] == 0) == (adjacTable[v] == nullptr));
            for (std::int64_t j = 0; j < adjacLength[v]; j++) {
                require(adjacTable[v][j] == list[(size_t)j]);
            }
        }
    }
    free_graph();
    // the format hint of a rejection reads the same bytes: one line, or nothing
    const std::string hint = graph_format_hint((const char *)data, (long long)size, FUZZ_FILE);
    require(hint.empty() || (hint.rfind("hint: ", 0) == 0 && hint.find('\n') == std::string::npos));
    return 0;
}

#include "tabu/strength_budget.h"

#include <cstdio>

#include "common/fatal.h"
#include "common/graph.h"

#include "tabu/tabu.h"

namespace {

// Per vertex: the arrays of allocate_partition_state (two 32-bit membership arrays, six 64-bit
// arrays, the 32-bit tenures) and an exploration's private 32-bit membership copy.
constexpr long long kStateBytesPerVertex = 2 * 4 + 6 * 8 + 4 + 4;

// Per sampled vertex of the ADD exploration: its id, its age and the sort's suffix maximum.
constexpr long long kSampleBytes = 3 * 4;

} // namespace

void check_strength_memory() {
    const long long strength = initial_strength();
    const long long needed = strength * kSampleBytes;
    const long long budget = memory_budget_bytes();
    const long long left = budget - graph_memory_bytes() - nbNodes * kStateBytesPerVertex;
    if (needed > left) {
        fprintf(stderr,
                "Invalid L0: %g gives a perturbation strength of %lld vertices on %lld vertices; "
                "its samples need %lld bytes, more than the %lld bytes of memory left\n",
                L0, strength, (long long)nbNodes, needed, left < 0 ? 0 : left);
        end_process(-1);
    }
}

// The list of morsund's starts under --metis-starts.
#include "morsund/start_list.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bipartition.h"
#include "common/fatal.h"
#include "common/graph.h"

// Keeps the starts in one array of fixed capacity. start_metis_starts empties it, keep_metis_start
// appends copies that the list owns, and sort_metis_starts puts the lowest value first. Sorting
// belongs after the last append, since the seeded start reads entry 0's value as the best.
MetisStart *metisStarts = nullptr;
int metisStartCount = 0;

namespace {

int metisStartCapacity = 0;

} // namespace

void start_metis_starts(int capacity) {
    free_metis_starts();
    metisStarts = checked_alloc<MetisStart>(capacity, "the METIS starts");
    metisStartCapacity = capacity;
}

void keep_metis_start(int seed, int ufactor, const std::int32_t *flag) {
    // This check comes before a slot is taken, so a skipped start uses up no capacity.
    const PartitionCounts counts = count_partition(flag);
    if (counts.volume[0] == 0 || counts.volume[1] == 0) {
        if (seed == 0) {
            fprintf(stderr, "metis start file: a side of volume 0, skipped\n");
        } else {
            fprintf(stderr, "metis start %d: a side of volume 0, skipped\n", seed);
        }
        return;
    }
    if (metisStartCount >= metisStartCapacity) {
        fatal("metis starts: more starts than the list was made for\n");
    }
    MetisStart &start = metisStarts[metisStartCount++];
    start.seed = seed;
    start.ufactor = ufactor;
    start.value = objective_value(counts.cut, counts.volume[0], counts.volume[1]);
    start.flag = checked_alloc<std::int32_t>(nbNodes, "a METIS start");
    memcpy(start.flag, flag, (size_t)nbNodes * sizeof(std::int32_t));
}

void sort_metis_starts() {
    // Only the structs move, with their flag pointers; the membership arrays stay where they are.
    std::stable_sort(metisStarts, metisStarts + metisStartCount,
                     [](const MetisStart &a, const MetisStart &b) { return a.value < b.value; });
}

// Runs wrap around: with 3 starts, runs 0 to 4 take entries 0, 1, 2, 0, 1.
const MetisStart &metis_start_of_run(std::int32_t run) {
    return metisStarts[run % metisStartCount];
}

long long metis_starts_bytes() {
    return (long long)metisStartCount * (long long)nbNodes * (long long)sizeof(std::int32_t);
}

void free_metis_starts() {
    // The arrays go first, as the list holds the only pointers to them.
    for (int i = 0; i < metisStartCount; i++) {
        free(metisStarts[i].flag);
    }
    free(metisStarts);
    metisStarts = nullptr;
    metisStartCount = 0;
    metisStartCapacity = 0;
}

/*
 * Defines the shared bipartition variables and recomputes the counters from a membership array and
 * the loaded graph. count_sides stores the totals in the globals; recount_neighbour_sides fills
 * the per-vertex arrays, which must already have room for nbNodes entries.
 */
#include "common/bipartition.h"

#include "common/graph.h"

std::int64_t volumeS = 0;
std::int64_t volumeVS = 0;
std::int64_t sizeS = 0;
std::int64_t sizeVS = 0;
std::int64_t cG = 0;
std::int64_t *degvtoS = nullptr;
std::int64_t *degvtoVS = nullptr;
std::int32_t *setFlag = nullptr;
std::int64_t localBestSol = 0;
std::int32_t *globalsetFlag = nullptr;
std::int64_t globalBestSol = 0;

void recount_neighbour_sides(const std::int32_t *set) {
    for (std::int64_t i = 0; i < nbNodes; i++) {
        std::int64_t to_s = 0;
        for (std::int64_t j = 0; j < adjacLength[i]; j++) {
            if (set[adjacTable[i][j]] == 0) {
                to_s++;
            }
        }
        degvtoS[i] = to_s;
        // The remaining neighbours are on the other side: degree 5 with 2 in S leaves 3.
        degvtoVS[i] = adjacLength[i] - to_s;
    }
}

PartitionCounts count_partition(const std::int32_t *set) {
    PartitionCounts counts = {{0, 0}, {0, 0}, 0};
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] == 0) {
            counts.volume[0] += adjacLength[i];
            counts.size[0]++;
            // Only lists of S are scanned, so a cut edge counts once: the path 0-1-2 with sides 0,
            // 1, 0 has cut 2.
            for (std::int64_t j = 0; j < adjacLength[i]; j++) {
                if (set[adjacTable[i][j]] == 1) {
                    counts.cut++;
                }
            }
        } else {
            counts.volume[1] += adjacLength[i];
            counts.size[1]++;
        }
    }
    return counts;
}

void count_sides(const std::int32_t *set) {
    const PartitionCounts counts = count_partition(set);
    volumeS = counts.volume[0];
    volumeVS = counts.volume[1];
    sizeS = counts.size[0];
    sizeVS = counts.size[1];
    cG = counts.cut;
}

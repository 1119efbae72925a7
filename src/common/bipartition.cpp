#include "common/bipartition.h"

#include "common/graph.h"

void recount_neighbour_sides(const std::int32_t *set) {
    for (std::int64_t i = 0; i < nbNodes; i++) {
        std::int64_t to_s = 0;
        for (std::int64_t j = 0; j < adjacLength[i]; j++) {
            if (set[adjacTable[i][j]] == 0) {
                to_s++;
            }
        }
        degvtoS[i] = to_s;
        degvtoVS[i] = adjacLength[i] - to_s;
    }
}

void count_sides(const std::int32_t *set) {
    volumeS = 0;
    volumeVS = 0;
    sizeS = 0;
    sizeVS = 0;
    cG = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (set[i] == 0) {
            volumeS += adjacLength[i];
            sizeS++;
            for (std::int64_t j = 0; j < adjacLength[i]; j++) {
                if (set[adjacTable[i][j]] == 1) {
                    cG++;
                }
            }
        } else {
            volumeVS += adjacLength[i];
            sizeVS++;
        }
    }
}

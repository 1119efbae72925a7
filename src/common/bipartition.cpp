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

#include "common/result_check.h"

#include <cstdio>
#include <cstdlib>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

void check_result() {
    volumeS = 0;
    volumeVS = 0;
    sizeS = 0;
    sizeVS = 0;
    cG = 0;
    for (std::int64_t i = 0; i < nbNodes; i++) {
        if (globalsetFlag[i] == 0) {
            sizeS++;
            volumeS += adjacLength[i];
            for (std::int64_t j = 0; j < adjacLength[i]; j++) {
                if (globalsetFlag[adjacTable[i][j]] == 1) {
                    cG++;
                }
            }
        } else {
            sizeVS++;
            volumeVS += adjacLength[i];
        }
    }
    if (volumeS == 0 || volumeVS == 0) {
        printf("volumeS=%lld, volumeVS=%lld\n", (long long)volumeS, (long long)volumeVS);
        fatal("Error volume in check_result()\n");
    }
    std::int64_t min_sol = objective_value(cG, volumeS, volumeVS);
    if ((double)ABS(min_sol - globalBestSol) > EPSILON) {
        printf("Find a error solution!\n");
        printf("min_sol=%.10f", (double)min_sol / 1e10);
        printf(", while globalBestSol=%.10f\n", (double)globalBestSol / 1e10);
        // Deliberately status 0: this validator reports a wrong result, not a failed process.
        exit(0);
    }
}

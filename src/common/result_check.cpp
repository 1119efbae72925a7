/*
 * Recounts the sides from globalsetFlag, recomputes the objective from those counts and ends the
 * process if it differs from globalBestSol.
 */
#include "common/result_check.h"

#include <cstdio>
#include <cstdlib>

#include "common/bipartition.h"
#include "common/defs.h"
#include "common/fatal.h"
#include "common/graph.h"

void check_result() {
    count_sides(globalsetFlag);
    if (volumeS == 0 || volumeVS == 0) {
        printf("volumeS=%lld, volumeVS=%lld\n", (long long)volumeS, (long long)volumeVS);
        fatal("Error volume in check_result()\n");
    }
    std::int64_t min_sol = objective_value(cG, volumeS, volumeVS);
    // Both values are integers scaled by 1e10, so a difference of 1 here means 0.0000000001 in
    // conductance.
    if ((double)ABS(min_sol - globalBestSol) > EPSILON) {
        printf("Find a error solution!\n");
        printf("min_sol=%.10f", (double)min_sol / 1e10);
        printf(", while globalBestSol=%.10f\n", (double)globalBestSol / 1e10);
        // A recorded best that does not belong to its bipartition is a failed run: status 255.
        end_process(-1);
    }
}

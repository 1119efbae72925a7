// The seeded start of every morsund run and morsund's run function.
#include <cstdio>
#include <cstring>

#include "common/experiment.h"
#include "common/graph.h"

#include "tabu/state.h"
#include "tabu/tabu.h"

#include "morsund/metis_start.h"
#include "morsund/start_list.h"

std::int64_t metisBestSol = 0;

void initialize_metis_input() {
    const bool from_list = metisStartCount > 0;
    memcpy(setFlag, from_list ? metis_start_of_run(runIndex).flag : metisFlag, (size_t)nbNodes * 4);
    // The full rebuild; a side of volume 0 ends the process there ("Error sol in initialize()1").
    rebuild_state(setFlag);
    localBestSol = objective_value(cG, volumeS, volumeVS);
    metisBestSol = from_list ? metisStarts[0].value : localBestSol;
    record_run_best();
}

void Tavrix() {
    start_run();
    initialize_metis_input();
    const std::int64_t sol = localBestSol;
    printf("finish initializing\n");
    fflush(stdout);
    printf("localBestSol = %.10lf\n\n", (double)localBestSol / 1e10);
    search_until_time_limit(sol);
}

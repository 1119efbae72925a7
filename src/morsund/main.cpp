#include <string>

#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/state.h"

#include "tabu/tabu.h"

#include "morsund/memory.h"
#include "morsund/metis_start.h"

int main(int argc, char **argv) {
    if (argc != 11) {
        fatal_usage("<instanceName> <metisName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> "
                    "<P0>");
    }
    const char *instanceName = argv[1];
    const char *metisName = argv[2];
    const char *dataSet = argv[3];
    parse_search_parameters(argv + 4);
    // read by the input callback below, which can capture nothing
    static std::string metisPath;
    metisPath = std::string("./metis/") + dataSet + "/" + metisName;
    run_experiment(
        instanceName, dataSet,
        [](const char *instance_path) {
            read_graph(instance_path);
            read_metis(metisPath.c_str());
        },
        Tavrix, &metisBestSol);
    free_memory();
    return 0;
}

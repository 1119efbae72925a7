#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/state.h"

#include "tabu/greedy.h"
#include "tabu/tabu.h"

#include "kelvane/memory.h"

int main(int argc, char **argv) {
    if (argc != 10) {
        fatal_usage("<instanceName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>");
    }
    const char *instanceName = argv[1];
    const char *dataSet = argv[2];
    parse_search_parameters(argv + 3);
    run_experiment(instanceName, dataSet, read_graph, Tavrix, nullptr);
    free_memory();
    return 0;
}

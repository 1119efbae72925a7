#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"

#include "mollan/population.h"
#include "mollan/state.h"

int main(int argc, char **argv) {
    if (argc != 5) {
        fatal_usage("<instanceName> <dataSet> <runTime> <nbRepeat>");
    }
    const char *instanceName = argv[1];
    const char *dataSet = argv[2];
    runTime = parse_int_argument("runTime", argv[3], INT32_MIN);
    nbRepeat = parse_int_argument("nbRepeat", argv[4], 1);
    run_experiment(instanceName, dataSet, read_graph, Mollan, nullptr);
    free_memory();
    return 0;
}

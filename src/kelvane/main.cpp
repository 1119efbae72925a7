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
    runTime = parse_int_argument("runTime", argv[3], INT32_MIN);
    nbRepeat = parse_int_argument("nbRepeat", argv[4], 1);
    alfa = parse_int_argument("alfa", argv[5], INT32_MIN);
    D = parse_int_argument("D", argv[6], INT32_MIN);
    T = parse_int_argument("T", argv[7], INT32_MIN);
    L0 = parse_double_argument("L0", argv[8], 0.0);
    P0 = parse_double_argument("P0", argv[9], -1e300);
    run_experiment(instanceName, dataSet, read_graph, Tavrix, nullptr);
    free_memory();
    return 0;
}

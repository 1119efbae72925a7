#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/options.h"
#include "common/record.h"

#include "mollan/population.h"
#include "mollan/state.h"

namespace {

const ProgramDescription mollan = {
    "mollan", "<instanceName> <dataSet> <runTime> <nbRepeat>",
    "Searches for a bipartition of minimum conductance with a memetic algorithm: a population of\n"
    "100 bipartitions polished by local search, tournament parents, one-point crossover, descents\n"
    "with random restarts, until the run's time is up. Its search parameters are fixed.",
    "  instanceName  the graph file in ./instances/<dataSet>/; its name in every report\n"
    "  dataSet       the data set directory\n"
    "  runTime       seconds per run (integer)\n"
    "  nbRepeat      runs in the experiment (at least 1)\n"};

} // namespace

int main(int argc, char **argv) {
    argc = take_options(argc, argv, mollan);
    if (argc != 5) {
        fatal_usage("<instanceName> <dataSet> <runTime> <nbRepeat>");
    }
    runTime = parse_int_argument("runTime", argv[3], INT32_MIN);
    nbRepeat = parse_int_argument("nbRepeat", argv[4], 1);
    run_experiment({argv[1],
                    argv[2],
                    read_graph,
                    Mollan,
                    nullptr,
                    nullptr,
                    {{"runTime", json_number((long long)runTime)},
                     {"nbRepeat", json_number((long long)nbRepeat)}}});
    free_memory();
    return 0;
}

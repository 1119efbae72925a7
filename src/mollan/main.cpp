#include <string>

#include "common/arguments.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/options.h"

#include "mollan/population.h"
#include "mollan/state.h"

namespace {

const char *const USAGE = "<instanceName> <dataSet> <runTime> <nbRepeat>";

} // namespace

int main(int argc, char **argv) {
    const std::string parameters =
        std::string("  instanceName  the graph file in ./instances/<dataSet>/; its name in every "
                    "report\n"
                    "  dataSet       the data set directory\n") +
        RUN_PARAMETER_HELP;
    const ProgramDescription mollan = {
        "mollan", USAGE,
        "Searches for a bipartition of minimum conductance with a memetic algorithm: a population "
        "of\n"
        "100 bipartitions polished by local search, tournament parents, one-point crossover, "
        "descents\n"
        "with random restarts, until the run's time is up. Its search parameters are fixed.",
        parameters.c_str()};
    argc = take_options(argc, argv, mollan);
    if (argc != 5) {
        fatal_usage(USAGE);
    }
    parse_run_parameters(argv + 3);
    run_experiment(
        {argv[1], argv[2], read_graph, Mollan, nullptr, nullptr, run_parameter_record()});
    free_memory();
    return 0;
}

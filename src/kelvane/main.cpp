/*
 * Entry point that turns a command line into one experiment. Options are taken out first, then the
 * remaining arguments decide between a lone graph path and the positional form. Either way the
 * search parameters are parsed, and run_experiment receives read_graph as the reader, Tavrix as
 * the run function and the polish hooks chosen at build time. Both forms end in the same release
 * of memory.
 */
#include <string>

#include "common/arguments.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/options.h"
#include "common/output_files.h"

#include "tabu/memory.h"
#include "tabu/search_parameters.h"

#include "kelvane/greedy.h"
#include "kelvane/memory.h"

#if POLISH_AVAILABLE
#include "polish/polish.h"
#include "polish/run_polish.h"
#endif

namespace {

const char *const USAGE = "<instanceName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>";

// What --polish calls: the flow polish of src/polish when the program is built with it.
#if POLISH_AVAILABLE
const RunPolish POLISH = {nullptr, [] { check_polish_memory(search_memory_bytes()); },
                          polish_run_best};
#else
// Without the polish build both hooks are null and only the package constant is set.
const RunPolish POLISH = {POLISH_FLOW_PACKAGE, nullptr, nullptr};
#endif

} // namespace

int main(int argc, char **argv) {
    prepare_outputs();
    // A named string, so that the c_str() pointer in the description stays valid through main.
    const std::string parameters =
        std::string("  instanceName  the graph file in ./instances/<dataSet>/; its name in every "
                    "report\n"
                    "  dataSet       the data set directory\n") +
        search_parameter_help();
    const ProgramDescription kelvane = {
        "kelvane",
        USAGE,
        "Searches for a bipartition of minimum conductance: ten randomised greedy constructions "
        "give\n"
        "the start of each run, then tabu search over the boundary alternates with perturbations\n"
        "until the run's time is up. nbRepeat runs, each reported with its best and hit time.",
        parameters.c_str(),
        &search_parameter_options(),
        9,
        "GRAPH [options]",
        false};
    argc = take_options(argc, argv, kelvane);
    if (command_form(argc, kelvane) == CommandForm::GRAPH_PATH) {
        // Parsing comes before the setup because search_parameter_record() is called while the
        // setup is built.
        parse_search_parameters(parameter_option_arguments().data());
        ExperimentSetup setup = {
            nullptr, nullptr, read_graph, Tavrix, nullptr, nullptr, search_parameter_record(),
            &POLISH};
        setup.graphPath = argv[1];
        run_experiment(setup);
    } else {
        // argv[1] and argv[2] name the instance and data set, so the search parameters start at
        // argv[3], runTime.
        parse_search_parameters(positional_arguments(argv + 3, search_parameter_options()).data());
        run_experiment({argv[1], argv[2], read_graph, Tavrix, nullptr, nullptr,
                        search_parameter_record(), &POLISH});
    }
    free_memory();
    return 0;
}

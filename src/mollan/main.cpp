/*
 * Turns the command line into one experiment on the memetic search. Either a graph path with
 * options or the positional form of USAGE is accepted, and both end in run_experiment with the
 * same reader, search and polish. In each branch the run parameters are parsed before
 * run_parameter_record() is called for the setup.
 */
#include <string>

#include "common/arguments.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/options.h"
#include "common/output_files.h"

#include "mollan/population.h"
#include "mollan/state.h"

#if POLISH_AVAILABLE
#include "polish/polish.h"
#include "polish/run_polish.h"
#endif

namespace {

const char *const USAGE = "<instanceName> <dataSet> <runTime> <nbRepeat>";

// What --polish calls: the flow polish of src/polish when the program is built with it.
#if POLISH_AVAILABLE
const RunPolish POLISH = {nullptr, [] { check_polish_memory(state_memory_bytes()); },
                          polish_run_best};
#else
// Without the polish both callbacks are null and only the package text is set, the reverse of the
// other branch.
const RunPolish POLISH = {POLISH_FLOW_PACKAGE, nullptr, nullptr};
#endif

} // namespace

int main(int argc, char **argv) {
    prepare_outputs();
    // A named local, because the pointer from c_str() below is valid only while this string lives
    // unchanged.
    const std::string parameters =
        std::string("  instanceName  the graph file in ./instances/<dataSet>/; its name in every "
                    "report\n"
                    "  dataSet       the data set directory\n") +
        RUN_PARAMETER_HELP;
    const ProgramDescription mollan = {
        "mollan",
        USAGE,
        "Searches for a bipartition of minimum conductance with a memetic algorithm: a population "
        "of\n"
        "100 bipartitions polished by local search, tournament parents, one-point crossover, "
        "descents\n"
        "with random restarts, until the run's time is up. Its search parameters are fixed.",
        parameters.c_str(),
        &run_parameter_options(),
        4,
        "GRAPH [options]",
        false};
    // Replaces argc, so the form is chosen from the count left by take_options.
    argc = take_options(argc, argv, mollan);
    if (command_form(argc, mollan) == CommandForm::GRAPH_PATH) {
        parse_run_parameters(parameter_option_arguments().data());
        ExperimentSetup setup = {
            nullptr, nullptr, read_graph, Mollan, nullptr, nullptr, run_parameter_record(),
            &POLISH};
        // Names the graph in place of the instance and data set, both null here.
        setup.graphPath = argv[1];
        run_experiment(setup);
    } else {
        // argv[1] and argv[2] are instance and data set, so run parameters start at argv[3].
        parse_run_parameters(positional_arguments(argv + 3, run_parameter_options()).data());
        run_experiment({argv[1], argv[2], read_graph, Mollan, nullptr, nullptr,
                        run_parameter_record(), &POLISH});
    }
    free_memory();
    return 0;
}

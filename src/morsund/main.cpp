#include <string>

#include "common/experiment.h"
#include "common/fatal.h"
#include "common/options.h"
#include "common/output_files.h"

#include "tabu/memory.h"
#include "tabu/search_parameters.h"

#include "morsund/memory.h"
#include "morsund/metis_start.h"

#if POLISH_AVAILABLE
#include "polish/polish.h"
#include "polish/run_polish.h"
#endif

namespace {

const char *const USAGE =
    "<instanceName> <metisName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>";

// read by the input callback below, which can capture nothing
std::string metisPath;

// What --polish calls: the flow polish of src/polish when the program is built with it.
#if POLISH_AVAILABLE
const RunPolish POLISH = {nullptr, [] { check_polish_memory(search_memory_bytes()); },
                          polish_run_best, polish_memory_bytes};
#else
const RunPolish POLISH = {POLISH_FLOW_PACKAGE, nullptr, nullptr, nullptr};
#endif

} // namespace

int main(int argc, char **argv) {
    prepare_outputs();
    const std::string parameters =
        std::string("  instanceName  the graph file in ./instances/<dataSet>/; its name in every "
                    "report\n"
                    "  metisName     the partition file in ./metis/<dataSet>/ (one line of 0 or 1 "
                    "per vertex)\n"
                    "  dataSet       the data set directory\n") +
        search_parameter_help();
    const ProgramDescription morsund = {
        "morsund", USAGE,
        "Searches for a bipartition of minimum conductance, starting every run from a two-way\n"
        "partition computed beforehand by gpmetis: tabu search over the boundary alternates with\n"
        "perturbations until the run's time is up. Also reports the improvement on that "
        "partition.",
        parameters.c_str()};
    argc = take_options(argc, argv, morsund);
    if (argc != 11) {
        fatal_usage(USAGE);
    }
    parse_search_parameters(argv + 4);
    metisPath = std::string("./metis/") + argv[3] + "/" + argv[2];
    run_experiment({argv[1], argv[3],
                    [](const char *instance_path) {
                        read_graph(instance_path);
                        read_metis(metisPath.c_str());
                    },
                    Tavrix, &metisBestSol, metisPath.c_str(), search_parameter_record(), &POLISH,
                    search_memory_bytes});
    free_memory();
    return 0;
}

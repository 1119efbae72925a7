#include <string>

#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/options.h"
#include "common/record.h"

#include "tabu/memory.h"
#include "tabu/tabu.h"

#include "morsund/memory.h"
#include "morsund/metis_start.h"

namespace {

const ProgramDescription morsund = {
    "morsund", "<instanceName> <metisName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>",
    "Searches for a bipartition of minimum conductance, starting every run from a two-way\n"
    "partition computed beforehand by gpmetis: tabu search over the boundary alternates with\n"
    "perturbations until the run's time is up. Also reports the improvement on that partition.",
    "  instanceName  the graph file in ./instances/<dataSet>/; its name in every report\n"
    "  metisName     the partition file in ./metis/<dataSet>/ (one line of 0 or 1 per vertex)\n"
    "  dataSet       the data set directory\n"
    "  runTime       seconds per run (integer)\n"
    "  nbRepeat      runs in the experiment (at least 1)\n"
    "  alfa          tabu tenure multiplier (integer)\n"
    "  D             tabu search depth: moves without improvement that end a phase (integer)\n"
    "  T             stagnation threshold of the outer loop (integer)\n"
    "  L0            perturbation strength as a fraction of the vertex count (at least 0)\n"
    "  P0            lower bound of the probability of a directed perturbation\n"};

// read by the input callback below, which can capture nothing
std::string metisPath;

} // namespace

int main(int argc, char **argv) {
    argc = take_options(argc, argv, morsund);
    if (argc != 11) {
        fatal_usage("<instanceName> <metisName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> "
                    "<P0>");
    }
    parse_search_parameters(argv + 4);
    metisPath = std::string("./metis/") + argv[3] + "/" + argv[2];
    run_experiment({argv[1],
                    argv[3],
                    [](const char *instance_path) {
                        read_graph(instance_path);
                        read_metis(metisPath.c_str());
                    },
                    Tavrix,
                    &metisBestSol,
                    metisPath.c_str(),
                    {{"runTime", json_number((long long)runTime)},
                     {"nbRepeat", json_number((long long)nbRepeat)},
                     {"alfa", json_number((long long)alfa)},
                     {"D", json_number((long long)D)},
                     {"T", json_number((long long)T)},
                     {"L0", json_number(L0)},
                     {"P0", json_number(P0)}}});
    free_memory();
    return 0;
}

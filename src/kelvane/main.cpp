#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/options.h"
#include "common/record.h"

#include "tabu/memory.h"
#include "tabu/tabu.h"

#include "kelvane/greedy.h"
#include "kelvane/memory.h"

namespace {

const ProgramDescription kelvane = {
    "kelvane", "<instanceName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>",
    "Searches for a bipartition of minimum conductance: ten randomised greedy constructions give\n"
    "the start of each run, then tabu search over the boundary alternates with perturbations\n"
    "until the run's time is up. nbRepeat runs, each reported with its best and hit time.",
    "  instanceName  the graph file in ./instances/<dataSet>/; its name in every report\n"
    "  dataSet       the data set directory\n"
    "  runTime       seconds per run (integer)\n"
    "  nbRepeat      runs in the experiment (at least 1)\n"
    "  alfa          tabu tenure multiplier (integer)\n"
    "  D             tabu search depth: moves without improvement that end a phase (integer)\n"
    "  T             stagnation threshold of the outer loop (integer)\n"
    "  L0            perturbation strength as a fraction of the vertex count (at least 0)\n"
    "  P0            lower bound of the probability of a directed perturbation\n"};

} // namespace

int main(int argc, char **argv) {
    argc = take_options(argc, argv, kelvane);
    if (argc != 10) {
        fatal_usage("<instanceName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>");
    }
    parse_search_parameters(argv + 3);
    run_experiment({argv[1],
                    argv[2],
                    read_graph,
                    Tavrix,
                    nullptr,
                    nullptr,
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

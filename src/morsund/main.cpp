#include <cstdio>
#include <ctime>
#include <string>

#include "common/arguments.h"
#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"
#include "common/graph.h"
#include "common/options.h"
#include "common/output_files.h"
#include "common/record.h"

#include "tabu/memory.h"
#include "tabu/search_parameters.h"

#include "morsund/memory.h"
#include "morsund/metis_start.h"
#include "morsund/metis_starts.h"

#if POLISH_AVAILABLE
#include "polish/polish.h"
#include "polish/run_polish.h"
#endif

namespace {

const char *const USAGE =
    "<instanceName> <metisName> <dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>";

// read by the input callbacks below, which can capture nothing
std::string metisPath;
#if METIS_AVAILABLE
bool readMetisFile = true; // false for the metisName "-" under --metis-starts
RecordedStarts recordedStarts;
#endif

// The start partition file of the graph-path form: the --metis file as given, or "" when
// --metis-starts computes every start. Without either the command line is rejected with one line
// and status 255.
std::string path_form_start_partition() {
    if (metisOption != nullptr) {
        return metisOption;
    }
    if (metisStartsOption == 0) {
        fatal_argument("morsund: a graph path needs the start of its runs: --metis=PART (a "
                       "partition file), or --metis-starts=K (see morsund --help)");
    }
    return "";
}

// The inputs without --metis-starts: the graph, then the partition file.
void read_graph_and_partition(const char *instance_path) {
    read_graph(instance_path);
    read_metis(metisPath.c_str());
}

// What --polish calls: the flow polish of src/polish when the program is built with it. The
// kept starts of --metis-starts stay beside the state during the runs.
#if POLISH_AVAILABLE
const RunPolish POLISH = {nullptr,
                          [] { check_polish_memory(search_memory_bytes() + metis_starts_bytes()); },
                          polish_run_best};
#else
const RunPolish POLISH = {POLISH_FLOW_PACKAGE, nullptr, nullptr};
#endif

#if METIS_AVAILABLE
// The starts of --metis-starts, once, after the graph: their fit checked, the file's partition
// read (unless metisName is "-"), the starts computed and listed for the record. Their seconds
// come from two readings of CLOCK_MONOTONIC, one right before the computation and one right after
// it; no run clock is read. Every start skipped ends the process with status 255.
void read_graph_and_compute_starts(const char *instance_path) {
    read_graph(instance_path);
    check_metis_starts_fit(metisStartsOption, search_memory_bytes());
    if (readMetisFile) {
        read_metis(metisPath.c_str());
    }
    timespec before;
    timespec after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    build_metis_starts(metisFlag, metisStartsOption);
    clock_gettime(CLOCK_MONOTONIC, &after);
    if (metisStartCount == 0) {
        fprintf(stderr, "metis starts: every start has a side of volume 0; no run can start\n");
        end_process(-1);
    }
    recordedStarts.seconds = elapsed_seconds(before, after);
    for (int i = 0; i < metisStartCount; i++) {
        const MetisStart &start = metisStarts[i];
        recordedStarts.starts.push_back({start.seed == 0 ? metisPath.c_str() : nullptr, start.seed,
                                         start.ufactor, start.value});
    }
    metisBestSol = metisStarts[0].value;
}
#endif

} // namespace

int main(int argc, char **argv) {
    prepare_outputs();
    const std::string parameters =
        std::string("  instanceName  the graph file in ./instances/<dataSet>/; its name in every "
                    "report\n"
                    "  metisName     the partition file in ./metis/<dataSet>/ (one line of 0 or 1 "
                    "per vertex);\n"
                    "                - with --metis-starts for none\n"
                    "  dataSet       the data set directory\n") +
        search_parameter_help();
    const ProgramDescription morsund = {
        "morsund",
        USAGE,
        "Searches for a bipartition of minimum conductance, starting every run from a two-way\n"
        "partition computed beforehand by gpmetis: tabu search over the boundary alternates with\n"
        "perturbations until the run's time is up. Also reports the improvement on that "
        "partition.",
        parameters.c_str(),
        &search_parameter_options(),
        10,
        "GRAPH --metis=PART [options]",
        true,
        true};
    argc = take_options(argc, argv, morsund);
    ExperimentSetup setup = {
        nullptr, nullptr, read_graph_and_partition, Tavrix, &metisBestSol, nullptr, {}, &POLISH};
    // whether a partition file is read beside --metis-starts' computed starts
    [[maybe_unused]] bool read_file = true;
    if (command_form(argc, morsund) == CommandForm::GRAPH_PATH) {
        parse_search_parameters(parameter_option_arguments().data());
        metisPath = path_form_start_partition();
        read_file = !metisPath.empty();
        setup.graphPath = argv[1];
    } else {
        parse_search_parameters(positional_arguments(argv + 4, search_parameter_options()).data());
        metisPath = std::string("./metis/") + argv[3] + "/" + argv[2];
        read_file = std::string(argv[2]) != "-";
        setup.instanceName = argv[1];
        setup.dataSet = argv[3];
    }
    setup.metisPath = metisPath.c_str();
    setup.parameters = search_parameter_record();
    if (metisStartsOption != 0) {
#if METIS_AVAILABLE
        readMetisFile = read_file;
        setup.readInputs = read_graph_and_compute_starts;
        setup.metisStarts = &recordedStarts;
#else
        fatal_argument("Invalid --metis-starts: this build has no METIS starts; it needs %s "
                       "(install it and rebuild)",
                       METIS_PACKAGE);
#endif
    }
    run_experiment(setup);
    free_memory();
    return 0;
}

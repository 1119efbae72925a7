/*
 * Turns the command line into the search parameters and describes them for the options, the help
 * and the record. The order runTime, nbRepeat, alfa, D, T, L0, P0 is shared by the option list,
 * the argument indices, the help and the record entries, so a new parameter has to be added to
 * each at the same place. initial_strength depends on nbNodes as well as L0, so its result follows
 * the graph in use.
 */
#include "tabu/search_parameters.h"

#include <string>

#include "common/arguments.h"
#include "common/graph.h"

std::int32_t alfa = 0;
std::int32_t D = 0;
std::int32_t T = 0;
double L0 = 0.0;
double P0 = 0.0;

const std::vector<ParameterOption> &search_parameter_options() {
    static const std::vector<ParameterOption> options = [] {
        std::vector<ParameterOption> all = run_parameter_options();
        all.push_back({"alfa", "--alfa", "10", "tabu tenure multiplier (integer)"});
        all.push_back(
            {"D", "--depth", "5000", "moves without improvement that end a tabu phase (integer)"});
        all.push_back(
            {"T", "--threshold", "1000", "stagnation threshold of the outer loop (integer)"});
        all.push_back({"L0", "--strength", "0.01",
                       "perturbation strength as a fraction of the vertex count"});
        all.push_back({"P0", "--probability", "0.8",
                       "lower bound of the probability of a directed perturbation"});
        return all;
    }();
    return options;
}

void parse_search_parameters(const ParameterArgument *args) {
    read_run_parameters(args);
    // The lowest 32-bit value as minimum lets out-of-range integers through the conversion, so
    // that they reach the warnings below instead of being refused.
    alfa = parse_int_argument(args[2], INT32_MIN);
    D = parse_int_argument(args[3], INT32_MIN);
    T = parse_int_argument(args[4], INT32_MIN);
    L0 = parse_double_argument(args[5], 0.0);
    P0 = parse_double_argument(args[6], -1e300);
    warn_run_parameter_ranges(args);
    warn_outside_range(args[2], alfa >= 1, "at least 1");
    warn_outside_range(args[3], D >= 0, "at least 0");
    warn_outside_range(args[4], T >= 0, "at least 0");
    warn_outside_range(args[5], L0 <= 1.0, "0 to 1");
    warn_outside_range(args[6], P0 >= 0.0 && P0 <= 1.0, "0 to 1");
}

std::int32_t initial_strength() {
    const double strength = (double)nbNodes * L0;
    // Tested before the cast, because converting a double too large for the integer type is
    // undefined. 12345 vertices at L0 = 0.01 give 123.45, so 123.
    if (strength >= (double)INT32_MAX) {
        return INT32_MAX;
    }
    return (std::int32_t)strength;
}

const char *search_parameter_help() {
    // Static, so that the pointer returned from c_str stays valid after the call.
    static const std::string help =
        std::string(RUN_PARAMETER_HELP) +
        "  alfa          tabu tenure multiplier (integer)\n"
        "  D             tabu search depth: moves without improvement that end a phase (integer)\n"
        "  T             stagnation threshold of the outer loop (integer)\n"
        "  L0            perturbation strength as a fraction of the vertex count (at least 0)\n"
        "  P0            lower bound of the probability of a directed perturbation\n";
    return help.c_str();
}

std::vector<RecordedParameter> search_parameter_record() {
    std::vector<RecordedParameter> entries = run_parameter_record();
    entries.push_back({"alfa", json_number((long long)alfa)});
    entries.push_back({"D", json_number((long long)D)});
    entries.push_back({"T", json_number((long long)T)});
    entries.push_back({"L0", json_number(L0)});
    entries.push_back({"P0", json_number(P0)});
    return entries;
}

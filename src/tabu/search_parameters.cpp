#include "tabu/search_parameters.h"

#include <string>

#include "common/arguments.h"
#include "common/graph.h"

std::int32_t alfa = 0;
std::int32_t D = 0;
std::int32_t T = 0;
double L0 = 0.0;
double P0 = 0.0;

void parse_search_parameters(char *const *args) {
    parse_run_parameters(args);
    alfa = parse_int_argument("alfa", args[2], INT32_MIN);
    D = parse_int_argument("D", args[3], INT32_MIN);
    T = parse_int_argument("T", args[4], INT32_MIN);
    L0 = parse_double_argument("L0", args[5], 0.0);
    P0 = parse_double_argument("P0", args[6], -1e300);
}

std::int32_t initial_strength() {
    const double strength = (double)nbNodes * L0;
    if (strength >= (double)INT32_MAX) {
        return INT32_MAX;
    }
    return (std::int32_t)strength;
}

const char *search_parameter_help() {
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

#include "tabu/search_parameters.h"

#include "common/clock.h"
#include "common/experiment.h"
#include "common/graph.h"

std::int32_t alfa = 0;
std::int32_t D = 0;
std::int32_t T = 0;
double L0 = 0.0;
double P0 = 0.0;

void parse_search_parameters(char *const *args) {
    runTime = parse_int_argument("runTime", args[0], INT32_MIN);
    nbRepeat = parse_int_argument("nbRepeat", args[1], 1);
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

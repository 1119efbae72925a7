// The search parameters of kelvane and morsund, set once per invocation from the command line.
#pragma once

#include <cstdint>
#include <vector>

#include "common/arguments.h"
#include "common/record.h"

extern std::int32_t alfa; // tabu tenure multiplier
extern std::int32_t D;    // consecutive non-improving moves that end a tabu phase
extern std::int32_t T;    // stagnation threshold of the outer loop
extern double L0;         // perturbation strength as a fraction of nbNodes
extern double P0;         // lower bound of the probability of a directed perturbation

// runTime, nbRepeat, alfa, D, T, L0 and P0 as options of the graph-path form, in this order.
const std::vector<ParameterOption> &search_parameter_options();

// Sets runTime, nbRepeat, alfa, D, T, L0 and P0 from the seven arguments args[0 .. 6], in this
// order, each converted strictly (nbRepeat at least 1, L0 not negative). Then a value outside
// its range (runTime, D and T below 0, alfa below 1, L0 above 1, P0 outside 0 to 1) gets one
// warning line each on stderr, and the experiment runs with it.
void parse_search_parameters(const ParameterArgument *args);

// nbNodes x L0 truncated to a 32-bit strength (saturated instead of overflowing).
std::int32_t initial_strength();

// The help lines of runTime, nbRepeat, alfa, D, T, L0 and P0, in command-line order.
const char *search_parameter_help();

// runTime, nbRepeat, alfa, D, T, L0 and P0 as the record gives them, in command-line order.
std::vector<RecordedParameter> search_parameter_record();

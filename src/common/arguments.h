// The conversions of the run parameters, and the two that every program takes first: runTime
// and nbRepeat.
#pragma once

#include <cstdint>
#include <vector>

#include "common/options.h"
#include "common/record.h"

// The positional arguments args[0 .. count) as the parameters named by options[0 .. count).
std::vector<ParameterArgument> positional_arguments(char *const *args,
                                                    const std::vector<ParameterOption> &options);

// Strict conversions: the whole text must be a number (atoi and atof would read 0 or a prefix).
// A bad value, or an integer that does not fit in 32 bits ("out of range"), prints one line
// naming the parameter (or its option) on stderr and ends the process with status 255, before
// any file is opened.
std::int32_t parse_int_argument(const ParameterArgument &argument, long long minimum);
double parse_double_argument(const ParameterArgument &argument, double minimum);

// One warning line on stderr naming the parameter, its value and its range when the value lies
// outside it (inside false); the experiment runs with the value all the same.
void warn_outside_range(const ParameterArgument &argument, bool inside, const char *range);

// Sets runTime and nbRepeat (at least 1) from args[0] and args[1].
void read_run_parameters(const ParameterArgument *args);
// The warning of a negative runTime (read_run_parameters first).
void warn_run_parameter_ranges(const ParameterArgument *args);
// Both: every conversion first, then the warnings.
void parse_run_parameters(const ParameterArgument *args);

// runTime and nbRepeat as options of the graph-path form, in positional order.
const std::vector<ParameterOption> &run_parameter_options();

// The help lines of runTime and nbRepeat, as each program's --help lists them.
extern const char *const RUN_PARAMETER_HELP;

// runTime and nbRepeat as the record gives them, in command-line order.
std::vector<RecordedParameter> run_parameter_record();

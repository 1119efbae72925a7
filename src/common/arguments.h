// The conversions of the positional arguments, and the two run parameters that every program
// takes first: runTime and nbRepeat.
#pragma once

#include <cstdint>
#include <vector>

#include "common/record.h"

// Strict conversions of numeric arguments: the whole text must be a number (atoi and atof would
// read 0 or a prefix). A bad value prints one line naming the argument on stderr and ends the
// process with status 255, before any file is opened.
std::int32_t parse_int_argument(const char *name, const char *text, long long minimum);
double parse_double_argument(const char *name, const char *text, double minimum);

// Sets runTime and nbRepeat (at least 1) from args[0] and args[1].
void parse_run_parameters(char *const *args);

// The help lines of runTime and nbRepeat, as each program's --help lists them.
extern const char *const RUN_PARAMETER_HELP;

// runTime and nbRepeat as the record gives them, in command-line order.
std::vector<RecordedParameter> run_parameter_record();

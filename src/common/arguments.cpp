/*
 * Turns command-line texts into checked numbers and keeps the two common run parameters in the
 * globals runTime and nbRepeat. The conversions report a bad text through fatal_argument, under
 * the label of its parameter. Converting and warning are separate steps, so a caller can convert
 * all its parameters before the first warning is printed. The range warning reads the stored
 * global, not the text, and therefore has to follow the conversion.
 */
#include "common/arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"

namespace {

// How messages name a parameter: by the option it came from, else by its positional name.
const char *label_of(const ParameterArgument &argument) {
    return argument.option != nullptr ? argument.option : argument.name;
}

} // namespace

std::vector<ParameterArgument> positional_arguments(char *const *args,
                                                    const std::vector<ParameterOption> &options) {
    std::vector<ParameterArgument> arguments;
    // args must hold at least options.size() texts. The option stays null, which makes messages
    // use the positional name.
    for (size_t k = 0; k < options.size(); k++) {
        arguments.push_back({options[k].name, nullptr, args[k]});
    }
    return arguments;
}

std::int32_t parse_int_argument(const ParameterArgument &argument, long long minimum) {
    const char *text = argument.text;
    char *end = nullptr;
    // strtoll sets errno on failure but does not clear it on success, so an old ERANGE would
    // reject a good value.
    errno = 0;
    long long value = strtoll(text, &end, 10);
    // The first test catches "" and "abc", the second "12x". Leading white space passes, since
    // strtoll skips it.
    if (end == text || *end != '\0') {
        fatal_argument("Invalid %s: '%s' is not an integer", label_of(argument), text);
    }
    // ERANGE covers texts beyond long long; the bounds cover values such as 3000000000, which the
    // cast below could not keep.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        fatal_argument("Invalid %s: '%s' is out of range (integers from -2147483648 to "
                       "2147483647)",
                       label_of(argument), text);
    }
    if (value < minimum) {
        fatal_argument("Invalid %s: %lld is below %lld", label_of(argument), value, minimum);
    }
    return (std::int32_t)value;
}

double parse_double_argument(const ParameterArgument &argument, double minimum) {
    const char *text = argument.text;
    char *end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (end == text || *end != '\0') {
        fatal_argument("Invalid %s: '%s' is not a number", label_of(argument), text);
    }
    if (errno == ERANGE) {
        fatal_argument("Invalid %s: '%s' is out of range (beyond what a double holds)",
                       label_of(argument), text);
    }
    // strtod accepts "inf" and "nan". NaN must be stopped here because the comparison with minimum
    // would be false for it.
    if (!std::isfinite(value)) {
        fatal_argument("Invalid %s: '%s' is not a number", label_of(argument), text);
    }
    if (value < minimum) {
        fatal_argument("Invalid %s: %s is below %g", label_of(argument), text, minimum);
    }
    return value;
}

void warn_outside_range(const ParameterArgument &argument, bool inside, const char *range) {
    if (inside) {
        return;
    }
    if (argument.option != nullptr) {
        fprintf(stderr,
                "Warning: %s (%s) = %s is outside its range (%s); the experiment runs with "
                "it\n",
                argument.name, argument.option, argument.text, range);
    } else {
        fprintf(stderr, "Warning: %s = %s is outside its range (%s); the experiment runs with it\n",
                argument.name, argument.text, range);
    }
}

void read_run_parameters(const ParameterArgument *args) {
    // INT32_MIN as the minimum disables the lower bound: a runTime of -5 is stored and only warned
    // about later, while an nbRepeat of 0 is fatal.
    runTime = parse_int_argument(args[0], INT32_MIN);
    nbRepeat = parse_int_argument(args[1], 1);
}

void warn_run_parameter_ranges(const ParameterArgument *args) {
    warn_outside_range(args[0], runTime >= 0, "at least 0");
}

void parse_run_parameters(const ParameterArgument *args) {
    read_run_parameters(args);
    warn_run_parameter_ranges(args);
}

const std::vector<ParameterOption> &run_parameter_options() {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<ParameterOption> options = {
        {"runTime", "--time", "10", "seconds per run (integer)"},
        {"nbRepeat", "--repeats", "1", "runs in the experiment (at least 1)"},
    };
    return options;
}

const char *const RUN_PARAMETER_HELP = "  runTime       seconds per run (integer)\n"
                                       "  nbRepeat      runs in the experiment (at least 1)\n";

std::vector<RecordedParameter> run_parameter_record() {
    return {{"runTime", json_number((long long)runTime)},
            {"nbRepeat", json_number((long long)nbRepeat)}};
}

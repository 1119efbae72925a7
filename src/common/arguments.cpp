#include "common/arguments.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "common/clock.h"
#include "common/experiment.h"
#include "common/fatal.h"

std::int32_t parse_int_argument(const char *name, const char *text, long long minimum) {
    char *end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) {
        fatal_argument("Invalid %s: '%s' is not an integer", name, text);
    }
    if (value < minimum) {
        fatal_argument("Invalid %s: %lld is below %lld", name, value, minimum);
    }
    return (std::int32_t)value;
}

double parse_double_argument(const char *name, const char *text, double minimum) {
    char *end = nullptr;
    errno = 0;
    double value = strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value)) {
        fatal_argument("Invalid %s: '%s' is not a number", name, text);
    }
    if (value < minimum) {
        fatal_argument("Invalid %s: %s is below %g", name, text, minimum);
    }
    return value;
}

void parse_run_parameters(char *const *args) {
    runTime = parse_int_argument("runTime", args[0], INT32_MIN);
    nbRepeat = parse_int_argument("nbRepeat", args[1], 1);
}

const char *const RUN_PARAMETER_HELP = "  runTime       seconds per run (integer)\n"
                                       "  nbRepeat      runs in the experiment (at least 1)\n";

std::vector<RecordedParameter> run_parameter_record() {
    return {{"runTime", json_number((long long)runTime)},
            {"nbRepeat", json_number((long long)nbRepeat)}};
}

/*
 * Turns the command line into option globals plus a compacted argv of positional arguments.
 * take_options must run first: it binds the program's parameter table, stores the options and
 * returns the new argument count. command_form then takes that count and decides between the
 * graph-path form and the positional form, using pathFormOption to refuse options that do not
 * belong to the latter. parameter_option_arguments merges the given parameters with the table's
 * defaults. Invalid input ends the process through the fatal functions, so the code after a
 * rejection relies on them not returning.
 */
#include "common/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/fatal.h"

// 0 means not given, which is unambiguous because parse_seed refuses 0; metisStartsOption uses 0
// in the same way.
std::uint32_t seedOption = 0;
const char *recordPath = nullptr;
const char *tracePath = nullptr;
const char *partitionPath = nullptr;
const char *statisticsPath = nullptr;
const char *resultPath = nullptr;
const char *metisOption = nullptr;
bool polishOption = false;
int metisStartsOption = 0;
const char *programName = "";

const char *project_version() {
    return PROJECT_VERSION_TEXT;
}

namespace {

// The parameters of the graph-path form (the program's table) and what the command line gave:
// for each, the option as written (null when not given) and its value.
const std::vector<ParameterOption> *parameterTable = nullptr;
// Both vectors run parallel to parameterTable and are sized by take_options. givenText points into
// the argv strings, so those must stay alive and unchanged.
std::vector<std::string> givenOption;
std::vector<const char *> givenText;
// The first option of the graph-path form on the line, as written, or "": the positional form
// rejects it.
std::string pathFormOption;

[[noreturn]] void reject_option(const std::string &message) {
    // The message goes through "%s" because it can contain user text, in which a '%' would
    // otherwise be taken as a conversion.
    fatal_argument("%s", message.c_str());
}

bool is_help(const char *arg) {
    return strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0 || strcmp(arg, "-help") == 0;
}

// Ends the process with end_process after check_standard_output, so take_options does not go on to
// parse the remaining arguments. The usage lines and the parameter list come from the program's
// description, while the other texts are fixed here and must be kept in step with the parser by
// hand.
void print_help(const ProgramDescription &program) {
    printf("Usage: %s %s\n       %s [options] %s\n\n%s\n\n", program.name, program.pathUsage,
           program.name, program.usage, program.summary);
    printf("With one argument, GRAPH, the graph file (METIS format) is read where it is, and its "
           "base\n"
           "name names the instance in the reports. The parameters are options, each also "
           "accepted\n"
           "under its positional name (--runTime=, --nbRepeat=, ...); only the outputs asked for "
           "are\n"
           "written:\n");
    for (const ParameterOption &p : *program.parameterOptions) {
        const std::string option = std::string(p.option) + "=V";
        printf("  %-18s%s: %s; default %s\n", option.c_str(), p.name, p.meaning, p.defaultValue);
    }
    if (program.takesMetis) {
        printf("  --metis=PART      the start partition of the runs (one line of 0 or 1 per "
               "vertex);\n"
               "                    needed unless --metis-starts=K computes the starts\n");
    }
    printf("  --statistics=FILE write the statistics file (run lines and summary) to FILE\n"
           "  --result=FILE     append the summary line to FILE\n\n");
    printf("Parameters of the positional form (in this order):\n%s", program.parameters);
    // The table's size alone selects the paragraph: more than two parameters bring the text naming
    // D, T, alfa, L0 and P0, otherwise only runTime is mentioned. Adding a parameter to a short
    // table therefore changes which text is printed.
    if (program.parameterOptions->size() > 2) {
        printf("In either form a value outside its parameter's range (runTime, D and T at least "
               "0, alfa\n"
               "at least 1, L0 and P0 from 0 to 1) is named in a warning on standard error, and "
               "the\n"
               "experiment runs with it.\n\n");
    } else {
        printf("In either form a negative runTime is named in a warning on standard error, and "
               "the\n"
               "experiment runs with it.\n\n");
    }
    printf(
        "Options of both forms (anywhere before \"--\", which ends the options; each at most "
        "once):\n"
        "  --help, -h        print this text and exit\n"
        "  --version         print the program name and version and exit\n"
        "  --seed=S          seed run r (1, 2, ...) with S + r - 1 modulo 2^32, 0 skipped, for S\n"
        "                    in 1..4294967295, instead of the current second\n"
        "  --record=FILE     append one JSON line describing the experiment to FILE\n"
        "  --trace=FILE      append every improvement of a run's best to FILE as a line\n"
        "                    \"run<TAB>seed<TAB>seconds<TAB>value\"\n"
        "  --partition=FILE  write the best bipartition to FILE (gpmetis format: one line of 0 or\n"
        "                    1 per vertex)\n"
        "  --polish          improve each run's best by max-flow quotient-cut steps after its\n"
        "                    search (built with the flow library only)\n");
    if (program.takesMetisStarts) {
        printf("  --metis-starts=K  start from K more partitions computed by the METIS library\n"
               "                    (start k: seed k, ufactor from the cycle 30 1 100 200 300 500\n"
               "                    700 900) beside the file's (none with metisName -, or with\n"
               "                    a graph path and no --metis); the runs take the starts in\n"
               "                    turn, lowest conductance first (built with METIS only)\n");
    }
    printf("\n");
    printf("Files of the positional form, relative to the working directory:\n"
           "  ./instances/<dataSet>/<instanceName>             the graph (METIS format)\n"
           "  ./statistics/<dataSet>/<instanceName>.statistic  replaced by the experiment\n"
           "  ./finalResult.xlsx                               one line appended, the last output\n"
           "  ./partitions/<dataSet>/<instanceName>.part       the best bipartition, when the\n"
           "                                                   directory exists (a better one "
           "kept)\n\n"
           "Exit status: 0 every output complete; 1 an output could not be opened or written (no\n"
           "line of this experiment in the result file); 3 every output complete, but a write\n"
           "to standard output failed; 255 wrong arguments or rejected input.\n");
    check_standard_output();
    end_process(0);
}

// Whether text is a decimal number in 1..4294967295; stores it in value.
bool parse_seed(const char *text, std::uint32_t &value) {
    // The length limit comes before the conversion, so number stays at or below 9999999999 and
    // cannot overflow. It counts leading zeros too: "0000000001" is accepted as 1, but with one
    // more zero it is refused.
    if (*text == '\0' || strlen(text) > 10) {
        return false;
    }
    unsigned long long number = 0;
    for (const char *c = text; *c != '\0'; c++) {
        // Signs and blanks are refused here as well, so "+5" and " 5" are not numbers.
        if (*c < '0' || *c > '9') {
            return false;
        }
        number = number * 10 + (unsigned long long)(*c - '0');
    }
    if (number < 1 || number > 4294967295ULL) {
        return false;
    }
    value = (std::uint32_t)number;
    return true;
}

// The index of the parameter that name (an option as written, before any '=') sets, or -1.
int parameter_index(const std::string &name) {
    // The table's option spelling and "--" plus the positional name lead to the same index, which
    // is what lets take_parameter notice one parameter given under both spellings.
    for (size_t k = 0; k < parameterTable->size(); k++) {
        const ParameterOption &p = (*parameterTable)[k];
        if (name == p.option || name == std::string("--") + p.name) {
            return (int)k;
        }
    }
    return -1;
}

// A parameter given as option name with value: kept for parameter_option_arguments.
void take_parameter(int k, const std::string &name, const char *value) {
    // A missing '=' arrives as null and "--name=" as an empty string; both are refused, so a
    // non-null givenText entry is never empty. The value's syntax and range are not checked here.
    if (value == nullptr || *value == '\0') {
        reject_option("Invalid " + name + ": a value is required (" + name + "=VALUE)");
    }
    if (givenText[(size_t)k] != nullptr) {
        // The earlier spelling is added to the message only when it differs from the present one,
        // since two different names would not otherwise look like a repetition.
        const std::string earlier = givenOption[(size_t)k];
        reject_option("Invalid " + name + ": given twice" +
                      (earlier != name ? " (" + earlier + " and " + name + " are one option)"
                                       : std::string()));
    }
    givenOption[(size_t)k] = name;
    givenText[(size_t)k] = value;
}

// Whether text is a decimal number in 1..METIS_STARTS_MAX; stores it in value.
bool parse_start_count(const char *text, int &value) {
    std::uint32_t number = 0;
    // parse_seed does the digit and overflow checks, and the tighter upper bound is applied
    // afterwards. value is left untouched on failure.
    if (!parse_seed(text, number) || number > (std::uint32_t)METIS_STARTS_MAX) {
        return false;
    }
    value = (int)number;
    return true;
}

} // namespace

// Scans the line in passes: find "--", look for help, look for version, then parse. Options are
// removed by moving the remaining arguments to the front of argv; for example {prog, --seed=5, a,
// --, --b} becomes {prog, a, --b} and 3 is returned.
int take_options(int argc, char **argv, const ProgramDescription &program) {
    programName = program.name;
    parameterTable = program.parameterOptions;
    // Must precede the parsing loop, because take_parameter indexes both vectors without a bounds
    // check.
    givenOption.assign(parameterTable->size(), std::string());
    givenText.assign(parameterTable->size(), nullptr);
    int options_end = argc; // the index of "--", or argc
    for (int i = 1; i < argc; i++) {
        // Found before the help and version passes, so that "--help" after "--" is an ordinary
        // argument.
        if (strcmp(argv[i], "--") == 0) {
            options_end = i;
            break;
        }
    }
    // A pass of its own, so help is printed even when an invalid option stands earlier on the
    // line; it also takes precedence over --version.
    for (int i = 1; i < options_end; i++) {
        if (is_help(argv[i])) {
            print_help(program);
        }
    }
    for (int i = 1; i < options_end; i++) {
        if (strcmp(argv[i], "--version") == 0) {
            printf("%s %s\n", program.name, project_version());
            check_standard_output();
            end_process(0);
        }
    }
    bool seen_seed = false;
    // Starts at 1 to keep argv[0]. kept never exceeds i, so the compaction does not overwrite an
    // argument that is still to be read.
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (i == options_end) {
            continue; // "--" itself
        }
        // A single dash does not make an option here, so "-" stays available as a positional
        // value; after "--" even arguments with two dashes are kept.
        if (i > options_end || strncmp(arg, "--", 2) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        // The split is at the first '=', so a value may contain more of them: --trace=a=b gives
        // the value "a=b".
        const char *equals = strchr(arg, '=');
        const std::string name = equals == nullptr ? std::string(arg) : std::string(arg, equals);
        const char *value = equals == nullptr ? nullptr : equals + 1;
        // Points to the global that will receive the value. It stays null for --seed alone, and
        // the checks after the name matching use that to tell the two cases apart.
        const char **path = nullptr;
        const char *placeholder = "=FILE)";
        if (name == "--polish") {
            if (value != nullptr) {
                reject_option("Invalid --polish: it takes no value");
            }
            if (polishOption) {
                reject_option("Invalid --polish: given twice");
            }
            polishOption = true;
            continue;
        }
        // The program's table is consulted before the fixed names below, so a table entry spelled
        // like one of them would take its place.
        const int parameter = parameter_index(name);
        if (parameter >= 0) {
            take_parameter(parameter, name, value);
            if (pathFormOption.empty()) {
                pathFormOption = name;
            }
            continue;
        }
        // When the program does not take this option, the test fails and the name falls through to
        // the unknown-option message; --metis behaves in the same way.
        if (name == "--metis-starts" && program.takesMetisStarts) {
            if (value == nullptr || *value == '\0') {
                reject_option("Invalid --metis-starts: a value is required (--metis-starts=K)");
            }
            if (metisStartsOption != 0) {
                reject_option("Invalid --metis-starts: given twice");
            }
            if (!parse_start_count(value, metisStartsOption)) {
                reject_option("Invalid --metis-starts: '" + std::string(value) +
                              "' is not an integer in 1.." + std::to_string(METIS_STARTS_MAX));
            }
            continue;
        }
        if (name == "--record") {
            path = &recordPath;
        } else if (name == "--trace") {
            path = &tracePath;
        } else if (name == "--partition") {
            path = &partitionPath;
        } else if (name == "--statistics") {
            path = &statisticsPath;
        } else if (name == "--result") {
            path = &resultPath;
        } else if (name == "--metis" && program.takesMetis) {
            path = &metisOption;
            placeholder = "=PART)";
        } else if (name != "--seed") {
            // A bare --help or --version has already ended the process in the earlier passes, so
            // these names arrive here only with an '=' attached, as in --help=x.
            reject_option(name == "--help" || name == "--version"
                              ? "Invalid " + name + ": it takes no value"
                              : "Unknown option: " + std::string(arg));
        }
        if (value == nullptr || *value == '\0') {
            reject_option("Invalid " + name + ": a value is required (" + name +
                          (path != nullptr ? placeholder : "=S)"));
        }
        // A path option counts as given once its global is set, while the seed has its own flag.
        if ((path != nullptr && *path != nullptr) || (path == nullptr && seen_seed)) {
            reject_option("Invalid " + name + ": given twice");
        }
        // These three belong to the graph-path form only. The first such option is remembered, and
        // command_form names it if the line turns out to be positional; the rejection has to wait
        // because the argument count is not yet known.
        if (path == &statisticsPath || path == &resultPath || path == &metisOption) {
            if (pathFormOption.empty()) {
                pathFormOption = name;
            }
        }
        if (path != nullptr) {
            *path = value;
        } else {
            if (!parse_seed(value, seedOption)) {
                reject_option("Invalid --seed: '" + std::string(value) +
                              "' is not an integer in 1..4294967295");
            }
            seen_seed = true;
        }
    }
    // Restores the terminating null of argv; kept is at most argc, so the slot exists.
    argv[kept] = nullptr;
    return kept;
}

// Expects argc as returned by take_options, since options still in the count would select the
// wrong form. One remaining argument means the graph-path form, whatever options were given;
// exactly positionalCount means the positional form.
CommandForm command_form(int argc, const ProgramDescription &program) {
    const int given = argc - 1;
    if (given == 1) {
        return CommandForm::GRAPH_PATH;
    }
    if (given == program.positionalCount) {
        if (!pathFormOption.empty()) {
            reject_option("Invalid " + pathFormOption + ": an option of the form " + program.name +
                          " " + program.pathUsage +
                          "; this command line gives the instance and the parameters by "
                          "position");
        }
        return CommandForm::POSITIONAL;
    }
    fprintf(stderr,
            "%s: %d arguments given, %d expected (or 1, a graph file: %s %s); run '%s --help'\n",
            program.name, given, program.positionalCount, program.name, program.pathUsage,
            program.name);
    // fatal_usage must not return: no form has been chosen at this point.
    fatal_usage(program.usage);
}

// Yields one entry per table row, in table order, whether the parameter was given or not. The
// option is named as the user wrote it when given and by the table's spelling otherwise. Values
// are still unparsed text, so the caller has to convert them.
std::vector<ParameterArgument> parameter_option_arguments() {
    std::vector<ParameterArgument> arguments;
    for (size_t k = 0; k < parameterTable->size(); k++) {
        const ParameterOption &p = (*parameterTable)[k];
        arguments.push_back({p.name, givenText[k] != nullptr ? givenOption[k].c_str() : p.option,
                             givenText[k] != nullptr ? givenText[k] : p.defaultValue});
    }
    return arguments;
}

// run counts from 0 here: first 5 with run 2 gives (5 - 1 + 2) % 4294967295 + 1 = 7. Shifting down
// by one before the modulo and up again after it keeps the result in 1..4294967295, so first
// 4294967295 with run 1 wraps to 1 and not to 0. The sum is formed in 64 bits, as it could
// overflow 32. It relies on first being at least 1 and run not being negative.
std::uint32_t option_seed(std::uint32_t first, std::int32_t run) {
    return (std::uint32_t)(((std::uint64_t)first - 1 + (std::uint64_t)run) % 4294967295ULL + 1);
}

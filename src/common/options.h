// The options of the three programs and the two forms of their command lines. Every argument
// that begins with "--" (before a "--" that ends the options) is an option, written --name or
// --name=VALUE. A command line without one runs exactly as it always has.
//
// The positional form gives the instance, the data set and the parameters by position and reads
// and writes the files of the working directory's layout. The graph-path form, PROGRAM GRAPH
// [options], reads the graph file where it is, takes the parameters from options with defaults
// and writes only the outputs asked for.
#pragma once

#include <cstdint>
#include <vector>

// Set once by take_options, read by the experiment driver.
extern std::uint32_t seedOption;   // --seed=S: the seed of the first run; 0 when the clock seeds
extern const char *recordPath;     // --record=FILE, or null
extern const char *tracePath;      // --trace=FILE, or null
extern const char *partitionPath;  // --partition=FILE, or null
extern const char *statisticsPath; // --statistics=FILE (graph-path form), or null
extern const char *resultPath;     // --result=FILE (graph-path form), or null
extern const char *metisOption;    // --metis=PART (morsund's graph-path form), or null
extern bool polishOption;          // --polish: each run's best is polished by max-flow steps
extern int metisStartsOption;      // --metis-starts=K (morsund only): K starts by METIS; 0 if not
extern const char *programName;    // the program, for --version and the record

// A run parameter as the graph-path form takes it: --option=VALUE, also accepted as
// --<name>=VALUE under the parameter's positional name (the same option: giving both is giving
// it twice), with a default.
struct ParameterOption {
    const char *name;         // the positional name: "runTime"
    const char *option;       // "--time"
    const char *defaultValue; // "10"
    const char *meaning;      // one line for --help
};

// The text of one parameter on a command line and where it came from, for the messages.
struct ParameterArgument {
    const char *name;   // the parameter: "runTime"
    const char *option; // the option it was given under ("--time", "--runTime"), or null when
                        // it is a positional argument
    const char *text;
};

// What --help says about a program, and what its command line takes.
struct ProgramDescription {
    const char *name;       // "kelvane", "morsund", "mollan"
    const char *usage;      // the positional arguments, as in the usage text
    const char *summary;    // one paragraph: what an experiment of the program does
    const char *parameters; // one line per positional parameter: its name and meaning
    const std::vector<ParameterOption> *parameterOptions; // the parameters, in positional order
    int positionalCount;                                  // the arguments of the positional form
    const char *pathUsage;         // the graph-path form after the program name: "GRAPH [options]"
    bool takesMetis;               // whether --metis=PART is an option (morsund)
    bool takesMetisStarts = false; // --metis-starts=K is an option of the program (morsund)
};

// The largest K of --metis-starts=K.
constexpr int METIS_STARTS_MAX = 1000000;

// The project version, from the build.
const char *project_version();

// Takes the options out of argv, keeps every other argument in its order and returns the new
// argument count. "--" ends the options: it is dropped and every argument after it is kept, so
// that an instance may be named "--x". --help (also -h and -help) prints the help text and
// --version the program name and version, each to standard output with exit status 0 (they win
// over everything else before "--"). An unknown option, a missing, needless or bad value, or an
// option given twice (a parameter under both of its names included) prints one line naming it
// on standard error and ends the process with status 255; no file has been opened then.
// An option of another program (--metis, --metis-starts outside morsund) is an unknown option.
int take_options(int argc, char **argv, const ProgramDescription &program);

enum class CommandForm { GRAPH_PATH, POSITIONAL };

// The form of a command line whose options take_options has taken out: one positional argument
// is the graph-path form, program.positionalCount the positional form. Any other count prints a
// line on standard error saying how many arguments were given and expected and to run
// "PROGRAM --help", then the usage text, and ends the process with status 255. In the positional
// form an option of the graph-path form (a parameter, --statistics, --result, --metis) is
// rejected with one line and status 255.
CommandForm command_form(int argc, const ProgramDescription &program);

// The run parameters of the graph-path form, in the order of program.parameterOptions: each
// with the option it was given under and its text, or its option and default when not given.
std::vector<ParameterArgument> parameter_option_arguments();

// The seed of run `run` (counted from 0) under --seed=first: first + run, modulo 2^32, with 0
// skipped (the sequence goes from 4294967295 on to 1).
std::uint32_t option_seed(std::uint32_t first, std::int32_t run);

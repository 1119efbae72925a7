// The options of the three programs, given beside the positional arguments: every argument that
// begins with "--" is an option, written --name or --name=VALUE. A command line without one runs
// exactly as it always has.
#pragma once

#include <cstdint>

// Set once by take_options, read by the experiment driver.
extern std::uint32_t seedOption;  // --seed=S: the seed of the first run; 0 when the clock seeds
extern const char *recordPath;    // --record=FILE, or null
extern const char *tracePath;     // --trace=FILE, or null
extern const char *partitionPath; // --partition=FILE, or null
extern bool polishOption;         // --polish: each run's best is polished by max-flow steps
extern int metisStartsOption;     // --metis-starts=K (morsund only): K starts by METIS; 0 if not
extern std::int64_t virtualClockStep; // --clock=virtual:NS: NS; 0 when runs read the real clock
constexpr int MAX_JOBS = 4096;
extern int jobsOption;          // --jobs=N: N (0: one per available core); -1 when not given
extern const char *programName; // the program, for --version and the record

// What --help says about a program.
struct ProgramDescription {
    const char *name;              // "kelvane", "morsund", "mollan"
    const char *usage;             // the positional arguments, as in the usage text
    const char *summary;           // one paragraph: what an experiment of the program does
    const char *parameters;        // one line per positional parameter: its name and meaning
    bool takesMetisStarts = false; // --metis-starts=K is an option of the program (morsund)
};

// The largest K of --metis-starts=K.
constexpr int METIS_STARTS_MAX = 1000000;

// The project version, from the build.
const char *project_version();

// Takes the options out of argv, keeps every other argument in its order and returns the new
// argument count. --help prints the help text and --version the program name and version, each
// to standard output with exit status 0 (they win over everything else on the line). An unknown
// option, a missing, needless or bad value, or an option given twice prints one line naming it
// on standard error and ends the process with status 255; no file has been opened then. An
// option of another program (--metis-starts outside morsund) is an unknown option.
int take_options(int argc, char **argv, const ProgramDescription &program);

// The seed of run `run` (counted from 0) under --seed=first: first + run, modulo 2^32, with 0
// skipped (the sequence goes from 4294967295 on to 1).
std::uint32_t option_seed(std::uint32_t first, std::int32_t run);

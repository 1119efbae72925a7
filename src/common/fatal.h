// The programs' failure paths and their one way out. Each prints its fixed text, given literally
// at the call site, and ends the process through end_process; none returns.
#pragma once

// Ends the process with status through exit(). A harness that must survive a rejection (a fuzz
// target, an in-process test) sets processEndHook to a function that leaves by throwing; the
// programs never set it. The rejection paths below end through here.
extern void (*processEndHook)(int status);
[[noreturn]] void end_process(int status);

// message to stderr, exit(-1): status 255
[[noreturn]] void fatal(const char *message);
// one line, formatted, to stderr, exit(-1): a command-line argument or option that cannot be
// used, rejected before any file is opened
[[noreturn]] void fatal_argument(const char *format, ...) __attribute__((format(printf, 1, 2)));
// "Open failed for output %s\n" to stdout (and to stderr when stdout cannot take it), exit(1)
[[noreturn]] void fatal_output_open(const char *path);
// "Write failed for output %s\n" to stdout (and to stderr when stdout cannot take it), exit(1):
// a full disk is a failure, never a success
[[noreturn]] void fatal_output_write(const char *path);
// the two usage lines to stdout with puts, exit(-1)
[[noreturn]] void fatal_usage(const char *usage);
// "<path>:<line>: <problem>" (or "<path>: <problem>" when line is 0) to stderr, exit(-1)
[[noreturn]] void fatal_input(const char *path, long long line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// checked allocation of count entries of size bytes (null for count <= 0); a failure names the
// input file (note_input_file) and what was allocated, and ends the process with status 255
void *checked_alloc_bytes(long long count, long long size, const char *what);

// The input file whose size the allocations from now on serve ("" until one is named): the graph
// reader names its file when it starts.
void note_input_file(const char *name);

// checked_alloc_bytes for count entries of type T, released with free
template <typename T> T *checked_alloc(long long count, const char *what) {
    return static_cast<T *>(checked_alloc_bytes(count, (long long)sizeof(T), what));
}

// Standard output and error. Descriptors 0, 1 and 2 that are closed when the process starts are
// opened on /dev/null, so that no output file takes their place and no console line lands in one.
// A standard output closed at the start counts as one that cannot take the failure lines: they
// go to standard error as well. Called first in a program's main.
void open_closed_standard_streams();

// From here on a console line waits at most CONSOLE_WAIT_MS for a console that does not take it
// (a pipe whose reader stopped, a stopped terminal), then is left out: called when the
// termination signals are held, so that nothing can wait for ever while they are.
constexpr int CONSOLE_WAIT_MS = 1000;
void bound_console_waits();

// Flushes standard output. A write to it that failed (a closed pipe, a full device) ends the
// process with one line on standard error and status 3: called once every file is committed.
void check_standard_output();

// Flushes standard output, noting why it failed, before the termination signals are held: the
// flush at the exit then has nothing left to write.
void flush_standard_output();

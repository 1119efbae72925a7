// The programs' output files, written so that none is ever left half-written.
//
// A rewritten file (the statistics file, a partition file) is written to a temporary file
// ".<name>.<pid>.tmp" beside its target and renamed over the target only when it is complete,
// so the old file survives a rejected input, a crash, a signal or a full disk, and concurrent
// writers leave one complete file. A target that exists and is not a regular file (a device, a
// FIFO) is written in place; a symbolic link is followed, so the link stays and the file it
// names is replaced. Every exit path, and a SIGTERM, SIGINT or SIGHUP, removes the temporary
// files that are still open.
//
// An appended file (the result file, the record, the trace) receives its text as one write on
// a descriptor opened with O_APPEND, under an exclusive flock; a failed or short write is cut
// back, so no partial line remains and no other experiment's line is touched.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

// A rewritten output file between open_output and commit_output.
struct OutputFile {
    FILE *file;            // where the text goes
    std::string target;    // the path as given, for messages
    std::string resolved;  // the target with its symbolic links followed
    std::string temporary; // the temporary file, or "" when the target is written in place
    int slot;              // index in the cleanup list, or -1
};

// Opens target for rewriting. A missing or unwritable directory, an unwritable target or a
// target that is a directory prints "Open failed for output <target>" and ends the process
// with status 1; the target itself is not touched.
void open_output(OutputFile &out, const std::string &target);

// Flushes, syncs and closes the file and renames it over its target. Any failure removes the
// temporary file, prints "Write failed for output <target>" and ends the process with status 1.
void commit_output(OutputFile &out);

// Closes the file and removes its temporary file: the target stays as it was.
void discard_output(OutputFile &out);

// An appended output: its path, its descriptor and the text it is to receive.
struct AppendedOutput {
    const char *path;
    int fd;
    std::string text;
};

// Opens path for appending (created with mode 0666 less the umask when absent). A failure
// prints "Open failed for output <path>" and ends the process with status 1.
int open_append(const char *path);

// Appends each entry's text to its file, in the given order, as one write each, while every
// file is held under an exclusive flock (taken in one global order, so that experiments sharing
// files cannot deadlock). If a write fails or is short, every file is cut back to the size it
// had before these writes, "Write failed for output <path>" names the failed entry and the
// process ends with status 1: either every entry holds its text, or none does.
void append_all_or_nothing(AppendedOutput *entries, int count);

// The worker processes of parallel runs. Every exit path of the parent and a SIGTERM, SIGINT or
// SIGHUP stop the registered workers (SIGKILL, then each is reaped) before the temporary files
// are removed, so that no worker outlives the experiment. Async-signal-safe where the handler
// calls them.
void register_worker(pid_t pid);
void forget_worker(pid_t pid); // the worker has been reaped
void stop_workers();

// In a worker process right after fork: forgets the parent's temporary files and workers (the
// worker removes and stops none of them) and gives SIGTERM, SIGINT and SIGHUP their default
// action again (a signal the parent was started with ignored stays ignored).
void release_parent_outputs();

// Blocks SIGTERM, SIGINT and SIGHUP for the rest of the process: from here on the outputs are
// committed without interruption (a signal that arrives meanwhile is discarded at exit).
void hold_termination_signals();

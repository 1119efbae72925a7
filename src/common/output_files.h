// The programs' output files, written so that none is ever left half-written.
//
// A rewritten file (the statistics file, a partition file) is written to a temporary file
// ".<name>.<pid>.tmp" beside its target (where that name would pass the file-name limit, the name
// shortened and a count of this process's such names added: ".<name cut>.<pid>.<k>.tmp") and
// renamed over the target only when it is complete, so the old file survives a rejected input, a
// crash, a signal, a file size limit or a full disk, and concurrent writers leave one complete
// file. A target that exists and is not a regular file (a device, a FIFO) is written in place; a
// symbolic link is followed, so the link stays and the file it names is replaced.
//
// An appended file (the result file, the record, the trace) receives its text as one write on
// a descriptor opened with O_APPEND, under an exclusive flock; a failed or short write is cut
// back, so no partial line remains and no other experiment's line is touched.
//
// Every target is opened without waiting (O_NONBLOCK): a FIFO without a reader cannot be opened
// rather than hanging the program. A write to a target that is not a regular file may wait (on
// its reader), so the experiment makes those writes before it holds the termination signals;
// while they are held, only regular files already open are written, synced, renamed or locked,
// and a lock is waited for at most LOCK_WAIT_STEPS x LOCK_WAIT_STEP_MS milliseconds.
//
// The temporary files not yet renamed are listed: every exit path, the _exit of a failed read
// and every signal whose default action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGALRM,
// SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF) remove them. SIGPIPE and SIGXFSZ are
// ignored: a write to a closed pipe or past the file size limit fails like a full disk.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Called first in a program's main: opens the closed standard descriptors on /dev/null
// (open_closed_standard_streams), ignores SIGPIPE and SIGXFSZ, and makes the terminating signals
// that the process was not started with ignored remove the temporary files.
void prepare_outputs();

// Removes this process's temporary files that are not yet renamed. Async-signal-safe, for the
// signal handlers and the _exit paths. Removes nothing in a process forked from the one that
// listed them: a child never removes its parent's files.
void remove_temporary_files();

// Empties the list without removing anything: for a process forked from the experiment's, whose
// parent still writes and removes its own temporary files.
void forget_temporary_files();

// A rewritten output file between open_output and commit_output.
struct OutputFile {
    FILE *file;            // where the text goes
    std::string target;    // the path as given, for messages
    std::string resolved;  // the target with its symbolic links followed
    std::string temporary; // the temporary file, or "" when the target is written in place
    int slot;              // index in the cleanup list, or -1
};

// Opens target for rewriting. A missing or unwritable directory, an unwritable target, a target
// that is a directory or a FIFO without a reader prints "Open failed for output <target>" and
// ends the process with status 1; the target itself is not touched.
void open_output(OutputFile &out, const std::string &target);

// Whether paths a and b name one file: the same device and inode where both exist, else (both
// absent) the same file name in the same directory once the links are followed.
bool names_same_file(const std::string &a, const std::string &b);

// Whether path (its links followed) names an existing file that is not a regular file: a device
// or a FIFO, written in place with no temporary file, or a directory, which cannot be written.
bool is_other_than_regular(const std::string &path);

// Whether out's target is not a regular file and is written in place: its commit may wait on a
// reader, so it comes before the termination signals are held.
bool written_in_place(const OutputFile &out);

// Flushes, syncs and closes the file and renames it over its target. Any failure removes the
// temporary file, prints "Write failed for output <target>" and ends the process with status 1.
void commit_output(OutputFile &out);

// Closes the file and removes its temporary file: the target stays as it was.
void discard_output(OutputFile &out);

// Decides and commits a rewritten output that may have to yield to the file already there:
// while the directory of out's target is held under an exclusive flock (a rename replaces the
// target's inode, so a lock of the file itself would not exclude the next writer), keep_existing
// is asked about the target; true discards out, false commits it (commit_output). Writers that
// decide the same way so never replace a file that one of them would have kept. The lock is
// waited for as long as an appended file's; one not granted within that bound, or a directory
// that cannot be opened, is a failed write ("Write failed for output <target>", status 1).
// Returns whether out was committed.
bool commit_output_unless(OutputFile &out,
                          const std::function<bool(const std::string &target)> &keep_existing);

// An appended output: its path, its descriptor (-1: opened by append_all_or_nothing) and the
// text it is to receive.
struct AppendedOutput {
    const char *path;
    int fd;
    std::string text;
};

// Opens path for appending (created with mode 0666 less the umask when absent). A failure
// prints "Open failed for output <path>" and ends the process with status 1.
int open_append(const char *path);

// Checks, creating nothing, that path can be appended to: an existing target is opened, a
// missing one needs a writable directory. Returns the descriptor of a target that is not a
// regular file (a FIFO keeps its reader only while a writer holds it open), else -1: a regular
// file is opened again, or created, when it is appended to. A failure prints "Open failed for
// output <path>" and ends the process with status 1.
int check_append(const char *path);

// Appends the text of each entry whose file is not a regular file (a FIFO, a device), one write
// each, and takes those entries out of the list. Such a write cannot be cut back and may wait,
// so it is made before the termination signals are held. A failure prints "Write failed for
// output <path>" and ends the process with status 1.
void append_to_streams(std::vector<AppendedOutput> &entries);

// Appends each entry's text to its file, in the given order, as one write each, while every
// file is held under an exclusive flock (taken in one global order, so that experiments sharing
// files cannot deadlock; a lock not granted within the bound is a failed write). An entry
// without a descriptor is opened here, without waiting. If a write fails or is short, every file
// is cut back to the size it had before these writes, "Write failed for output <path>" names the
// failed entry and the process ends with status 1: either every entry holds its text, or none
// does.
constexpr int LOCK_WAIT_STEPS = 2000;
constexpr int LOCK_WAIT_STEP_MS = 5;
void append_all_or_nothing(std::vector<AppendedOutput> &entries);

// The worker processes of parallel runs. Every exit path of the parent and a terminating signal
// stop the registered workers (SIGKILL, then each is reaped) before the temporary files are
// removed (remove_temporary_files), so that no worker outlives the experiment. Async-signal-safe
// where the handler calls them.
void register_worker(pid_t pid);
void forget_worker(pid_t pid); // the worker has been reaped
void stop_workers();

// In a worker process right after fork: forgets the parent's temporary files and workers (the
// worker removes and stops none of them) and gives the terminating signals the parent handles
// their default action again, unblocked (a signal the parent was started with ignored stays
// ignored).
void release_parent_outputs();

// Holds the terminating signals for the rest of the process (a signal that arrives meanwhile is
// discarded at the exit) and bounds the console's waits (bound_console_waits): from here on the
// outputs are committed without interruption.
void hold_termination_signals();

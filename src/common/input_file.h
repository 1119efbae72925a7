// A whole input file in memory, read-only, for the readers of the graph and of the partition.
#pragma once

struct InputFile {
    const char *text = nullptr; // size bytes; text[size] is not readable
    long long size = 0;
    void *mapping = nullptr; // the mapped file, or null
    char *buffer = nullptr;  // the copy read from a file that cannot be mapped, or null
};

// Loads the file at path. A regular file is mapped with its pages read in at once; while it is
// mapped, a file that shrinks under the reader ends the process with status 255 and a line
// naming it, instead of a bus error. Anything else (a pipe, a device) is read into a buffer of
// at most max_stream_bytes (a stream without end gives EFBIG). Returns 0, or the errno of the
// step that failed (a directory gives EISDIR); on failure nothing is held.
int open_input_file(const char *path, InputFile *file, long long max_stream_bytes);

// Releases what open_input_file holds; safe on an empty or released InputFile.
void close_input_file(InputFile *file);

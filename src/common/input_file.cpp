/*
 * Brings a whole input into memory by one of two routes and releases it again. open_input_file
 * maps a regular file and falls back to read_stream, which fills a growing heap buffer, for
 * everything that is neither a directory nor mappable. While a mapping exists, a process-wide
 * SIGBUS handler is installed, counted by mappedFiles so that the last close restores the previous
 * action. That count and the message are plain globals, so files must be opened and closed by one
 * thread at a time.
 */
#include "common/input_file.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/output_files.h"

namespace {

// The message of the bus-error handler, built before the file is mapped: the handler may only
// write it, remove the temporary files and end the process.
char shrinkMessage[4200];
size_t shrinkMessageLength = 0;
struct sigaction previousBusAction;
int mappedFiles = 0;

// _exit skips the exit handlers and the flushing of stdio buffers, neither of which may run inside
// a signal handler.
void on_bus_error(int) {
    ssize_t written = write(STDERR_FILENO, shrinkMessage, shrinkMessageLength);
    (void)written;
    remove_temporary_files();
    _exit(255);
}

void watch_mapping(const char *path) {
    // Only the first mapping installs the handler: a second sigaction would store on_bus_error
    // itself as the previous action, and the final restore would then leave it in place.
    if (mappedFiles++ > 0) {
        return;
    }
    const char *tail = ": the file shrank while it was read\n";
    // A long path is cut so that the tail still fits: the tail has 36 characters, which leaves
    // 4200 - 36 - 1 = 4163 for the path.
    size_t path_length = strnlen(path, sizeof shrinkMessage - strlen(tail) - 1);
    memcpy(shrinkMessage, path, path_length);
    memcpy(shrinkMessage + path_length, tail, strlen(tail));
    shrinkMessageLength = path_length + strlen(tail);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_bus_error;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &previousBusAction);
}

void unwatch_mapping() {
    if (--mappedFiles == 0) {
        sigaction(SIGBUS, &previousBusAction, nullptr);
    }
}

// Reads a stream that cannot be mapped to its end, at most max_bytes; returns 0 or the errno.
int read_stream(int fd, InputFile *file, long long max_bytes) {
    long long capacity = 1 << 16;
    long long size = 0;
    char *buffer = (char *)malloc((size_t)capacity);
    if (buffer == nullptr) {
        return ENOMEM;
    }
    for (;;) {
        if (size == capacity) {
            if (capacity >= max_bytes) {
                free(buffer);
                return EFBIG;
            }
            // The result goes to a second pointer because a failed realloc leaves the old block
            // allocated, and it must still be freed.
            char *grown = (char *)realloc(buffer, (size_t)capacity * 2);
            if (grown == nullptr) {
                free(buffer);
                return ENOMEM;
            }
            buffer = grown;
            capacity *= 2;
        }
        ssize_t got = read(fd, buffer + size, (size_t)(capacity - size));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved first, since close or free may change errno.
            int error = errno;
            free(buffer);
            return error;
        }
        if (got == 0) {
            break;
        }
        size += got;
    }
    file->buffer = buffer;
    file->text = buffer;
    file->size = size;
    return 0;
}

} // namespace

int open_input_file(const char *path, InputFile *file, long long max_stream_bytes) {
    *file = InputFile();
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        int error = errno;
        close(fd);
        return error;
    }
    int error = 0;
    if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(info.st_mode)) {
        error = read_stream(fd, file, max_stream_bytes);
    } else if (info.st_size == 0) {
        // mmap refuses a length of 0, so an empty file gets a literal; with mapping and buffer
        // both null, closing has nothing to release.
        file->text = "";
    } else {
        // Installed before mmap, so the mapped pages are never read without the handler.
        watch_mapping(path);
        void *mapping =
            mmap(nullptr, (size_t)info.st_size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapping == MAP_FAILED) {
            // a file system that cannot map files: read it
            unwatch_mapping();
            error = read_stream(fd, file, max_stream_bytes);
        } else {
            file->mapping = mapping;
            file->text = (const char *)mapping;
            file->size = (long long)info.st_size;
        }
    }
    // The mapping stays valid without the descriptor.
    close(fd);
    return error;
}

void close_input_file(InputFile *file) {
    if (file->mapping != nullptr) {
        // The handler is dropped only after the pages are gone; size must still be the mapped
        // length here.
        munmap(file->mapping, (size_t)file->size);
        unwatch_mapping();
    }
    free(file->buffer);
    *file = InputFile();
}

#include "common/fatal.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

void (*processEndHook)(int status) = nullptr;

namespace {

const char *inputFile = "";

bool stdoutClosedAtStart = false;
bool consoleWaitsBounded = false;
int stdoutError = 0; // the errno of the first failed flush of standard output, or 0

// Whether fd takes a line without waiting for ever: at once outside the hold; under it, when
// the console is ready within CONSOLE_WAIT_MS (a console that reports an error is ready: its
// write fails at once).
bool console_ready(int fd) {
    if (!consoleWaitsBounded) {
        return true;
    }
    struct pollfd entry = {fd, POLLOUT, 0};
    int ready;
    do {
        ready = poll(&entry, 1, CONSOLE_WAIT_MS);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// One failure line on standard output, where it belongs, and on standard error as well when
// standard output cannot take it (closed at the start, failed before or now, not ready).
[[noreturn]] void fatal_output(const char *what, const char *path) {
    bool shown = false;
    if (console_ready(STDOUT_FILENO)) {
        printf("%s failed for output %s\n", what, path);
        shown = fflush(stdout) == 0 && ferror(stdout) == 0 && !stdoutClosedAtStart;
    }
    if (!shown && console_ready(STDERR_FILENO)) {
        fprintf(stderr, "%s failed for output %s\n", what, path);
    }
    end_process(1);
}

} // namespace

void end_process(int status) {
    if (processEndHook != nullptr) {
        processEndHook(status);
    }
    exit(status);
}

void fatal(const char *message) {
    fputs(message, stderr);
    end_process(-1);
}

void fatal_argument(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    end_process(-1);
}

void fatal_output_open(const char *path) {
    fatal_output("Open", path);
}

void fatal_output_write(const char *path) {
    fatal_output("Write", path);
}

void fatal_usage(const char *usage) {
    puts("\n### Input the following parameters ###");
    puts(usage);
    end_process(-1);
}

void fatal_input(const char *path, long long line, const char *format, ...) {
    fflush(stdout);
    if (line > 0) {
        fprintf(stderr, "%s:%lld: ", path, line);
    } else {
        fprintf(stderr, "%s: ", path);
    }
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    fputc('\n', stderr);
    end_process(-1);
}

void *checked_alloc_bytes(long long count, long long size, const char *what) {
    if (count <= 0) {
        return nullptr;
    }
    void *block = nullptr;
    if (count <= (long long)(SIZE_MAX / 2) / size) {
        block = malloc((size_t)count * (size_t)size);
    }
    if (block == nullptr) {
        // names the input whose size asked for the memory
        fprintf(stderr, "%s%sout of memory for %lld entries of %s\n", inputFile,
                *inputFile ? ": " : "", count, what);
        end_process(-1);
    }
    return block;
}

void note_input_file(const char *name) {
    inputFile = name;
}

void open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        // the lowest free descriptor is fd itself, since the lower ones are open by now
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
        if (fd == STDOUT_FILENO) {
            stdoutClosedAtStart = true;
        }
    }
}

void bound_console_waits() {
    consoleWaitsBounded = true;
}

void flush_standard_output() {
    if (fflush(stdout) != 0 && stdoutError == 0) {
        stdoutError = errno;
    }
}

void check_standard_output() {
    flush_standard_output();
    if (ferror(stdout) == 0) {
        return;
    }
    if (console_ready(STDERR_FILENO)) {
        if (stdoutError != 0) {
            fprintf(stderr, "Write failed for standard output: %s\n", strerror(stdoutError));
        } else {
            fputs("Write failed for standard output\n", stderr);
        }
    }
    end_process(3);
}

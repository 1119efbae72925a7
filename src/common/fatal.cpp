#include "common/fatal.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

void (*processEndHook)(int status) = nullptr;

namespace {

const char *inputFile = "";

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
    printf("Open failed for output %s\n", path);
    end_process(1);
}

void fatal_output_write(const char *path) {
    printf("Write failed for output %s\n", path);
    end_process(1);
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

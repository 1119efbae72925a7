#include "common/graph.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "common/fatal.h"

std::int64_t nbNodes = 0;
std::int64_t nbEdges = 0;
std::int64_t *adjacLength = nullptr;
std::int64_t **adjacTable = nullptr;
double graphDensity = 0.0;

namespace {

std::int64_t *adjacencyBlock = nullptr; // every neighbour list, back to back
const char *currentFile = "";

// Scratch of one load_graph call, released before any rejection ends the process.
char *readerText = nullptr;
std::int64_t *readerOffsets = nullptr;
std::int64_t *readerMarks = nullptr;
std::int64_t *readerListedBy = nullptr;
std::int64_t *readerListedByStart = nullptr;
struct IdBuffer {
    std::int64_t *data = nullptr;
    long long size = 0;
    long long capacity = 0;
};
IdBuffer readerIds;

void release_reader_scratch() {
    free(readerText);
    free(readerOffsets);
    free(readerMarks);
    free(readerListedBy);
    free(readerListedByStart);
    free(readerIds.data);
    readerText = nullptr;
    readerOffsets = readerMarks = readerListedBy = readerListedByStart = nullptr;
    readerIds = IdBuffer();
}

// Rejects the file: one line naming it, the line and the problem; exit status 255.
#define REJECT(...)                                                                                \
    do {                                                                                           \
        release_reader_scratch();                                                                  \
        fatal_input(__VA_ARGS__);                                                                  \
    } while (0)

// Reads the whole file into one buffer (one pass over the stream).
char *slurp(FILE *in, long long *size_out) {
    long long capacity = 1 << 20;
    long long size = 0;
    char *buffer = readerText = (char *)malloc((size_t)capacity);
    if (buffer == nullptr) {
        REJECT(currentFile, 0, "out of memory while reading the file");
    }
    for (;;) {
        if (size == capacity) {
            capacity *= 2;
            char *grown = (char *)realloc(buffer, (size_t)capacity);
            if (grown == nullptr) {
                REJECT(currentFile, 0, "out of memory while reading the file");
            }
            buffer = readerText = grown;
        }
        size_t got = fread(buffer + size, 1, (size_t)(capacity - size), in);
        size += (long long)got;
        if (got == 0) {
            if (ferror(in)) {
                REJECT(currentFile, 0, "read error");
            }
            break;
        }
    }
    *size_out = size;
    return buffer;
}

long long physical_memory_bytes() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || page_size <= 0) {
        return INT64_MAX;
    }
    return (long long)pages * (long long)page_size;
}

// Growable array of neighbour ids; its storage moves while it grows, so the adjacTable
// pointers are set only after the last line.

void push_id(IdBuffer &buffer, std::int64_t value) {
    if (buffer.size == buffer.capacity) {
        long long capacity = buffer.capacity == 0 ? 1024 : buffer.capacity * 2;
        auto *grown = (std::int64_t *)realloc(buffer.data, (size_t)capacity * sizeof(std::int64_t));
        if (grown == nullptr) {
            REJECT(currentFile, 0, "out of memory for the neighbour lists");
        }
        buffer.data = grown;
        buffer.capacity = capacity;
    }
    buffer.data[buffer.size++] = value;
}

bool has_text(const char *line, long long length) {
    for (long long i = 0; i < length; i++) {
        if (!scan_is_blank(line[i])) {
            return true;
        }
    }
    return false;
}

// Every u listed by v must list v: with duplicates already rejected, v's list is then exactly
// the set of vertices that list v. Reports the first vertex (in id order) whose list names a
// vertex that does not name it back.
void check_symmetry(const std::int64_t *offsets, long long header_line) {
    std::int64_t total = offsets[nbNodes];
    std::int64_t *listed_by_start = readerListedByStart =
        checked_alloc<std::int64_t>(nbNodes + 1, "the symmetry check");
    std::int64_t *listed_by = readerListedBy =
        checked_alloc<std::int64_t>(total, "the symmetry check");
    std::int64_t *mark = readerMarks = checked_alloc<std::int64_t>(nbNodes, "the symmetry check");
    for (std::int64_t i = 0; i <= nbNodes; i++) {
        listed_by_start[i] = 0;
    }
    for (std::int64_t e = 0; e < total; e++) {
        listed_by_start[adjacencyBlock[e] + 1]++;
    }
    for (std::int64_t i = 0; i < nbNodes; i++) {
        listed_by_start[i + 1] += listed_by_start[i];
        mark[i] = -1;
    }
    for (std::int64_t u = 0; u < nbNodes; u++) {
        for (std::int64_t e = offsets[u]; e < offsets[u + 1]; e++) {
            listed_by[listed_by_start[adjacencyBlock[e]]++] = u;
        }
    }
    // listed_by_start[v] now holds the end of v's range; its start is the previous end
    for (std::int64_t v = 0; v < nbNodes; v++) {
        std::int64_t begin = v == 0 ? 0 : listed_by_start[v - 1];
        for (std::int64_t e = begin; e < listed_by_start[v]; e++) {
            mark[listed_by[e]] = v;
        }
        for (std::int64_t e = offsets[v]; e < offsets[v + 1]; e++) {
            std::int64_t u = adjacencyBlock[e];
            if (mark[u] != v) {
                REJECT(currentFile, header_line + 1 + v,
                       "vertex %lld lists %lld, but vertex %lld does not list %lld",
                       (long long)(v + 1), (long long)(u + 1), (long long)(u + 1),
                       (long long)(v + 1));
            }
        }
    }
    free(listed_by_start);
    free(listed_by);
    free(mark);
    readerListedByStart = readerListedBy = readerMarks = nullptr;
}

} // namespace

const char *graph_file_name() {
    return currentFile;
}

void load_graph(const char *filename, const GraphReadMode &mode) {
    currentFile = filename;
    FILE *in = fopen(filename, "r");
    if (in == nullptr) {
        fatal(mode.openErrorMessage);
    }
    long long size = 0;
    char *text = readerText = slurp(in, &size);
    long long pos = 0;
    long long line_no = 0;

    // Header search: empty lines and '%' lines are skipped only before the header.
    const char *header = nullptr;
    long long header_length = 0;
    while (pos < size) {
        const char *line = text + pos;
        const char *end = (const char *)memchr(line, '\n', (size_t)(size - pos));
        long long length = end == nullptr ? size - pos : end - line;
        pos += length + 1;
        line_no++;
        if (length == 0 || line[0] == '%') {
            continue;
        }
        header = line;
        header_length = length;
        break;
    }
    if (header == nullptr) {
        REJECT(filename, 0, "no header line (the file holds only empty or comment lines)");
    }
    long long header_line = line_no;
    std::int64_t fields[3] = {0, 0, 0};
    int nb_fields = 0;
    scan_integers(header, header_length, 64, [&](std::int64_t value) {
        if (nb_fields < 3) {
            fields[nb_fields] = value;
        }
        nb_fields++;
    });
    if (nb_fields < 1) {
        REJECT(filename, header_line, "the header holds no vertex count");
    }
    if (nb_fields < 2) {
        REJECT(filename, header_line, "the header holds no edge count");
    }
    if (fields[0] < 0 || fields[1] < 0) {
        REJECT(filename, header_line, "negative vertex or edge count in the header");
    }
    if (fields[0] < 2) {
        REJECT(filename, header_line, "vertex count %lld is below 2", (long long)fields[0]);
    }
    if (nb_fields >= 3 && fields[2] != 0) {
        REJECT(filename, header_line, "format code %lld: weighted graphs are not supported",
               (long long)fields[2]);
    }
    if (fields[0] > physical_memory_bytes() / (mode.bytesPerVertex + 48)) {
        REJECT(filename, header_line, "vertex count %lld is too large to allocate",
               (long long)fields[0]);
    }
    nbNodes = fields[0];
    nbEdges = fields[1];
    std::int64_t completeEdges = nbNodes * (nbNodes - 1) / 2;
    graphDensity = (double)nbEdges / (double)completeEdges;

    std::int64_t *offsets = readerOffsets =
        checked_alloc<std::int64_t>(nbNodes + 1, "the vertex offsets");
    std::int64_t *last_seen = readerMarks =
        checked_alloc<std::int64_t>(nbNodes, "the duplicate check");
    for (std::int64_t i = 0; i < nbNodes; i++) {
        last_seen[i] = -1;
    }
    IdBuffer &ids = readerIds;
    ids = IdBuffer();
    std::int64_t vertex = 0;
    while (pos < size) {
        const char *line = text + pos;
        const char *end = (const char *)memchr(line, '\n', (size_t)(size - pos));
        long long length = end == nullptr ? size - pos : end - line;
        pos += length + 1;
        line_no++;
        if (vertex >= nbNodes) {
            if (has_text(line, length)) {
                REJECT(filename, line_no, "more vertex lines than the %lld vertices of the header",
                       (long long)nbNodes);
            }
            continue;
        }
        offsets[vertex] = ids.size;
        scan_integers(line, length, mode.idBits, [&](std::int64_t id) {
            if (id < 1 || id > nbNodes) {
                REJECT(filename, line_no, "neighbour id %lld outside 1..%lld", (long long)id,
                       (long long)nbNodes);
            }
            std::int64_t k = id - 1;
            if (k == vertex) {
                REJECT(filename, line_no, "vertex %lld lists itself", (long long)id);
            }
            if (last_seen[k] == vertex) {
                REJECT(filename, line_no, "neighbour %lld listed twice", (long long)id);
            }
            last_seen[k] = vertex;
            push_id(ids, k);
        });
        vertex++;
    }
    fclose(in);
    free(text);
    free(last_seen);
    readerText = nullptr;
    readerMarks = nullptr;
    // Missing vertex lines at the end of the file are vertices without neighbours.
    for (; vertex <= nbNodes; vertex++) {
        offsets[vertex] = ids.size;
    }
    adjacencyBlock = ids.data;
    const std::int64_t entries = ids.size;
    ids = IdBuffer();
    if (entries == 0) {
        REJECT(filename, 0,
               "the graph has no edge, so no bipartition has two sides of positive volume");
    }
    check_symmetry(offsets, header_line);
    if (entries / 2 != nbEdges) {
        fprintf(stderr, "%s: warning: the header gives %lld edges, the vertex lines hold %lld\n",
                filename, (long long)nbEdges, (long long)(entries / 2));
    }

    adjacTable = checked_alloc<std::int64_t *>(nbNodes, "adjacTable");
    adjacLength = checked_alloc<std::int64_t>(nbNodes, "adjacLength");
    for (std::int64_t i = 0; i < nbNodes; i++) {
        adjacLength[i] = offsets[i + 1] - offsets[i];
        adjacTable[i] = adjacLength[i] == 0 ? nullptr : adjacencyBlock + offsets[i];
    }
    free(offsets);
    readerOffsets = nullptr;

    allocate_memory();

    printf("finish reading\n");
    printf("nbNodes=%lld, nbEdges=%lld, graphDensity=%g\n\n", (long long)nbNodes,
           (long long)nbEdges, graphDensity);
}

void free_graph() {
    free(adjacLength);
    adjacLength = nullptr;
    if (adjacTable != nullptr) {
        for (std::int64_t i = 0; i < nbNodes; i++) {
            adjacTable[i] = nullptr;
        }
    }
    free(adjacTable);
    adjacTable = nullptr;
    free(adjacencyBlock);
    adjacencyBlock = nullptr;
    nbNodes = 0;
    nbEdges = 0;
    graphDensity = 0.0;
}

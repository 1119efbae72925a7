// graph2metis: converts an edge list or a MatrixMarket coordinate file, plain or compressed with
// gzip or zstd, into a simple symmetric METIS graph on standard output. Vertices are numbered
// 1..n in increasing order of their original ids; self loops and repeated edges (in either
// direction) are dropped and counted. An input that the programs already read as a METIS graph
// is refused unless --from=edges asks for it to be read as an edge list. Nothing is written
// before the whole input has been read and accepted, so a rejected input leaves standard output
// and the map file untouched.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "common/graph.h"
#include "common/input_file.h"

#include "tools/compressed_input.h"

namespace {

const char USAGE[] =
    "usage: graph2metis [--map=FILE] [--from=edges] INPUT\n"
    "\n"
    "Converts INPUT (a file, or - for standard input) into a simple symmetric METIS graph on\n"
    "standard output. INPUT may be compressed with gzip or zstd (recognised by its first bytes).\n"
    "  edge list     one edge per line: two non-negative integer vertex ids separated by blanks\n"
    "                or tabs; further columns are ignored; lines starting with # or % and empty\n"
    "                lines are comments. Directed, repeated and self-loop edges are accepted.\n"
    "  MatrixMarket  a coordinate file (first line %%MatrixMarket matrix coordinate ...), pattern\n"
    "                or with values (ignored), general or symmetric; the matrix must be square\n"
    "                and its N rows are the vertices.\n"
    "Vertices are numbered 1..n in increasing order of their original ids (0-based ids and gaps\n"
    "are fine). Self loops and repeated edges are dropped; standard error says how many.\n"
    "An INPUT that the programs already read as a METIS graph (its header's edge count matching\n"
    "its lines) is refused: it needs no conversion.\n"
    "  --map=FILE    also write one line \"new old\" per vertex to FILE\n"
    "  --from=edges  read INPUT as an edge list, even when it is a METIS graph or starts with a\n"
    "                MatrixMarket banner\n"
    "  --help        this text\n"
    "  --version     program name and version\n"
    "Exit status: 0 on success, 255 for a rejected input or command line, 1 when an output\n"
    "cannot be written.\n";

const char *inputName = "";    // the input as named in messages
const char *mapPath = nullptr; // --map=FILE, or null
bool fromEdges = false;        // --from=edges

[[noreturn]] void out_of_memory() {
    fprintf(stderr, "graph2metis: %s: out of memory\n", inputName);
    exit(-1);
}

// "<input>:<line>: <problem>" (or "<input>: <problem>" when line is 0) on stderr, status 255: the
// form of the programs' input rejections.
[[noreturn]] __attribute__((format(printf, 3, 4))) void
fatal_input(const char *path, long long line, const char *format, ...) {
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
    exit(-1);
}

[[noreturn]] void usage_error(const char *problem) {
    fprintf(stderr, "graph2metis: %s\n%s", problem, USAGE);
    exit(-1);
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

const char *skip_blanks(const char *p, const char *end) {
    while (p < end && is_blank(*p)) {
        p++;
    }
    return p;
}

const char *token_end(const char *p, const char *end) {
    while (p < end && !is_blank(*p)) {
        p++;
    }
    return p;
}

// Reads the non-negative decimal integer that forms the whole token at p. Returns false when
// the token holds anything but digits; *overflow tells a too large id apart.
bool parse_id(const char *p, const char *end, std::uint64_t *value, bool *overflow) {
    *overflow = false;
    if (p == end) {
        return false;
    }
    std::uint64_t v = 0;
    for (; p < end; p++) {
        if (*p < '0' || *p > '9') {
            return false;
        }
        unsigned digit = (unsigned)(*p - '0');
        if (v > (UINT64_MAX - digit) / 10) {
            *overflow = true;
            return false;
        }
        v = v * 10 + digit;
    }
    *value = v;
    return true;
}

// One line of the input text at a time, its line feed and one carriage return before it
// stripped; a last line without a line feed counts.
struct LineReader {
    const char *cursor = nullptr; // the start of the next line
    const char *stop = nullptr;   // the end of the text
    long long number = 0;         // of the line last read, from 1
    const char *begin = nullptr;
    const char *end = nullptr;

    bool next() {
        if (cursor == stop) {
            return false;
        }
        number++;
        begin = cursor;
        const char *feed = (const char *)memchr(cursor, '\n', (size_t)(stop - cursor));
        end = feed != nullptr ? feed : stop;
        cursor = feed != nullptr ? feed + 1 : stop;
        if (end > begin && end[-1] == '\r') {
            end--;
        }
        return true;
    }
};

// The token at p, for messages: at most 40 characters.
std::string token_text(const char *p, const char *end) {
    const char *stop = token_end(p, end);
    if (stop == p) {
        return "end of line";
    }
    std::string text(p, (size_t)std::min<long>(stop - p, 40));
    return "'" + text + (stop - p > 40 ? "...'" : "'");
}

// Reads the two ids of an edge line starting at p (the rest of the line is ignored); what the
// two fields mean ("vertex id", "row index") is only used in messages.
void read_pair(
    const LineReader &line, const char *p, const char *what, std::uint64_t *a, std::uint64_t *b) {
    std::uint64_t *targets[2] = {a, b};
    for (int k = 0; k < 2; k++) {
        p = skip_blanks(p, line.end);
        const char *stop = token_end(p, line.end);
        bool overflow = false;
        if (!parse_id(p, stop, targets[k], &overflow)) {
            if (overflow) {
                fatal_input(inputName, line.number, "%s %s does not fit in 64 bits", what,
                            token_text(p, line.end).c_str());
            }
            fatal_input(inputName, line.number,
                        "expected two non-negative integer %ss, found %s in place of the %s", what,
                        token_text(p, line.end).c_str(), k == 0 ? "first" : "second");
        }
        p = stop;
    }
}

// The edges as read, with original ids (0-based row indices for MatrixMarket).
std::vector<std::pair<std::uint64_t, std::uint64_t>> edges;
long long selfLoops = 0;

// SNAP-style edge list; the first line has already been read into line.
void read_edge_list(LineReader &line) {
    do {
        const char *p = skip_blanks(line.begin, line.end);
        if (p == line.end || *p == '#' || *p == '%') {
            continue;
        }
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        read_pair(line, p, "vertex id", &a, &b);
        edges.emplace_back(a, b);
    } while (line.next());
}

std::string lower_case(const char *p, const char *end) {
    std::string text(p, (size_t)(end - p));
    for (char &c : text) {
        c = (char)tolower((unsigned char)c);
    }
    return text;
}

// MatrixMarket coordinate file; line holds the banner. Returns the number of rows (vertices).
std::uint64_t read_matrix_market(LineReader &line) {
    std::vector<std::string> words;
    for (const char *p = skip_blanks(line.begin, line.end); p < line.end;) {
        const char *stop = token_end(p, line.end);
        words.push_back(lower_case(p, stop));
        p = skip_blanks(stop, line.end);
    }
    if (words.size() < 5 || words[1] != "matrix") {
        fatal_input(inputName, line.number,
                    "the banner must read %%%%MatrixMarket matrix coordinate <field> <symmetry>");
    }
    if (words[2] != "coordinate") {
        fatal_input(inputName, line.number,
                    "format '%s' is not supported: only the coordinate (sparse) format is",
                    words[2].c_str());
    }
    const char *fields[] = {"pattern", "real", "double", "integer", "complex"};
    const char *symmetries[] = {"general", "symmetric", "skew-symmetric", "hermitian"};
    if (std::find_if(std::begin(fields), std::end(fields),
                     [&](const char *f) { return words[3] == f; }) == std::end(fields)) {
        fatal_input(inputName, line.number, "unknown field '%s' in the banner", words[3].c_str());
    }
    if (std::find_if(std::begin(symmetries), std::end(symmetries),
                     [&](const char *s) { return words[4] == s; }) == std::end(symmetries)) {
        fatal_input(inputName, line.number, "unknown symmetry '%s' in the banner",
                    words[4].c_str());
    }

    // The size line "rows cols entries", after comment and empty lines.
    std::uint64_t size[3] = {0, 0, 0};
    for (;;) {
        if (!line.next()) {
            fatal_input(inputName, 0, "the file ends before the size line \"rows cols entries\"");
        }
        const char *p = skip_blanks(line.begin, line.end);
        if (p == line.end || *p == '%') {
            continue;
        }
        for (std::uint64_t &value : size) {
            p = skip_blanks(p, line.end);
            const char *stop = token_end(p, line.end);
            bool overflow = false;
            if (!parse_id(p, stop, &value, &overflow) || value > (std::uint64_t)INT64_MAX) {
                fatal_input(inputName, line.number,
                            "the size line must hold three non-negative integers \"rows cols "
                            "entries\", found %s",
                            token_text(p, line.end).c_str());
            }
            p = stop;
        }
        break;
    }
    const long long size_line = line.number;
    if (size[0] != size[1]) {
        fatal_input(inputName, size_line,
                    "the matrix is %llu x %llu: an adjacency matrix must be square",
                    (unsigned long long)size[0], (unsigned long long)size[1]);
    }
    const std::uint64_t rows = size[0];
    const std::uint64_t entries = size[2];
    std::uint64_t read = 0;
    while (line.next()) {
        const char *p = skip_blanks(line.begin, line.end);
        if (p == line.end || *p == '%') {
            continue;
        }
        if (read == entries) {
            fatal_input(inputName, line.number, "more entries than the %llu of the size line",
                        (unsigned long long)entries);
        }
        std::uint64_t i = 0;
        std::uint64_t j = 0;
        read_pair(line, p, "index", &i, &j);
        if (i < 1 || i > rows || j < 1 || j > rows) {
            fatal_input(inputName, line.number, "entry (%llu, %llu) lies outside 1..%llu",
                        (unsigned long long)i, (unsigned long long)j, (unsigned long long)rows);
        }
        edges.emplace_back(i - 1, j - 1);
        read++;
    }
    if (read < entries) {
        fatal_input(inputName, 0, "the file ends after %llu of the %llu entries of the size line",
                    (unsigned long long)read, (unsigned long long)entries);
    }
    return rows;
}

// Buffered writing of decimal numbers; remembers whether any write failed.
struct Writer {
    FILE *out;
    char buffer[1 << 16];
    size_t used = 0;
    bool failed = false;

    explicit Writer(FILE *f) : out(f) {}
    void flush() {
        if (used > 0 && fwrite(buffer, 1, used, out) != used) {
            failed = true;
        }
        used = 0;
    }
    void put(char c) {
        if (used == sizeof buffer) {
            flush();
        }
        buffer[used++] = c;
    }
    void number(std::uint64_t v) {
        char digits[24];
        int k = 0;
        do {
            digits[k++] = (char)('0' + v % 10);
            v /= 10;
        } while (v > 0);
        while (k > 0) {
            put(digits[--k]);
        }
    }
    // Flushes everything down to the file; false when any write failed.
    bool finish() {
        flush();
        if (fflush(out) != 0 || ferror(out)) {
            failed = true;
        }
        return !failed;
    }
};

// The input's text: the file's own bytes (mapped or read), or what its compressed bytes hold.
struct InputText {
    InputFile file;
    Decompressed decompressed;
    InputCompression compression = COMPRESSION_NONE;
    const char *text = nullptr;
    long long size = 0;
};

// Loads the input at path whole into memory, decompressing a gzip or zstd input; a problem ends
// the process with one line naming the input, status 255.
void load_input(const char *path, InputText &input) {
    const long long budget = memory_budget_bytes();
    const int error = open_input_file(path, &input.file, budget);
    if (error != 0) {
        if (error == ENOMEM) {
            out_of_memory();
        }
        fatal_input(inputName, 0, "cannot open the input: %s", strerror(error));
    }
    input.text = input.file.text;
    input.size = input.file.size;
    input.compression = detect_compression(input.text, input.size);
    if (input.compression == COMPRESSION_NONE) {
        return;
    }
    input.decompressed = decompress(input.text, input.size, input.compression, budget);
    close_input_file(&input.file);
    if (!input.decompressed.ok) {
        fatal_input(inputName, 0, "%s", input.decompressed.problem);
    }
    input.text = input.decompressed.text != nullptr ? input.decompressed.text : "";
    input.size = input.decompressed.size;
}

void release_input(InputText &input) {
    close_input_file(&input.file);
    free(input.decompressed.text);
    input.decompressed.text = nullptr;
    input.text = nullptr;
    input.size = 0;
}

// What the programs' graph reader makes of a text.
struct MetisVerdict {
    bool accepted;      // read without a rejection
    bool edgeCountFits; // and the header's edge count is that of the vertex lines
    long long vertices;
    long long edges;
};

// Reads text[0 .. size) with the programs' graph reader (64-bit ids, as kelvane and morsund).
// The reader ends its process on a rejection and prints its progress lines, so it reads in a
// child process whose console goes to /dev/null; the verdict comes back through a shared page.
// A child that cannot be started or that ends by a signal ends the process with a line saying
// how to skip the check.
MetisVerdict read_as_metis(const char *text, long long size) {
    void *page = mmap(nullptr, sizeof(MetisVerdict), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    pid_t child = page == MAP_FAILED ? -1 : fork();
    if (child < 0) {
        fatal_input(inputName, 0,
                    "cannot check whether the input is a METIS graph already (%s): give "
                    "--from=edges to read it as an edge list without the check",
                    strerror(errno));
    }
    auto *shared = (MetisVerdict *)page;
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0 || dup2(null, STDERR_FILENO) < 0) {
            _exit(2);
        }
        const GraphReadMode mode = {64, "", 0, 0};
        load_graph_from_memory(text, size, inputName, mode);
        long long entries = 0;
        for (std::int64_t v = 0; v < nbNodes; v++) {
            entries += adjacLength[v];
        }
        *shared = {true, entries / 2 == nbEdges, (long long)nbNodes, (long long)nbEdges};
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    MetisVerdict verdict = {false, false, 0, 0};
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        verdict = *shared;
    }
    munmap(page, sizeof(MetisVerdict));
    if (WIFSIGNALED(status)) {
        // no verdict (the memory of a huge graph, say): the input is not taken as an edge list
        fatal_input(inputName, 0,
                    "cannot check whether the input is a METIS graph already (the check ended "
                    "by signal %d, %s): give --from=edges to read it as an edge list without "
                    "the check",
                    WTERMSIG(status), strsignal(WTERMSIG(status)));
    }
    return verdict;
}

} // namespace

// The reader's allocation step: the converter keeps nothing per vertex beside the graph that
// read_as_metis reads, only to tell whether the input is a METIS graph.
void allocate_memory() {}

int main(int argc, char **argv) {
    std::set_new_handler(out_of_memory);
    const char *input = nullptr;
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        if (strcmp(arg, "--help") == 0) {
            fputs(USAGE, stdout);
            return 0;
        }
        if (strcmp(arg, "--version") == 0) {
            printf("graph2metis %s\n", PROJECT_VERSION);
            return 0;
        }
        if (strncmp(arg, "--map=", 6) == 0) {
            if (arg[6] == '\0') {
                usage_error("--map needs a file name: --map=FILE");
            }
            mapPath = arg + 6;
        } else if (strncmp(arg, "--from", 6) == 0 && (arg[6] == '\0' || arg[6] == '=')) {
            if (strcmp(arg, "--from=edges") != 0) {
                usage_error("--from takes one value: --from=edges");
            }
            fromEdges = true;
        } else if (strncmp(arg, "--", 2) == 0) {
            std::string problem = std::string("unknown option ") + arg;
            usage_error(problem.c_str());
        } else if (input != nullptr) {
            usage_error("only one input file can be given");
        } else {
            input = arg;
        }
    }
    if (input == nullptr) {
        usage_error("no input file given");
    }

    const bool from_stdin = strcmp(input, "-") == 0;
    inputName = from_stdin ? "standard input" : input;
    InputText text;
    load_input(from_stdin ? "/dev/stdin" : input, text);
    LineReader line;
    line.cursor = text.text;
    line.stop = text.text + text.size;
    const bool banner =
        text.size >= 14 && strncmp(text.text, "%%MatrixMarket", 14) == 0 && !fromEdges;
    if (!banner && !fromEdges) {
        const MetisVerdict metis = read_as_metis(text.text, text.size);
        if (metis.accepted && metis.edgeCountFits) {
            fatal_input(inputName, 0,
                        "already a METIS graph (the programs read it as %lld vertices and %lld "
                        "edges): use it as it is, or give --from=edges to read it as an edge list",
                        metis.vertices, metis.edges);
        }
    }

    // Vertices: the sorted distinct ids of an edge list, or the rows 0..N-1 of a matrix. After
    // this block the edges hold new 0-based ids.
    std::vector<std::uint64_t> ids;
    std::uint64_t rows = 0;
    bool matrix_market = false;
    if (line.next()) {
        matrix_market = banner;
        if (matrix_market) {
            rows = read_matrix_market(line);
        } else {
            read_edge_list(line);
        }
    }
    release_input(text);
    if (!matrix_market) {
        // Sorting every endpoint together with its place numbers the distinct ids in one pass
        // and writes each new id straight back to its place (no search per endpoint).
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ends; // (id, 2 * edge + end)
        ends.reserve(edges.size() * 2);
        for (size_t e = 0; e < edges.size(); e++) {
            ends.emplace_back(edges[e].first, 2 * e);
            ends.emplace_back(edges[e].second, 2 * e + 1);
        }
        std::sort(ends.begin(), ends.end());
        for (size_t k = 0; k < ends.size(); k++) {
            if (k == 0 || ends[k].first != ends[k - 1].first) {
                ids.push_back(ends[k].first);
            }
            std::pair<std::uint64_t, std::uint64_t> &edge = edges[ends[k].second / 2];
            (ends[k].second % 2 == 0 ? edge.first : edge.second) = ids.size() - 1;
        }
    }
    const std::uint64_t n = matrix_market ? rows : ids.size();

    // Each edge becomes the pair (smaller, larger); self loops leave.
    size_t kept = 0;
    for (const auto &e : edges) {
        if (e.first == e.second) {
            selfLoops++;
            continue;
        }
        edges[kept++] = std::make_pair(std::min(e.first, e.second), std::max(e.first, e.second));
    }
    edges.resize(kept);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const long long repeated = (long long)(kept - edges.size());
    const std::uint64_t m = edges.size();
    if (m == 0) {
        fatal_input(inputName, 0,
                    "no edge between two different vertices (%lld self loops dropped): a METIS "
                    "graph needs at least one edge",
                    selfLoops);
    }

    // Adjacency in one block. The pairs are sorted, so appending v to u and u to v in pair order
    // leaves every list in increasing order: the lower neighbours of a vertex arrive while the
    // earlier rows are processed, its higher neighbours with its own row.
    std::vector<std::uint64_t> start(n + 1, 0);
    for (const auto &e : edges) {
        start[e.first + 1]++;
        start[e.second + 1]++;
    }
    for (std::uint64_t v = 0; v < n; v++) {
        start[v + 1] += start[v];
    }
    std::vector<std::uint64_t> neighbours(2 * m);
    {
        std::vector<std::uint64_t> fill(start.begin(), start.end() - 1);
        for (const auto &e : edges) {
            neighbours[fill[e.first]++] = e.second;
            neighbours[fill[e.second]++] = e.first;
        }
    }
    edges.clear();
    edges.shrink_to_fit();

    // The map goes to a temporary file beside its target, renamed once complete.
    std::string map_temp;
    FILE *map = nullptr;
    if (mapPath != nullptr) {
        map_temp = std::string(mapPath) + ".tmp" + std::to_string((long long)getpid());
        map = fopen(map_temp.c_str(), "w");
        if (map == nullptr) {
            fprintf(stderr, "graph2metis: cannot open the map file %s: %s\n", mapPath,
                    strerror(errno));
            exit(1);
        }
    }

    Writer graph(stdout);
    graph.number(n);
    graph.put(' ');
    graph.number(m);
    graph.put('\n');
    for (std::uint64_t v = 0; v < n; v++) {
        for (std::uint64_t e = start[v]; e < start[v + 1]; e++) {
            if (e > start[v]) {
                graph.put(' ');
            }
            graph.number(neighbours[e] + 1);
        }
        graph.put('\n');
    }
    if (!graph.finish()) {
        fprintf(stderr, "graph2metis: write failed for standard output\n");
        if (map != nullptr) {
            fclose(map);
            unlink(map_temp.c_str());
        }
        exit(1);
    }
    if (map != nullptr) {
        Writer lines(map);
        for (std::uint64_t v = 0; v < n; v++) {
            lines.number(v + 1);
            lines.put(' ');
            lines.number(matrix_market ? v + 1 : ids[v]);
            lines.put('\n');
        }
        bool written = lines.finish();
        if (fclose(map) != 0 || !written || rename(map_temp.c_str(), mapPath) != 0) {
            fprintf(stderr, "graph2metis: write failed for the map file %s\n", mapPath);
            unlink(map_temp.c_str());
            exit(1);
        }
    }
    std::string format = matrix_market ? "MatrixMarket coordinate file" : "edge list";
    if (text.compression != COMPRESSION_NONE) {
        format = std::string(compression_name(text.compression)) + "-compressed " + format;
    }
    fprintf(stderr, "graph2metis: %s: read %s %s\n", inputName, format[0] == 'e' ? "an" : "a",
            format.c_str());
    fprintf(stderr,
            "graph2metis: %s: %llu vertices, %llu edges; dropped %lld self loops and %lld "
            "repeated edges\n",
            inputName, (unsigned long long)n, (unsigned long long)m, selfLoops, repeated);
    return 0;
}

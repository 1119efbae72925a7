#include "common/graph.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/fatal.h"
#include "common/graph_hint.h"
#include "common/input_file.h"

std::int64_t nbNodes = 0;
std::int64_t nbEdges = 0;
std::int64_t *adjacLength = nullptr;
std::int64_t **adjacTable = nullptr;
double graphDensity = 0.0;

namespace {

// What the reader holds per vertex beside the program's state: the degree, the list pointer and
// one scratch entry (the duplicate marks, later the symmetry check's index).
constexpr long long READER_BYTES_PER_VERTEX = 24;

// Lists up to this length are searched by a plain scan, longer ones by binary search.
constexpr std::int64_t SHORT_LIST = 16;

// Quoted integers longer than this are shortened in messages.
constexpr long long QUOTE_LENGTH = 60;

std::int64_t *adjacencyBlock = nullptr; // every neighbour list, back to back
std::int64_t adjacencyEntries = 0;
const char *currentFile = "";
long long headerLine = 0; // line number of the header; vertex v stands on headerLine + 1 + v

// The first line whose reading stopped before its end at a character other than a blank (0:
// none), and that character; an accepted file names it in one warning.
long long stoppedLine = 0;
char stoppedCharacter = 0;

// The text of an in-memory load (load_graph_from_memory), or null; whether a rejection adds the
// format hint (GraphReadMode::formatHint).
const char *memoryText = nullptr;
long long memorySize = 0;
bool formatHint = false;

// Scratch of one load, released before any rejection ends the process.
InputFile readerInput;
std::int64_t *readerMarks = nullptr; // n entries: duplicate marks, then the symmetry index
std::int64_t *readerPool = nullptr;  // sorted copies of the long unsorted lists
std::int64_t *readerIds = nullptr;   // the neighbour ids while the lines are read

// Asks for huge pages under a large array that is about to be filled: far fewer page faults.
void advise_huge_pages(void *block, long long bytes) {
    const long long huge = 2 << 20;
    if (block == nullptr || bytes < 4 * huge) {
        return;
    }
    const auto first = ((std::uintptr_t)block + huge - 1) / huge * huge;
    const auto last = ((std::uintptr_t)block + (std::uintptr_t)bytes) / huge * huge;
    madvise((void *)first, last - first, MADV_HUGEPAGE);
}

void free_reader_scratch() {
    close_input_file(&readerInput);
    free(readerMarks);
    free(readerPool);
    free(readerIds);
    readerMarks = readerPool = readerIds = nullptr;
}

// The format hint of the rejected file (graph_hint.h), or "". The text is still mapped while the
// lines are read; a rejection after that reads a regular file again (never a pipe, which would
// block or give nothing).
std::string rejection_hint() {
    if (!formatHint) {
        return "";
    }
    if (readerInput.text != nullptr) {
        return graph_format_hint(readerInput.text, readerInput.size, currentFile);
    }
    if (memoryText != nullptr) {
        return graph_format_hint(memoryText, memorySize, currentFile);
    }
    struct stat info;
    if (stat(currentFile, &info) != 0 || !S_ISREG(info.st_mode)) {
        return "";
    }
    InputFile again;
    if (open_input_file(currentFile, &again, info.st_size + 1) != 0) {
        return "";
    }
    std::string hint = graph_format_hint(again.text, again.size, currentFile);
    close_input_file(&again);
    return hint;
}

// Notes where the reading of the line ended early, when it did and it is the file's first.
void note_stop(const LineScan &line, long long line_no) {
    if (line.stoppedAt != nullptr && stoppedLine == 0) {
        stoppedLine = line_no;
        stoppedCharacter = *line.stoppedAt;
    }
}

// Rejects the file: one line "<file>:<line>: <problem>" on stderr (and, under the mode's
// formatHint, a line "<file>: hint: ..." when the file looks like another format), exit status
// 255. The problem is formatted before anything is released, so that it may quote the graph's
// variables.
[[noreturn]] __attribute__((format(printf, 2, 3))) void
reject(long long line, const char *format, ...) {
    char problem[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(problem, sizeof problem, format, args);
    va_end(args);
    const char *file = currentFile;
    const std::string hint = rejection_hint();
    free_reader_scratch();
    free_graph();
    if (!hint.empty()) {
        fatal_input(file, line, "%s\n%s: %s", problem, file, hint.c_str());
    }
    fatal_input(file, line, "%s", problem);
}

[[noreturn]] void reject_carriage_return(long long line) {
    reject(line, "lines end in CR only (a carriage return is followed by more text on this "
                 "line): convert the line ends to LF or CRLF");
}

// An integer for a message: its value when it fits, else its text as written (shortened).
const char *quote(const ScannedInteger &integer, char (&buffer)[QUOTE_LENGTH + 8]) {
    if (integer.fits) {
        snprintf(buffer, sizeof buffer, "%lld", (long long)integer.value);
    } else if (integer.length <= QUOTE_LENGTH) {
        snprintf(buffer, sizeof buffer, "%.*s", (int)integer.length, integer.text);
    } else {
        snprintf(buffer, sizeof buffer, "%.*s...", (int)QUOTE_LENGTH, integer.text);
    }
    return buffer;
}

bool is_negative(const ScannedInteger &integer) {
    return integer.text[0] == '-' && (!integer.fits || integer.value < 0);
}

// The header is the first line that is neither empty nor begins with '%'. Returns its start and
// leaves line_no on it.
const char *find_header(const char *p, const char *end, long long *line_no) {
    while (p < end) {
        ++*line_no;
        if (*p == '\n') {
            p++;
            continue;
        }
        if (*p != '%') {
            return p;
        }
        LineScan comment = skip_line(p, end);
        if (comment.crInsideLine) {
            reject_carriage_return(*line_no);
        }
        p = comment.next;
    }
    reject(0, "no header line (the file holds only empty or comment lines)");
}

// Reads the header "n m [format]" at p: sets nbNodes, nbEdges and graphDensity after checking
// the counts, the format code and the memory the vertex count claims. Returns the next line.
const char *read_header(const char *p, const char *end, const GraphReadMode &mode) {
    ScannedInteger fields[3] = {};
    int count = 0;
    LineScan line = scan_line(p, end, 64, [&](const ScannedInteger &integer) {
        if (count < 3) {
            fields[count] = integer;
        }
        count++;
    });
    if (line.crInsideLine) {
        reject_carriage_return(headerLine);
    }
    note_stop(line, headerLine);
    if (count == 0 && !line.hasText) {
        reject(headerLine, "this line holds only blanks, but the header must be the first line "
                           "that is neither empty nor a comment");
    }
    if (count < 1) {
        reject(headerLine, "the header holds no vertex count");
    }
    if (count < 2) {
        reject(headerLine, "the header holds no edge count");
    }
    const ScannedInteger &vertices = fields[0];
    const ScannedInteger &edges = fields[1];
    char text[QUOTE_LENGTH + 8];
    if (is_negative(vertices) || is_negative(edges)) {
        reject(headerLine, "negative vertex or edge count in the header");
    }
    if (!edges.fits) {
        reject(headerLine, "edge count %s does not fit in a 64-bit integer", quote(edges, text));
    }
    if (vertices.fits && vertices.value < 2) {
        reject(headerLine, "vertex count %lld is below 2", (long long)vertices.value);
    }
    if (count >= 3 && (!fields[2].fits || fields[2].value != 0)) {
        reject(headerLine, "format code %s: weighted graphs are not supported",
               quote(fields[2], text));
    }
    const long long budget = mode.memoryBudget > 0 ? mode.memoryBudget : memory_budget_bytes();
    const long long per_vertex = mode.bytesPerVertex + READER_BYTES_PER_VERTEX;
    if (!vertices.fits || vertices.value > budget / per_vertex) {
        reject(headerLine,
               "vertex count %s is too large to allocate (%lld bytes per vertex, %lld bytes of "
               "memory available)",
               quote(vertices, text), per_vertex, budget);
    }
    nbNodes = vertices.value;
    nbEdges = edges.value;
    std::int64_t completeEdges = nbNodes * (nbNodes - 1) / 2;
    graphDensity = (double)nbEdges / (double)completeEdges;
    return line.next;
}

// The first allocation of the id block: the header's 2m entries when the text can hold them, so
// that a truthful header needs no growth. Every id takes at least two bytes but the last.
long long initial_id_capacity(long long text_bytes) {
    const long long most = text_bytes / 2 + 1;
    const long long stated = nbEdges <= most / 2 ? 2 * nbEdges : most;
    return std::max(1024LL, std::min(stated, most));
}

// Reads the vertex lines at p: line k after the header is vertex k - 1; its neighbours go into
// one block and its degree into adjacLength. Rejects ids outside 1..n (or outside the id width),
// self loops, neighbours listed twice, carriage-return line ends and text beyond the n-th line.
void read_vertex_lines(const char *p,
                       const char *end,
                       long long line_no,
                       const GraphReadMode &mode) {
    const std::int64_t n = nbNodes;
    adjacLength = checked_alloc<std::int64_t>(n, "adjacLength");
    advise_huge_pages(adjacLength, n * 8);
    long long capacity = initial_id_capacity(end - p);
    std::int64_t *ids = readerIds = checked_alloc<std::int64_t>(capacity, "the neighbour lists");
    advise_huge_pages(ids, capacity * 8);
    long long size = 0;
    std::int64_t marked_vertex = -1; // the vertex whose ids are marked in readerMarks

    std::int64_t vertex = 0;
    long long line_start = 0;
    std::int64_t previous = -1;
    bool increasing = true;
    // Whether k is already on the current line: a scan of a short line, marks for a long one.
    auto listed_before = [&](std::int64_t k) {
        if (size - line_start < SHORT_LIST) {
            for (long long j = line_start; j < size; j++) {
                if (ids[j] == k) {
                    return true;
                }
            }
            return false;
        }
        if (readerMarks == nullptr) {
            readerMarks = checked_alloc<std::int64_t>(n, "the duplicate check");
            std::fill(readerMarks, readerMarks + n, -1);
        }
        if (marked_vertex != vertex) {
            for (long long j = line_start; j < size; j++) {
                readerMarks[ids[j]] = vertex;
            }
            marked_vertex = vertex;
        }
        const bool seen = readerMarks[k] == vertex;
        readerMarks[k] = vertex;
        return seen;
    };
    auto add_neighbour = [&](const ScannedInteger &id) {
        if (!id.fits || id.value < 1 || id.value > n) {
            char text[QUOTE_LENGTH + 8];
            reject(line_no, "neighbour id %s outside 1..%lld", quote(id, text), (long long)n);
        }
        const std::int64_t k = id.value - 1;
        if (k == vertex) {
            reject(line_no, "vertex %lld lists itself", (long long)id.value);
        }
        // a line that increases so far cannot repeat an id
        if (!(increasing && k > previous)) {
            increasing = false;
            if (listed_before(k)) {
                reject(line_no, "neighbour %lld listed twice", (long long)id.value);
            }
        }
        previous = k;
        if (size == capacity) {
            const long long grown_capacity = capacity * 2;
            auto *grown = (std::int64_t *)realloc(ids, (size_t)grown_capacity * sizeof *ids);
            if (grown == nullptr) {
                reject(0, "out of memory for the neighbour lists");
            }
            ids = readerIds = grown;
            advise_huge_pages(ids, grown_capacity * 8);
            capacity = grown_capacity;
        }
        ids[size++] = k;
    };

    while (p < end) {
        line_no++;
        if (vertex >= n) {
            LineScan extra = skip_line(p, end);
            if (extra.hasText) {
                reject(line_no, "more vertex lines than the %lld vertices of the header",
                       (long long)n);
            }
            p = extra.next;
            continue;
        }
        line_start = size;
        previous = -1;
        increasing = true;
        LineScan line = scan_line(p, end, mode.idBits, add_neighbour);
        if (line.crInsideLine) {
            reject_carriage_return(line_no);
        }
        note_stop(line, line_no);
        adjacLength[vertex] = size - line_start;
        vertex++;
        p = line.next;
    }
    // Missing vertex lines at the end of the file are vertices without neighbours.
    std::fill(adjacLength + vertex, adjacLength + n, 0);

    if (size > 0 && size < capacity) {
        auto *exact = (std::int64_t *)realloc(ids, (size_t)size * sizeof *ids);
        if (exact != nullptr) {
            ids = exact;
        }
    }
    readerIds = nullptr;
    if (size == 0) {
        free(ids);
        ids = nullptr;
    }
    adjacencyBlock = ids;
    adjacencyEntries = size;
}

// Whether the long list of u names v: a binary search, in place when the list is sorted, else in
// its sorted copy at readerPool + index[u].
__attribute__((noinline)) bool
long_list_names(std::int64_t u, std::int64_t v, const std::int64_t *index) {
    const std::int64_t *list = adjacTable[u];
    if (index != nullptr && index[u] >= 0) {
        list = readerPool + index[u];
    }
    return std::binary_search(list, list + adjacLength[u], v);
}

// Whether u's list names v; a short list is scanned.
inline bool lists(std::int64_t u, std::int64_t v, const std::int64_t *index) {
    const std::int64_t degree = adjacLength[u];
    if (degree > SHORT_LIST) {
        return long_list_names(u, v, index);
    }
    const std::int64_t *list = adjacTable[u];
    for (std::int64_t j = 0; j < degree; j++) {
        if (list[j] == v) {
            return true;
        }
    }
    return false;
}

// Every u listed by v must list v. Exact and without a reverse adjacency: each entry v -> u with
// u > v is looked up in u's list, and the entries with u < v are counted. With duplicates and
// self loops already rejected, reversal maps the upward entries one-to-one onto downward ones,
// so they are all of them exactly when the two counts agree. On a failure, reports the first
// vertex (in id order) whose list names a vertex that does not name it back.
void check_symmetry() {
    const std::int64_t n = nbNodes;
    long long pooled = 0;
    for (std::int64_t v = 0; v < n; v++) {
        const std::int64_t degree = adjacLength[v];
        if (degree > SHORT_LIST && !std::is_sorted(adjacTable[v], adjacTable[v] + degree)) {
            pooled += degree;
        }
    }
    std::int64_t *index = nullptr;
    if (pooled > 0) {
        if (readerMarks == nullptr) {
            readerMarks = checked_alloc<std::int64_t>(n, "the symmetry check");
        }
        index = readerMarks;
        readerPool = checked_alloc<std::int64_t>(pooled, "the symmetry check");
        long long next = 0;
        for (std::int64_t v = 0; v < n; v++) {
            const std::int64_t degree = adjacLength[v];
            index[v] = -1;
            if (degree > SHORT_LIST && !std::is_sorted(adjacTable[v], adjacTable[v] + degree)) {
                index[v] = next;
                std::copy(adjacTable[v], adjacTable[v] + degree, readerPool + next);
                std::sort(readerPool + next, readerPool + next + degree);
                next += degree;
            }
        }
    }
    long long upward = 0;
    long long downward = 0;
    bool symmetric = true;
    for (std::int64_t v = 0; v < n && symmetric; v++) {
        const std::int64_t *list = adjacTable[v];
        for (std::int64_t j = 0; j < adjacLength[v]; j++) {
            const std::int64_t u = list[j];
            if (u < v) {
                downward++;
            } else {
                upward++;
                if (!lists(u, v, index)) {
                    symmetric = false;
                    break;
                }
            }
        }
    }
    if (!symmetric || upward != downward) {
        for (std::int64_t v = 0; v < n; v++) {
            for (std::int64_t j = 0; j < adjacLength[v]; j++) {
                const std::int64_t u = adjacTable[v][j];
                if (!lists(u, v, index)) {
                    reject(headerLine + 1 + v,
                           "vertex %lld lists %lld, but vertex %lld does not list %lld",
                           (long long)(v + 1), (long long)(u + 1), (long long)(u + 1),
                           (long long)(v + 1));
                }
            }
        }
    }
    free(readerPool);
    readerPool = nullptr;
}

// The steps after the vertex lines: at least one edge, the tables, a symmetric adjacency, the
// edge count of the header compared, then the program's allocation and the progress lines.
void finish_graph() {
    const std::int64_t n = nbNodes;
    if (adjacencyEntries == 0) {
        reject(0, "the graph has no edge, so no bipartition has two sides of positive volume");
    }
    adjacTable = checked_alloc<std::int64_t *>(n, "adjacTable");
    advise_huge_pages(adjacTable, n * 8);
    std::int64_t *list = adjacencyBlock;
    for (std::int64_t i = 0; i < n; i++) {
        adjacTable[i] = adjacLength[i] == 0 ? nullptr : list;
        list += adjacLength[i];
    }
    check_symmetry();
    free(readerMarks);
    readerMarks = nullptr;
    if (stoppedLine > 0) {
        char shown[8];
        const unsigned char c = (unsigned char)stoppedCharacter;
        if (c > ' ' && c < 0x7f) {
            snprintf(shown, sizeof shown, "%c", c);
        } else {
            snprintf(shown, sizeof shown, "\\x%02x", c); // a control or non-ASCII byte
        }
        fprintf(stderr,
                "%s:%lld: warning: reading stopped at '%s' before the end of the line; the rest "
                "of the line is ignored\n",
                currentFile, stoppedLine, shown);
    }
    if (adjacencyEntries / 2 != nbEdges) {
        fprintf(stderr, "%s: warning: the header gives %lld edges, the vertex lines hold %lld\n",
                currentFile, (long long)nbEdges, (long long)(adjacencyEntries / 2));
    }

    allocate_memory();

    printf("finish reading\n");
    printf("nbNodes=%lld, nbEdges=%lld, graphDensity=%g\n\n", (long long)nbNodes,
           (long long)nbEdges, graphDensity);
}

// Reads the header and the vertex lines of text[0 .. size).
void read_text(const char *text, long long size, const GraphReadMode &mode) {
    const char *end = text + size;
    long long line_no = 0;
    stoppedLine = 0;
    const char *header = find_header(text, end, &line_no);
    headerLine = line_no;
    const char *lines = read_header(header, end, mode);
    read_vertex_lines(lines, end, line_no, mode);
}

// The limit in a cgroup's memory file, or -1 for none: "max", the huge value cgroup v1 writes
// when no limit is set, or nothing readable.
long long read_cgroup_limit(const std::string &path) {
    FILE *in = fopen(path.c_str(), "r");
    if (in == nullptr) {
        return -1;
    }
    char text[64] = "";
    const bool read = fgets(text, sizeof text, in) != nullptr;
    fclose(in);
    char *tail = nullptr;
    errno = 0;
    const long long limit = read ? strtoll(text, &tail, 10) : -1;
    if (!read || tail == text || errno != 0 || limit <= 0 || limit >= (1LL << 62)) {
        return -1;
    }
    return limit;
}

// The lines of a text file, or none when it cannot be read.
std::vector<std::string> read_lines(const std::string &path) {
    std::vector<std::string> lines;
    FILE *in = fopen(path.c_str(), "r");
    if (in == nullptr) {
        return lines;
    }
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, in)) >= 0) {
        lines.emplace_back(line, length > 0 && line[length - 1] == '\n' ? length - 1 : length);
    }
    free(line);
    fclose(in);
    return lines;
}

std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// A mountinfo field with its octal escapes (\040 for a space and so on) decoded.
std::string unescape_mount_field(const std::string &field) {
    std::string text;
    for (size_t k = 0; k < field.size(); k++) {
        if (field[k] == '\\' && k + 3 < field.size() && field[k + 1] >= '0' &&
            field[k + 1] <= '3' && field[k + 2] >= '0' && field[k + 2] <= '7' &&
            field[k + 3] >= '0' && field[k + 3] <= '7') {
            text +=
                (char)((field[k + 1] - '0') * 64 + (field[k + 2] - '0') * 8 + field[k + 3] - '0');
            k += 3;
        } else {
            text += field[k];
        }
    }
    return text;
}

// The smallest limit in limit_file of the cgroup at cgroup_path (as /proc/self/cgroup gives it)
// and of every cgroup above it, on the first mount of the hierarchy whose filesystem type is
// fs_type (and, for cgroup v1, whose options name the controller); -1 when there is none.
long long smallest_cgroup_limit(const std::string &root_prefix,
                                const std::vector<std::string> &mountinfo,
                                const std::string &cgroup_path,
                                const char *fs_type,
                                const char *controller,
                                const char *limit_file) {
    for (const std::string &line : mountinfo) {
        // "id parent major:minor root mount-point options [optional...] - type source super"
        const size_t dash = line.find(" - ");
        if (dash == std::string::npos) {
            continue;
        }
        const std::vector<std::string> before = split(line.substr(0, dash), ' ');
        const std::vector<std::string> after = split(line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3 || after[0] != fs_type) {
            continue;
        }
        if (controller != nullptr) {
            bool named = false;
            for (const std::string &option : split(after[2], ',')) {
                named |= option == controller;
            }
            if (!named) {
                continue;
            }
        }
        const std::string mount_root = unescape_mount_field(before[3]);
        const std::string mount_point = root_prefix + unescape_mount_field(before[4]);
        // the cgroup's path below the mount: its path less the mount's own root, when under it
        std::string below;
        if (mount_root == "/") {
            below = cgroup_path;
        } else if (cgroup_path.compare(0, mount_root.size(), mount_root) == 0 &&
                   (cgroup_path.size() == mount_root.size() ||
                    cgroup_path[mount_root.size()] == '/')) {
            below = cgroup_path.substr(mount_root.size());
        }
        if (below.find("/..") != std::string::npos) {
            below.clear();
        }
        while (!below.empty() && below.back() == '/') {
            below.pop_back();
        }
        long long smallest = -1;
        for (;;) {
            const long long limit = read_cgroup_limit(mount_point + below + "/" + limit_file);
            if (limit > 0 && (smallest < 0 || limit < smallest)) {
                smallest = limit;
            }
            if (below.empty()) {
                return smallest;
            }
            below.resize(below.rfind('/'));
        }
    }
    return -1;
}

} // namespace

void load_graph(const char *filename, const GraphReadMode &mode) {
    currentFile = filename;
    memoryText = nullptr;
    formatHint = mode.formatHint;
    note_input_file(filename);
    const long long budget = mode.memoryBudget > 0 ? mode.memoryBudget : memory_budget_bytes();
    const int error = open_input_file(filename, &readerInput, budget);
    if (error != 0) {
        fputs(mode.openErrorMessage, stderr);
        fprintf(stderr, "%s: %s\n", filename, strerror(error));
        end_process(-1);
    }
    read_text(readerInput.text, readerInput.size, mode);
    close_input_file(&readerInput);
    finish_graph();
}

void load_graph_from_memory(const char *text,
                            long long size,
                            const char *filename,
                            const GraphReadMode &mode) {
    currentFile = filename;
    memoryText = text;
    memorySize = size;
    formatHint = mode.formatHint;
    note_input_file(filename);
    read_text(text, size, mode);
    finish_graph();
}

void free_graph() {
    free_reader_scratch();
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
    adjacencyEntries = 0;
    nbNodes = 0;
    nbEdges = 0;
    graphDensity = 0.0;
}

long long graph_memory_bytes() {
    return (long long)nbNodes * GRAPH_BYTES_PER_VERTEX + (long long)adjacencyEntries * 8;
}

long long
memory_budget_from(long long physical, long long address_limit, const std::string &root_prefix) {
    long long budget = physical > 0 ? physical : INT64_MAX;
    if (address_limit >= 0) {
        budget = std::min(budget, address_limit);
    }
    const std::vector<std::string> mountinfo = read_lines(root_prefix + "/proc/self/mountinfo");
    // "hierarchy-id:controllers:path"; cgroup v2 is the line "0::path"
    for (const std::string &line : read_lines(root_prefix + "/proc/self/cgroup")) {
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        long long limit = -1;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            limit = smallest_cgroup_limit(root_prefix, mountinfo, path, "cgroup2", nullptr,
                                          "memory.max");
        } else {
            for (const std::string &name : split(controllers, ',')) {
                if (name == "memory") {
                    limit = smallest_cgroup_limit(root_prefix, mountinfo, path, "cgroup", "memory",
                                                  "memory.limit_in_bytes");
                }
            }
        }
        if (limit > 0) {
            budget = std::min(budget, limit);
        }
    }
    return budget;
}

long long memory_budget_bytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    const long long physical = pages > 0 && page_size > 0 ? (long long)pages * page_size : -1;
    struct rlimit limit;
    long long address_limit = -1;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        address_limit = (long long)std::min<rlim_t>(limit.rlim_cur, INT64_MAX);
    }
    return memory_budget_from(physical, address_limit, "");
}

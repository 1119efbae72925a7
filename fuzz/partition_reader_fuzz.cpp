// libFuzzer target: the partition reader. An input is a first line "n p" (the graph: a path on
// the first p of n vertices, the others without neighbours), then the partition file. The
// reader must reject the file (returning here through processEndHook) or fill every side, as
// the plain rules below do, with the same message and the same report of an empty side.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fatal.h"
#include "common/graph.h"
#include "common/partition_file.h"

void allocate_memory() {}

namespace {

// Carries no data: the reader's message is compared through the captured stderr, so the catch only
// needs to know that a rejection happened.
struct Rejected {};

// Replaces the end of the process by an exception, which unwinds to the catch in the fuzz target
// so that the run can go on to the next input. It must not return, and the status it receives is
// ignored.
[[noreturn]] void leave_by_exception(int) {
    throw Rejected{};
}

const char *const FUZZ_FILE = "fuzz.part";

// Trapping, unlike assert, also works in builds with NDEBUG, and the fuzzer records the input as a
// crash.
void require(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A newline is not in the list because the text has already been split at newlines when this is
// asked.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The plain rules of the partition file: the message of its rejection, or "" with sides set.
std::string plain_partition(const std::string &text, long long n, std::vector<int> *sides) {
    std::vector<std::string> lines;
    // A final newline opens no further line: "0\n1" and "0\n1\n" both give two lines, "0\n\n"
    // gives two with the second empty, and an empty text gives none.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    auto at = [](size_t line) {
        return std::string(FUZZ_FILE) + ":" + std::to_string(line) + ": ";
    };
    const std::string cr_only = "lines end in CR only (a carriage return is followed by more "
                                "text on this line): convert the line ends to LF or CRLF\n";
    for (size_t k = 0; k < lines.size(); k++) {
        const std::string &line = lines[k];
        size_t from = 0;
        if ((long long)k < n) {
            if (line.empty() || (line[0] != '0' && line[0] != '1')) {
                std::string what;
                // An empty line is treated as if it began with its newline, which lets one chain
                // of tests on c cover it without reading line[0].
                char c = line.empty() ? '\n' : line[0];
                char text_buffer[48];
                if (c == '\n') {
                    what = "it is empty";
                } else if (c == '\r') {
                    what = "it begins with a carriage return";
                } else if (c == ' ') {
                    what = "it begins with a blank";
                } else if (c == '\t') {
                    // A byte of 0x80 or more fails this test whether char is signed (it is
                    // negative) or unsigned (it is above 126), and so is printed in hexadecimal.
                    what = "it begins with a tab";
                } else if (c > ' ' && c < 127) {
                    snprintf(text_buffer, sizeof text_buffer, "it begins with '%c'", c);
                    what = text_buffer;
                } else {
                    // Going through unsigned char prevents sign extension: with a signed char,
                    // byte 0xe9 would otherwise print as 0xffffffe9.
                    snprintf(text_buffer, sizeof text_buffer, "it begins with byte 0x%02x",
                             (unsigned)(unsigned char)c);
                    what = text_buffer;
                }
                return at(k + 1) + "the line of vertex " + std::to_string(k + 1) +
                       " does not begin with 0 or 1 (" + what + ")\n";
            }
            (*sides)[k] = line[0] - '0';
            // Only the first character chooses the side. What follows it is ignored, as in "0
            // abc", unless the carriage return rule below rejects it.
            from = 1;
        } else {
            // Surplus lines after the last vertex are accepted as long as they hold nothing but
            // blanks.
            for (char c : line) {
                if (!is_blank(c)) {
                    return at(k + 1) + "more lines than the " + std::to_string(n) +
                           " vertices of the graph\n";
                }
            }
        }
        // A carriage return may be followed only by blanks: "0\r" passes as a CRLF line end, while
        // "0\r1" is rejected because two lines have run together.
        bool seen_cr = false;
        for (size_t j = from; j < line.size(); j++) {
            if (line[j] == '\r') {
                seen_cr = true;
            } else if (!is_blank(line[j]) && seen_cr) {
                return at(k + 1) + cr_only;
            }
        }
    }
    if ((long long)lines.size() < n) {
        return at(lines.size() + 1) + "no line for vertex " + std::to_string(lines.size() + 1) +
               ": the file has " + std::to_string(lines.size()) + " lines for the " +
               std::to_string(n) + " vertices of the graph\n";
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    processEndHook = leave_by_exception;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size) {
    const std::string input((const char *)data, size);
    const size_t first_end = input.find('\n');
    long long n = 0;
    long long p = 0;
    // The bound on n keeps each graph small, and p >= 2 guarantees at least one edge, so the two
    // sides can never both have volume 0.
    if (first_end == std::string::npos ||
        sscanf(input.substr(0, first_end).c_str(), "%lld %lld", &n, &p) != 2 || n < 2 || n > 1000 ||
        p < 2 || p > n) {
        return 0;
    }
    // The header gives p - 1 edges, and each path vertex lists its predecessor and successor. For
    // n = 4 and p = 3 the text is "4 2", "2", "1 3", "2" and an empty line for vertex 4.
    std::string graph = std::to_string(n) + " " + std::to_string(p - 1) + "\n";
    for (long long v = 1; v <= n; v++) {
        if (v <= p) {
            graph += v > 1 ? std::to_string(v - 1) : "";
            graph += v > 1 && v < p ? " " : "";
            graph += v < p ? std::to_string(v + 1) : "";
        }
        graph += "\n";
    }
    const GraphReadMode mode = {64, "Error in read_graph()-1\n", 0, 1LL << 30};
    FILE *saved_out = stdout;
    stdout = fopen("/dev/null", "w");
    // Called outside the try block: the generated graph is meant to be accepted, and a rejection
    // would escape as an uncaught exception instead of passing for a rejected partition.
    load_graph_from_memory(graph.data(), (long long)graph.size(), "fuzz.graph", mode);
    fclose(stdout);
    stdout = saved_out;

    const std::string partition = input.substr(first_end + 1);
    // When plain_partition returns "", all n entries have been overwritten with 0 or 1, which the
    // indexing by side below relies on.
    std::vector<int> sides((size_t)n, -1);
    const std::string expected = plain_partition(partition, n, &sides);
    std::string expected_report;
    if (expected.empty()) {
        long long volume[2] = {0, 0};
        long long members[2] = {0, 0};
        for (long long v = 0; v < n; v++) {
            // With n = 4, p = 3 and sides 0, 0, 0, 1 the volumes are 4 and 0 and the members 3 and
            // 1, so VS is reported as having no neighbours rather than as being empty.
            volume[sides[(size_t)v]] += adjacLength[v];
            members[sides[(size_t)v]]++;
        }
        for (int side = 0; side < 2; side++) {
            if (volume[side] == 0) {
                expected_report += std::string(FUZZ_FILE) + ": side " +
                                   (side == 0 ? "S (part 0)" : "VS (part 1)") + " has volume 0: " +
                                   (members[side] == 0 ? "every vertex is on the other side"
                                                       : "its vertices have no neighbours") +
                                   "\n";
            }
        }
    }

    std::int32_t *membership = checked_alloc<std::int32_t>(nbNodes, "the partition");
    char *err = nullptr;
    size_t err_length = 0;
    FILE *saved_err = stderr;
    stderr = open_memstream(&err, &err_length);
    bool accepted = true;
    try {
        parse_partition_text(partition.data(), (long long)partition.size(), FUZZ_FILE, membership);
        // Runs only if the parser returned, and within the same capture, so an accepted file must
        // leave exactly the report on stderr.
        report_empty_side(FUZZ_FILE, membership);
    } catch (const Rejected &) {
        accepted = false;
    }
    // Closing the memory stream brings err and err_length up to date, so it has to come before
    // they are read. Both outcomes pass through here, which also restores stderr after a
    // rejection.
    fclose(stderr);
    stderr = saved_err;
    const std::string got(err, err_length);
    // The stream's buffer belongs to the caller; got already holds its own copy.
    free(err);

    require(accepted == expected.empty());
    require(got == (accepted ? expected_report : expected));
    if (accepted) {
        for (long long v = 0; v < n; v++) {
            require(membership[v] == sides[(size_t)v]);
        }
    }
    // Reached after acceptance and rejection alike, so neither the array nor the graph is carried
    // over to the next input.
    free(membership);
    free_graph();
    return 0;
}

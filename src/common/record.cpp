/*
 * Builds an experiment's record as one JSON text and collects the trace in memory; both are handed
 * back as strings, and nothing here opens a file. record_line joins its fields by hand:
 * json_string quotes text, json_number writes numbers, and the objectives of runs and starts
 * appear both as the exact integer and as a decimal text. The trace is shared state. keep_trace
 * has to come before the improvements that are wanted and set_trace_run before the run they belong
 * to; trace_run_best then appends to the buffer that trace_text returns.
 */
#include "common/record.h"

#include <charconv>
#include <cstdio>

#include "common/bipartition.h"
#include "common/clock.h"
#include "common/graph.h"
#include "common/options.h"

namespace {

bool tracing = false;
std::int32_t traceRun = 0;
std::string traceLines;

// A fixed-point objective as the reports print it: ten decimals.
std::string conductance_text(std::int64_t value) {
    // Forty bytes hold any 64-bit value, since 2^63 / 1e10 has only nine digits before the point.
    // A value of 1234567890 prints as 0.1234567890.
    char text[40];
    snprintf(text, sizeof text, "%.10lf", (double)value / 1e10);
    return text;
}

std::string seconds_number(double seconds) {
    char text[40];
    snprintf(text, sizeof text, "%.6lf", seconds);
    return text;
}

// "name":{"value":V,"conductance":"T"}
std::string objective_field(const char *name, std::int64_t value) {
    // The cast selects the integer overload of json_number. Where int64_t is not itself long long,
    // it would convert equally well to double and the call would be ambiguous.
    return json_string(name) + ":{\"value\":" + json_number((long long)value) +
           ",\"conductance\":" + json_string(conductance_text(value)) + "}";
}

// {"file":F,"seed":S,"ufactor":U,"value":V,"conductance":"T"}: F null for a computed start,
// S and U null for the file's
std::string start_object(const RecordedStart &start) {
    const bool computed = start.file == nullptr;
    // json_string(start.file) is evaluated only for a non-null file, because a std::string cannot
    // be built from a null pointer.
    return std::string("{\"file\":") + (computed ? "null" : json_string(start.file)) +
           ",\"seed\":" + (computed ? json_number((long long)start.seed) : "null") +
           ",\"ufactor\":" + (computed ? json_number((long long)start.ufactor) : "null") +
           ",\"value\":" + json_number((long long)start.value) +
           ",\"conductance\":" + json_string(conductance_text(start.value)) + "}";
}

// The length of the well-formed UTF-8 sequence of two to four bytes at text[i] (no overlong
// form, no surrogate, nothing above U+10FFFF), or 0 when the bytes there form none.
size_t utf8_sequence_length(const std::string &text, size_t i) {
    const unsigned char lead = (unsigned char)text[i];
    size_t length = 0;
    // The raised lower bound after e0 and f0 shuts out overlong forms, the lowered upper bound
    // after ed shuts out surrogates, and after f4 it shuts out values above U+10FFFF. So e2 82 ac
    // yields 3, while ed a0 80 yields 0.
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    // c0 and c1 are refused as lead bytes because they could only begin overlong forms.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as malformed; the test also keeps the loop
    // below inside the string.
    if (i + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; k++) {
        const unsigned char next = (unsigned char)text[i + k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xbf)) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string json_number(long long value) {
    return std::to_string(value);
}

std::string json_number(double value) {
    char text[40];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating null, so r.ptr has to mark the end of the text.
    return std::string(text, r.ptr);
}

std::string json_string(const std::string &text) {
    std::string quoted = "\"";
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += (char)c;
            i++;
        } else if (c < 0x80) {
            if (c < 0x20) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", c);
                quoted += escape;
            } else {
                quoted += (char)c;
            }
            i++;
        } else if (const size_t length = utf8_sequence_length(text, i); length > 0) {
            quoted.append(text, i, length);
            i += length;
        } else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
            i++;
        }
    }
    return quoted + "\"";
}

void keep_trace() {
    tracing = true;
}

void set_trace_run(std::int32_t run) {
    traceRun = run;
}

const std::string &trace_text() {
    // This is the live buffer, so lines added later show through a reference obtained earlier.
    return traceLines;
}

// Appends whether or not tracing is on; the lines must bring their own line breaks.
void add_trace_lines(const std::string &lines) {
    traceLines += lines;
}

// Reads seed, globalTime and globalBestSol as they stand, so they must already describe the new
// best when this is called.
void trace_run_best() {
    if (!tracing) {
        return;
    }
    char line[128];
    snprintf(line, sizeof line, "%d\t%lld\t%.6lf\t%.10lf\n", traceRun, (long long)seed, globalTime,
             (double)globalBestSol / 1e10);
    traceLines += line;
}

// d.parameters and d.stats are dereferenced without a test, and the per-run arrays need
// stats->runs entries. Without parameters or runs, the object or the list comes out empty.
std::string record_line(const RecordData &d) {
    std::string r = "{\"program\":" + json_string(programName);
    r += ",\"version\":" + json_string(project_version());
    r += ",\"instance\":" + json_string(d.instancePath);
    r += ",\"instanceName\":" + json_string(d.instanceName);
    r += ",\"dataSet\":" + (d.dataSet != nullptr ? json_string(d.dataSet) : std::string("null"));
    r += ",\"n\":" + json_number((long long)nbNodes);
    r += ",\"m\":" + json_number((long long)nbEdges);
    r += ",\"density\":" + json_number(graphDensity);
    r += ",\"parameters\":{";
    for (size_t k = 0; k < d.parameters->size(); k++) {
        const RecordedParameter &p = (*d.parameters)[k];
        // p.second goes in without quotes or escaping, so it must already be valid JSON.
        r += (k > 0 ? "," : "") + json_string(p.first) + ":" + p.second;
    }
    // The seed option outranks the virtual clock: with both set the source reads "option", and the
    // clock step is still recorded below.
    r += "},\"seedFrom\":" + json_string(seedOption != 0         ? "option"
                                         : virtualClockStep != 0 ? "virtual"
                                                                 : "clock");
    // A negative base leaves the key out, while a base of 0 is recorded.
    if (d.seedBase >= 0) {
        r += ",\"seedBase\":" + json_number(d.seedBase);
    }
    if (virtualClockStep != 0) {
        r += ",\"clock\":" + json_number((long long)virtualClockStep);
    }
    if (d.jobs > 0) {
        r += ",\"jobs\":" + json_number((long long)d.jobs);
    }
    const ExperimentStatistics &s = *d.stats;
    r += ",\"runs\":[";
    for (std::int32_t i = 0; i < s.runs; i++) {
        r += i > 0 ? "," : "";
        r += "{\"run\":" + json_number((long long)i);
        r += ",\"seed\":" + json_number((long long)d.seeds[i]);
        r += ",\"value\":" + json_number((long long)d.values[i]);
        r += ",\"conductance\":" + json_string(conductance_text(d.values[i]));
        r += ",\"hitTime\":" + seconds_number(d.hitTimes[i]);
        // Only searchValues is tested, so polishSeconds must be supplied along with it.
        if (d.searchValues != nullptr) {
            r += ",\"searchValue\":" + json_number((long long)d.searchValues[i]);
            r += ",\"searchConductance\":" + json_string(conductance_text(d.searchValues[i]));
            r += ",\"polishSeconds\":" + seconds_number(d.polishSeconds[i]);
        }
        r += "}";
    }
    r += "]," + objective_field("best", s.bestSol);
    r += "," + objective_field("worst", s.worstSol);
    char text[64];
    // The mean is a double in fixed-point units; passing it through conductance_text would first
    // cut it to an integer.
    snprintf(text, sizeof text, "%.10lf", s.avgSol / 1e10);
    r += ",\"average\":" + json_string(text);
    r += ",\"hitTime\":" + seconds_number(s.avgTime);
    r += ",\"successes\":" + json_number((long long)s.successCount);
    snprintf(text, sizeof text, "%.6lf", s.sd / 1e10);
    r += ",\"standardDeviation\":" + json_string(text);
    // Needs at least one start, as front() of an empty vector is undefined. Without metisSol
    // neither branch runs, even when metisStarts is set.
    if (d.metisSol != nullptr && d.metisStarts != nullptr) {
        r += ",\"metis\":" + start_object(d.metisStarts->starts.front());
        r += ",\"metisStarts\":[";
        for (size_t k = 0; k < d.metisStarts->starts.size(); k++) {
            r += (k > 0 ? "," : "") + start_object(d.metisStarts->starts[k]);
        }
        r += "],\"metisStartsSeconds\":" + seconds_number(d.metisStarts->seconds);
    } else if (d.metisSol != nullptr) {
        r += ",\"metis\":{\"file\":" + json_string(d.metisPath) +
             ",\"value\":" + json_number((long long)*d.metisSol) +
             ",\"conductance\":" + json_string(conductance_text(*d.metisSol)) + "}";
    }
    // Measured against *metisSol in both forms above. With 2000 against a best of 1500 it writes
    // 0.250000; a best above the METIS value gives a negative number.
    if (d.metisSol != nullptr) {
        char improved[40];
        snprintf(improved, sizeof improved, "%.6lf", improvement_over(*d.metisSol, s.bestSol));
        r += ",\"improved\":" + std::string(improved);
    }
    r += ",\"partition\":" +
         (d.partitionFile != nullptr ? json_string(d.partitionFile) : std::string("null"));
    return r + "}\n";
}

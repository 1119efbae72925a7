/*
 * Turns the statistics into report text, either as one comma-separated line that is returned or as
 * several lines printed to the console. Objectives are divided by 1e10 on the way out, and whether
 * metis_sol is null decides if the METIS figures appear. Graph size, density and run time come
 * from process-wide variables, which must still describe the experiment.
 */
#include "common/summary.h"

#include <cstdarg>
#include <cstdio>

#include "common/clock.h"
#include "common/graph.h"

namespace {

// printf into a string of any length
__attribute__((format(printf, 1, 2))) std::string format_text(const char *format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up args, so the writing call needs its own copy.
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A negative length reports a formatting error and yields an empty string.
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0) {
        // The size includes the terminating null, which lands on the string's own terminator;
        // without the + 1 the last character would be lost.
        vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

} // namespace

std::string summary_line(const char *instance_name,
                         const ExperimentStatistics &s,
                         const std::int64_t *metis_sol,
                         SummaryTarget target) {
    std::string line =
        format_text("%s, %lld, %lld, %lf, %d(s)*%d(times), ", instance_name, (long long)nbNodes,
                    (long long)nbEdges, graphDensity, runTime, s.runs);
    if (metis_sol != nullptr) {
        line += format_text("%.10lf, ", (double)*metis_sol / 1e10);
    }
    // Without a METIS value the slash stays single for either target.
    const bool double_slash = metis_sol != nullptr && target == SummaryTarget::RESULT_FILE;
    line += format_text("%.10lf, %.10lf, %.10lf, %lf(s), %d%s%d, %lf", (double)s.bestSol / 1e10,
                        (double)s.worstSol / 1e10, s.avgSol / 1e10, s.avgTime, s.successCount,
                        double_slash ? "//" : "/", s.runs, s.sd / 1e10);
    if (metis_sol != nullptr) {
        line += format_text(", %.6lf", improvement_over(*metis_sol, s.bestSol));
    }
    return line + "\n";
}

void print_console_summary(const char *instance_name,
                           const ExperimentStatistics &s,
                           const std::int64_t *metis_sol) {
    printf("Instance: %s, nodes: %lld, edges: %lld, graph density: %lf\n", instance_name,
           (long long)nbNodes, (long long)nbEdges, graphDensity);
    if (metis_sol != nullptr) {
        printf("The metis sol: %.10f\n", (double)*metis_sol / 1e10);
    }
    printf("The best sol: %.10f\n", (double)s.bestSol / 1e10);
    printf("The average sol: %.10f\n", s.avgSol / 1e10);
    printf("The worst sol: %.10f\n", (double)s.worstSol / 1e10);
    printf("The hit time: %lf\n", s.avgTime);
    printf("The success rate: %d/%d\n", s.successCount, s.runs);
    // %lf also prints six decimals, so the deviation looks the same in both branches and only the
    // improvement line differs.
    if (metis_sol == nullptr) {
        printf("The standard deviation: %lf\n", s.sd / 1e10);
    } else {
        printf("The standard deviation: %.6lf\n", s.sd / 1e10);
        printf("The improved: %.6lf\n", improvement_over(*metis_sol, s.bestSol));
    }
}

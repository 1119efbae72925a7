#include "polish/run_polish.h"

#include <cstdint>
#include <ctime>

#include "common/bipartition.h"
#include "common/clock.h"
#include "common/defs.h"

#include "polish/polish.h"

namespace {

// A kept step is strictly below the objective before it, and the first step starts from
// globalBestSol, so the run's best falls with every call.
void record_polish_step(std::int64_t objective) {
    globalBestSol = objective;
    globalTime = diff_time(startTime);
    trace_run_best();
}

} // namespace

double polish_run_best() {
    const timespec search_end = endTime;
    // a run that recorded no best (no bipartition it met was below conductance 1) has left
    // globalsetFlag unwritten: there is no bipartition to polish
    if (globalBestSol < MAX_INT) {
        polish_partition(globalsetFlag, record_polish_step);
    }
    const double end = diff_time(startTime);
    return end - elapsed_seconds(startTime, search_end);
}

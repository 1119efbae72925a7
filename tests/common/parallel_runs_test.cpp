// The worker processes of parallel runs, in process: the runs come back in run order whatever
// order they end in, with what each printed; a run that records no best gets the hit time of the
// run before it, in its console line too; the cores the affinity mask and the cgroup quota allow.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/clock.h"
#include "common/parallel_runs.h"

#include "support/test_support.h"

namespace {

// Run r records a best at r + 0.25 seconds unless r is 1, 4 or 5; it prints its hit time as
// mollan's console line does, and later runs end first.
void perform_scripted(std::int32_t run, RunOutcome &o) {
    usleep((useconds_t)(8 - run) * 2000);
    if (run != 1 && run != 4 && run != 5) {
        globalTime = run + 0.25;
    }
    printf("run %d\nglobalBestSol=1.0000000000, globalTime=%lf\n\n", run, globalTime);
    o.value = 100 - run;
    o.hitTime = globalTime;
    o.seed = (std::uint32_t)(1000 + run);
}

TEST(ParallelRuns, RunsComeBackInOrderAndCarryTheHitTimeOver) {
    for (int jobs : {1, 3, 8}) {
        SCOPED_TRACE(jobs);
        globalTime = 0.5; // what the run before the first left
        std::vector<std::int32_t> order;
        std::string console;
        std::vector<double> times;
        perform_runs_in_workers(7, jobs, perform_scripted, [&](std::int32_t run, RunOutcome &o) {
            order.push_back(run);
            console += o.console;
            times.push_back(o.hitTime);
            EXPECT_EQ(o.value, 100 - run);
            EXPECT_EQ(o.seed, (std::uint32_t)(1000 + run));
        });
        EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
        const std::vector<double> carried = {0.25, 0.25, 2.25, 3.25, 3.25, 3.25, 6.25};
        EXPECT_EQ(times, carried);
        std::string expected;
        for (int r = 0; r < 7; r++) {
            char line[128];
            snprintf(line, sizeof line, "run %d\nglobalBestSol=1.0000000000, globalTime=%lf\n\n", r,
                     carried[(size_t)r]);
            expected += line;
        }
        EXPECT_EQ(console, expected);
        EXPECT_EQ(globalTime, 6.25);
    }
}

TEST(ParallelRuns, TheFirstRunCarriesTheFigureBeforeIt) {
    globalTime = 0.5;
    double first = 0.0;
    perform_runs_in_workers(
        1, 2, [](std::int32_t, RunOutcome &o) { o.hitTime = globalTime; },
        [&](std::int32_t, RunOutcome &o) { first = o.hitTime; });
    EXPECT_EQ(first, 0.5);
}

TEST(ParallelRuns, CoresAreTheAffinityMaskBoundedByTheCgroupQuota) {
    const std::string dir = make_temp_dir();
    const std::string none = dir + "/absent";
    struct Case {
        int affinity;
        const char *v2;    // cpu.max, or null: absent
        const char *quota; // cgroup v1, or null: absent
        const char *period;
        int cores;
    } cases[] = {
        {8, nullptr, nullptr, nullptr, 8},
        {8, "max 100000\n", nullptr, nullptr, 8},
        {8, "200000 100000\n", nullptr, nullptr, 2},
        {8, "150000 100000\n", nullptr, nullptr, 2}, // 1.5 cores: rounded up
        {8, "50000 100000\n", nullptr, nullptr, 1},
        {2, "800000 100000\n", nullptr, nullptr, 2},
        {8, nullptr, "-1\n", "100000\n", 8},
        {8, nullptr, "300000\n", "100000\n", 3},
        {8, nullptr, "300000\n", nullptr, 8},
        {0, nullptr, nullptr, nullptr, 1},
        {8, "garbage\n", nullptr, nullptr, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.affinity) + " " + (c.v2 ? c.v2 : "-") + " " +
                     (c.quota ? c.quota : "-"));
        const std::string v2 = c.v2 ? write_file(dir + "/cpu.max", c.v2) : none;
        const std::string quota = c.quota ? write_file(dir + "/quota", c.quota) : none;
        const std::string period = c.period ? write_file(dir + "/period", c.period) : none;
        EXPECT_EQ(available_cores_from(c.affinity, v2.c_str(), quota.c_str(), period.c_str()),
                  c.cores);
        std::filesystem::remove(dir + "/cpu.max");
        std::filesystem::remove(dir + "/quota");
        std::filesystem::remove(dir + "/period");
    }
}

} // namespace

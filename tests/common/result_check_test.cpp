// The result validator: the recorded best against a recount of its bipartition.
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "common/bipartition.h"
#include "common/result_check.h"

#include "kelvane/memory.h"
#include "support/test_support.h"

namespace {

// A recorded best that does not belong to its bipartition is a failure: the three-part report on
// standard output and exit status 255. A matching one returns without output.
TEST(CheckResultOutput, ReportsBothValuesAndFails) {
    std::string dir = make_temp_dir();
    load_graph_text("4 3\n2\n1 3\n2 4\n3\n"); // the path 0 - 1 - 2 - 3
    for (std::int64_t i = 0; i < nbNodes; i++) {
        globalsetFlag[i] = i < 2 ? 0 : 1;
    }
    globalBestSol = objective_value(1, 3, 3);
    testing::internal::CaptureStdout();
    check_result();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // one unit away: run the report in a child so its standard output can be read
    globalBestSol = objective_value(1, 3, 3) + 1;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        freopen((dir + "/out").c_str(), "w", stdout);
        check_result();
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255);
    EXPECT_EQ(read_file(dir + "/out"),
              "Find a error solution!\nmin_sol=0.3333333333, while globalBestSol=0.3333333334\n");
    free_memory();
}

} // namespace

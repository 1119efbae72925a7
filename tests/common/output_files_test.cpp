// The output files in process, step by step: a rewritten file's temporary beside its target
// until the commit renames it over the target (a discard removes it), through symbolic links; a
// directory refused; the appended files all or nothing, a short write cut back, one file under
// two names locked once; the temporaries removed by a termination signal. Each case that could
// block or die runs in a child with an alarm, so that a fault ends it within seconds.
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "common/output_files.h"

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A death test's child sets its own alarm to this many seconds (beyond the bound on a lock
// wait): the watchdog's SIGALRM handler, which it inherits, then ends it naming the test, so a
// lock that is never granted fails the test instead of holding it.
constexpr unsigned CHILD_SECONDS = 30;

std::string temporary_of(const std::string &dir, const std::string &name) {
    return dir + "/." + name + "." + std::to_string(getpid()) + ".tmp";
}

TEST(RewrittenOutput, TheTargetChangesOnlyAtTheCommit) {
    const std::string dir = make_temp_dir();
    const std::string target = write_file(dir + "/stats", "old\n");
    OutputFile out;
    open_output(out, target);
    ASSERT_NE(out.file, nullptr);
    fputs("new text\n", out.file);
    fflush(out.file);
    EXPECT_EQ(read_file(target), "old\n");
    EXPECT_EQ(read_file(temporary_of(dir, "stats")), "new text\n");
    commit_output(out);
    EXPECT_EQ(read_file(target), "new text\n");
    EXPECT_TRUE(leftover_temporaries(dir).empty());

    // a missing target is created at the commit
    open_output(out, dir + "/fresh");
    fputs("x", out.file);
    EXPECT_FALSE(fs::exists(dir + "/fresh"));
    commit_output(out);
    EXPECT_EQ(read_file(dir + "/fresh"), "x");

    // every commit gives back its place among the temporaries the exit removes
    for (int k = 0; k < 20; k++) {
        open_output(out, dir + "/again");
        fprintf(out.file, "%d", k);
        commit_output(out);
    }
    EXPECT_EQ(read_file(dir + "/again"), "19");

    // a discard leaves the target and removes the temporary
    open_output(out, target);
    fputs("dropped\n", out.file);
    discard_output(out);
    EXPECT_EQ(read_file(target), "new text\n");
    EXPECT_TRUE(leftover_temporaries(dir).empty());
}

// Names at the file-name limit: the temporary file's name is cut to fit, and two targets that
// share their first bytes get two temporary files.
TEST(RewrittenOutput, EveryNameThatFitsTheLimitCanBeWritten) {
    const std::string dir = make_temp_dir();
    const std::string stem(250, 'n');
    const std::vector<std::string> names = {stem + "a", stem + "b", std::string(255, 'x'),
                                            std::string(255 - 6 - 8, 'y')};
    std::vector<OutputFile> outs(names.size());
    for (size_t k = 0; k < names.size(); k++) {
        open_output(outs[k], dir + "/" + names[k]);
        ASSERT_NE(outs[k].file, nullptr);
        fprintf(outs[k].file, "%zu\n", k);
    }
    for (size_t k = 0; k < names.size(); k++) {
        commit_output(outs[k]);
        EXPECT_EQ(read_file(dir + "/" + names[k]), std::to_string(k) + "\n");
    }
    EXPECT_TRUE(leftover_temporaries(dir).empty());
}

// The link stays a link; the file it names is replaced, its temporary beside that file.
TEST(RewrittenOutput, SymbolicLinksAreFollowedToTheFileTheyName) {
    const std::string dir = make_temp_dir();
    fs::create_directories(dir + "/real");
    fs::create_directories(dir + "/links");
    write_file(dir + "/real/file", "old");
    struct Case {
        const char *name;
        std::string link; // what the link in links/ holds
    };
    const Case cases[] = {
        {"relative", "../real/file"},
        {"absolute", dir + "/real/file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = dir + "/links/" + c.name;
        fs::create_symlink(c.link, link);
        OutputFile out;
        open_output(out, link);
        EXPECT_TRUE(fs::equivalent(fs::path(out.temporary).parent_path(), dir + "/real"))
            << out.temporary;
        EXPECT_EQ(fs::path(out.temporary).filename(),
                  fs::path(temporary_of(dir, "file")).filename());
        fputs(c.name, out.file);
        commit_output(out);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(read_file(dir + "/real/file"), c.name);
        EXPECT_TRUE(leftover_temporaries(dir).empty());
    }
}

TEST(RewrittenOutputDeath, ADirectoryIsRefusedAndLeftAsItIs) {
    const std::string dir = make_temp_dir();
    fs::create_directories(dir + "/target");
    const std::string target = dir + "/target";
    EXPECT_EXIT(
        {
            OutputFile out;
            open_output(out, target);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_empty(target));
    EXPECT_TRUE(leftover_temporaries(dir).empty());
}

// A termination signal while a temporary is open: it is removed and the process ends by the
// signal.
TEST(RewrittenOutputDeath, ATerminationSignalRemovesTheTemporaries) {
    const std::string dir = make_temp_dir();
    const std::string target = write_file(dir + "/stats", "old\n");
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
        SCOPED_TRACE(signal_number);
        EXPECT_EXIT(
            {
                alarm(CHILD_SECONDS);
                forget_temporary_files(); // the child's own list, as a forked process keeps it
                OutputFile out;
                open_output(out, target);
                fputs("new\n", out.file);
                fflush(out.file);
                raise(signal_number);
            },
            testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(read_file(target), "old\n");
        EXPECT_TRUE(leftover_temporaries(dir).empty());
    }
}

// The same name twice, an empty entry, and two files.
TEST(AppendedOutputDeath, EveryEntryAppendedInOrder) {
    const std::string dir = make_temp_dir();
    const std::string a = write_file(dir + "/a", "a0\n");
    const std::string b = dir + "/b";
    const auto append = [&] {
        alarm(CHILD_SECONDS);
        std::vector<AppendedOutput> entries = {
            {a.c_str(), open_append(a.c_str()), "a1\n"},
            {b.c_str(), open_append(b.c_str()), ""},
            {b.c_str(), open_append(b.c_str()), "b1\n"},
            {a.c_str(), open_append(a.c_str()), "a2\n"},
        };
        append_all_or_nothing(entries);
        exit(3); // not 0: an early exit with 0 must not pass
    };
    EXPECT_EXIT(append(), testing::ExitedWithCode(3), "");
    EXPECT_EQ(read_file(a), "a0\na1\na2\n");
    EXPECT_EQ(read_file(b), "b1\n");
}

// A file named twice (once through a link) is locked once: a second lock on it would wait for
// the first for ever.
TEST(AppendedOutputDeath, AFileUnderTwoNamesIsLockedOnce) {
    const std::string dir = make_temp_dir();
    const std::string a = write_file(dir + "/a", "");
    fs::create_symlink("a", dir + "/alias");
    const std::string alias = dir + "/alias";
    const auto append_twice = [&] {
        alarm(CHILD_SECONDS);
        std::vector<AppendedOutput> entries = {
            {a.c_str(), open_append(a.c_str()), "1\n"},
            {alias.c_str(), open_append(alias.c_str()), "2\n"},
        };
        append_all_or_nothing(entries);
        exit(read_file(a) == "1\n2\n" ? 3 : 4);
    };
    EXPECT_EXIT(append_twice(), testing::ExitedWithCode(3), "");
}

// A short write (the file size limit falls inside the second entry) cuts every file back to its
// size before the call and names the entry that failed.
TEST(AppendedOutputDeath, AShortWriteCutsEveryFileBack) {
    const std::string dir = make_temp_dir();
    const std::string a = write_file(dir + "/a", "a0\n");
    const std::string b = write_file(dir + "/b", std::string(90, 'b'));
    const auto append_past_the_limit = [&] {
        alarm(CHILD_SECONDS);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<AppendedOutput> entries = {
            {a.c_str(), open_append(a.c_str()), "a1\n"},
            {b.c_str(), open_append(b.c_str()), std::string(20, 'x')},
        };
        append_all_or_nothing(entries);
    };
    EXPECT_EXIT(append_past_the_limit(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(read_file(a), "a0\n");
    EXPECT_EQ(read_file(b), std::string(90, 'b'));
}

} // namespace

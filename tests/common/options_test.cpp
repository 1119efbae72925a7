// The options in process: --seed's values at the limits of its range, the arguments kept in
// their order, each option's refusal (one line, status 255), and the seeds of later runs across
// the wrap past 4294967295. The programs' own use of them is options_e2e_test.
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/options.h"

namespace {

// two parameters of a program, enough for the options' rules
const std::vector<ParameterOption> PARAMETERS = {
    {"runTime", "--time", "10", "seconds per run"},
    {"nbRepeat", "--repeats", "1", "runs of the experiment"},
};
const ProgramDescription PROGRAM = {"kelvane",   "a b", "summary",         "a\nb",
                                    &PARAMETERS, 9,     "GRAPH [options]", false};

// Runs take_options on "prog" followed by args, from a state without options; returns the kept
// arguments.
std::vector<std::string> take(const std::vector<std::string> &args) {
    // The options live in globals that outlast a call, so each call clears them first. A test that
    // calls take twice then sees only what the second argument list set.
    seedOption = 0;
    recordPath = tracePath = partitionPath = nullptr;
    polishOption = false;
    // Static, because the tests read recordPath, tracePath and partitionPath after take has
    // returned, and these may point into the argument strings. The next call replaces the strings,
    // so check such a path before calling take again.
    static std::vector<std::string> storage;
    static std::vector<char *> argv;
    storage = args;
    storage.insert(storage.begin(), "prog");
    argv.clear();
    // The pointers are collected only after the insert at the front, which moves the strings and
    // may reallocate the vector; pointers taken earlier could dangle.
    for (std::string &s : storage) {
        argv.push_back(s.data());
    }
    // The array ends in a null pointer, as main's argv does, and the count passed below leaves it
    // out.
    argv.push_back(nullptr);
    // The returned count includes the program name. For a, --seed=1, b the call passes 4 and
    // expects 3 back, with a and b at indexes 1 and 2 and the null pointer moved down to index 3.
    const int kept = take_options((int)storage.size(), argv.data(), PROGRAM);
    std::vector<std::string> left;
    for (int i = 1; i < kept; i++) {
        left.push_back(argv[(size_t)i]);
    }
    EXPECT_EQ(argv[(size_t)kept], nullptr);
    return left;
}

TEST(Options, SeedValuesAtTheLimitsOfTheRange) {
    struct Case {
        const char *value;
        std::uint32_t seed;
    };
    // 4294967295 is the largest 32-bit unsigned value, and 2147483648 is the first one a signed
    // 32-bit integer cannot hold.
    const Case cases[] = {
        {"1", 1u},
        {"9", 9u},
        {"10", 10u},
        {"4294967295", 4294967295u},
        {"4294967294", 4294967294u},
        {"0000000001", 1u}, // ten digits, leading zeros
        {"2147483648", 2147483648u},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(take({"a", std::string("--seed=") + c.value, "b"}),
                  (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(seedOption, c.seed);
    }
}

TEST(Options, PathsAndFlagsAreTakenOutAndTheRestKeptInOrder) {
    EXPECT_EQ(take({"x", "--record=r.jsonl", "y", "--trace=t", "--partition=p", "--polish", "z"}),
              (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_STREQ(recordPath, "r.jsonl");
    EXPECT_STREQ(tracePath, "t");
    EXPECT_STREQ(partitionPath, "p");
    EXPECT_TRUE(polishOption);
    EXPECT_EQ(seedOption, 0u);
    EXPECT_EQ(take({"-x", "-", "x"}), (std::vector<std::string>{"-x", "-", "x"}));
    EXPECT_EQ(recordPath, nullptr);
    EXPECT_FALSE(polishOption);
    // The value begins after the first equals sign, and later ones belong to it.
    EXPECT_EQ(take({"--record==", "--trace=a=b"}), std::vector<std::string>{});
    EXPECT_STREQ(recordPath, "=");
    EXPECT_STREQ(tracePath, "a=b");
}

TEST(OptionsDeath, EachRefusalIsOneLineWithStatus255) {
    struct Case {
        std::vector<std::string> args;
        // A regular expression, so a plus sign or parenthesis meant literally is escaped.
        const char *line;
    };
    // 4294967296 would wrap to 0 in 32 bits, and 9999999999 to 1410065407, a valid seed. Eleven
    // digits are refused even when their value is 1, while ten with leading zeros pass. In ASCII,
    // '/' and ':' are the neighbours of '0' and '9'.
    const Case cases[] = {
        {{"--seed=0"}, "Invalid --seed: '0' is not an integer in 1..4294967295"},
        {{"--seed=4294967296"}, "Invalid --seed: '4294967296' is not an integer in 1..4294967295"},
        {{"--seed=00000000001"},
         "Invalid --seed: '00000000001' is not an integer in 1..4294967295"},
        {{"--seed=9999999999"}, "Invalid --seed: '9999999999' is not an integer in 1..4294967295"},
        {{"--seed=1 "}, "Invalid --seed: '1 ' is not an integer in 1..4294967295"},
        {{"--seed=+1"}, "Invalid --seed: '\\+1' is not an integer in 1..4294967295"},
        {{"--seed=9:"}, "Invalid --seed: '9:' is not an integer in 1..4294967295"},
        {{"--seed=/"}, "Invalid --seed: '/' is not an integer in 1..4294967295"},
        {{"--seed="}, "Invalid --seed: a value is required \\(--seed=S\\)"},
        {{"--record="}, "Invalid --record: a value is required \\(--record=FILE\\)"},
        {{"--partition"}, "Invalid --partition: a value is required \\(--partition=FILE\\)"},
        {{"--polish=1"}, "Invalid --polish: it takes no value"},
        {{"--polish", "--polish"}, "Invalid --polish: given twice"},
        {{"--seed=5", "--seed=5"}, "Invalid --seed: given twice"},
        {{"--record=a", "--record=a"}, "Invalid --record: given twice"},
        {{"--partition=a", "x", "--partition=b"}, "Invalid --partition: given twice"},
        {{"--version=2"}, "Invalid --version: it takes no value"},
        {{"--seeds=1"}, "Unknown option: --seeds=1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0]);
        // The call runs in a child process, so its exit does not end the test. The anchors leave
        // no room for output before or after the line.
        EXPECT_EXIT(take(c.args), testing::ExitedWithCode(255), std::string("^") + c.line + "\n$");
    }
}

// The seed of run r is first + r modulo 2^32 with 0 skipped.
TEST(Options, LaterRunsCountOnAndSkipZero) {
    struct Case {
        std::uint32_t first;
        std::int32_t run;
        std::uint32_t seed;
    };
    // From 4294967290, run 10 gives 4294967300, which wraps to 4 and becomes 5 because 0 was
    // passed over.
    const Case cases[] = {
        {1u, 0, 1u},
        {1u, 1, 2u},
        {12345u, 9, 12354u},
        {4294967295u, 0, 4294967295u},
        {4294967295u, 1, 1u},
        {4294967294u, 1, 4294967295u},
        {4294967294u, 2, 1u},
        {4294967290u, 10, 5u},
        {1u, 2147483647, 2147483648u},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(option_seed(c.first, c.run), c.seed) << c.first << " + " << c.run;
    }
}

} // namespace

// The two forms of the programs' command lines, run as binaries under the load-time clock
// (fake_clock via LD_PRELOAD): a graph path with parameter options gives the runs of the
// positional form with the same parameters and seed, and writes only the outputs asked for;
// the range warnings, the hints and the rejections of both forms, each with its message and
// exit status.
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "support/graph_factory.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// A ring of eight 5-cliques, and a start for morsund that cuts through the cliques.
const std::string ring = format_metis(build_ring_of_cliques(8, 5));
// Sides alternate in blocks of three consecutive ids: 0 to 2 on side 0, 3 to 5 on side 1, 6 to 8
// on side 0 again. The pattern repeats after six ids, so no five consecutive ids share a side. Of
// the 40 vertices, 21 fall on side 0 and 19 on side 1. The 40 is 8 cliques times 5 vertices and
// has to follow the size of ring.
std::string ring_start() {
    std::vector<int> side(40);
    for (int i = 0; i < 40; i++) {
        side[(size_t)i] = (i / 3) % 2;
    }
    return format_partition(side);
}

// The helpers below tell the programs apart by these strings: morsund gets a start partition added
// to its arguments, and mollan gets a shortened parameter list.
const char *programs[] = {"kelvane", "morsund", "mollan"};

bool is_mollan(const std::string &program) {
    return program == "mollan";
}

// The working directory of every case: the ring as instances/ds/g.graph, morsund's start as
// metis/ds/g.part, the directories statistics/ds and partitions/ds.
std::string workdir() {
    std::string dir = make_workdir(ring);
    fs::create_directories(dir + "/partitions/ds");
    // The start is written for all three programs though only morsund is pointed at it, so the
    // directories of a case begin alike whichever program runs in them.
    write_file(dir + "/metis/ds/g.part", ring_start());
    return dir;
}

// The positional command line of program for g.graph with the given parameters (mollan takes
// the first two only).
std::vector<std::string> positional(const std::string &program,
                                    const std::vector<std::string> &parameters) {
    // The order is instance, morsund's partition name, data set, then parameters. For morsund that
    // gives "g.graph g.part ds 1 3 ...", for kelvane "g.graph ds 1 3 ...". Tests that rename the
    // instance overwrite element 0 of the result.
    std::vector<std::string> args = {"g.graph"};
    if (program == "morsund") {
        args.push_back("g.part");
    }
    args.push_back("ds");
    // The parameters stand in the order runTime, nbRepeat, alfa, D, T, L0, P0, so one list of
    // seven serves all programs and mollan keeps its first two. A list for mollan must hold at
    // least two, or the end iterator below would pass the end of the vector.
    const size_t count = is_mollan(program) ? 2 : parameters.size();
    args.insert(args.end(), parameters.begin(), parameters.begin() + (long)count);
    return args;
}

// The graph-path command line of program for the same files: GRAPH (and morsund's --metis)
// spelled as the positional form builds their paths, so that the records agree on them.
std::vector<std::string> graph_path(const std::string &program,
                                    const std::vector<std::string> &options) {
    // The leading "./" matters: the record holds the path as it was given, so
    // "instances/ds/g.graph" would name the same file but make the records of the two forms
    // differ.
    std::vector<std::string> args = {"./instances/ds/g.graph"};
    if (program == "morsund") {
        args.push_back("--metis=./metis/ds/g.part");
    }
    args.insert(args.end(), options.begin(), options.end());
    return args;
}

// Every file under dir, relative to it, the load-time clock's count files aside.
std::set<std::string> files_under(const std::string &dir) {
    // A set gives sorted, unique names, so two snapshots of a directory compare with == whatever
    // order the file system lists its entries in.
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = fs::relative(entry.path(), dir).string();
        // Names are relative to dir, so only the two count files that run_clocked places at the
        // top of the directory are dropped. Directories are left out as well: an empty directory
        // that a test or program creates does not show in the comparison.
        if (!entry.is_directory() && name != ".readings" && name != ".time_calls") {
            files.insert(name);
        }
    }
    return files;
}

// One run under the load-time clock, started at a fixed second.
struct Clocked {
    // The console output and status are kept together with the raw text of the two count files,
    // which expect_same_run compares without interpreting it.
    RunResult run;
    std::string readings, timeCalls;
};

// Runs the program with dir as its working directory, so relative paths in args resolve there, and
// leaves the two count files in dir. Both forms go through here with the same clock settings,
// which is what makes their printed times comparable to the last character.
Clocked run_clocked(const std::string &program,
                    const std::vector<std::string> &args,
                    const std::string &dir) {
    // The preloaded clock library comes ahead of the AddressSanitizer runtime, whose start-up
    // check would otherwise end a sanitized program. The switch is appended to the caller's own
    // options instead of replacing them: "detect_leaks=0" becomes
    // "detect_leaks=0:verify_asan_link_order=0", and with the variable unset the switch stands
    // alone.
    const char *asan = getenv("ASAN_OPTIONS");
    std::vector<std::string> env = {
        std::string("LD_PRELOAD=") + FAKE_CLOCK_LIBRARY,
        "FAKE_CLOCK_START=1700000000",
        "FAKE_CLOCK_STEP_NS=500000",
        "FAKE_CLOCK_COUNT_FILE=" + dir + "/.readings",
        "FAKE_CLOCK_TIME_COUNT_FILE=" + dir + "/.time_calls",
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? std::string(asan) + ":" : "") +
            "verify_asan_link_order=0",
    };
    Clocked c;
    c.run = run_program(program_path(program), args, dir, env);
    // The count files are read after run_program has returned, since they belong to the finished
    // run.
    c.readings = read_file(dir + "/.readings");
    c.timeCalls = read_file(dir + "/.time_calls");
    return c;
}

// Statuses and both output streams must match exactly. The count files are compared too, so a form
// that consults the clock more often is noticed even where its printed text happens to agree. The
// checks are EXPECTs, so one failing run shows all its differences at once.
void expect_same_run(const Clocked &a, const Clocked &b) {
    EXPECT_EQ(a.run.status, b.run.status);
    EXPECT_EQ(a.run.out, b.run.out);
    EXPECT_EQ(a.run.err, b.run.err);
    EXPECT_EQ(a.readings, b.readings);
    EXPECT_EQ(a.timeCalls, b.timeCalls);
}

// These three options are accepted in both forms and are added to both command lines. Their paths
// are relative to the run's directory, and workdir does not make out/, so a test creates it before
// the run.
const std::vector<std::string> OUTPUTS = {"--record=out/rec.jsonl", "--trace=out/trace.tsv",
                                          "--partition=out/best.part"};

// What a run of the positional form wrote (its own files and the options' out/), and a run of
// the graph-path form asked to write the same into out/.
struct Written {
    // Both functions below fill these by position. All five are strings, so a changed order here
    // still compiles but would compare the wrong files; change the two initializers along with it.
    std::string statistic, result, partition, record, trace;
};

// The statistics and the result line come from the fixed places the positional form writes to; the
// other three come from the paths in OUTPUTS.
Written positional_outputs(const std::string &dir) {
    return {read_file(dir + "/statistics/ds/g.graph.statistic"),
            read_file(dir + "/finalResult.xlsx"), read_file(dir + "/out/best.part"),
            read_file(dir + "/out/rec.jsonl"), read_file(dir + "/out/trace.tsv")};
}

// Here the first two files are the ones named by --statistics=out/stats.txt and
// --result=out/result.txt. A test that leaves out one of these options must not compare that
// member.
Written path_outputs(const std::string &dir) {
    return {read_file(dir + "/out/stats.txt"), read_file(dir + "/out/result.txt"),
            read_file(dir + "/out/best.part"), read_file(dir + "/out/rec.jsonl"),
            read_file(dir + "/out/trace.tsv")};
}

// Each case is run twice per program, in two fresh directories: once by position and once as a
// graph path with options. The first run is the reference, and console output, clock use and
// written files of the second are held against it.
TEST(CommandLine, BothFormsGiveTheSameRuns) {
    // each case: the positional parameters and the same as options, under both names, and the
    // options that both forms are given beside them
    struct Case {
        // The parameters are always spelled out in full, while options may be empty. That is how
        // the "defaults" case pins the graph-path form's default values: no option at all must
        // equal 10, 1, 10, 5000, 1000, 0.01 and 0.8 given by position. A changed default in the
        // programs has to be changed here too.
        const char *name;
        std::vector<std::string> parameters;
        std::vector<std::string> options;
        std::vector<std::string> both = {};
    } cases[] = {
        {"options",
         {"1", "3", "10", "50", "5", "0.1", "0.8"},
         {"--time=1", "--repeats=3", "--alfa=10", "--depth=50", "--threshold=5", "--strength=0.1",
          "--probability=0.8"}},
        {"positional names",
         {"1", "3", "20", "40", "3", "0.2", "0.7"},
         {"--runTime=1", "--nbRepeat=3", "--alfa=20", "--D=40", "--T=3", "--L0=0.2", "--P0=0.7"}},
        {"defaults", {"10", "1", "10", "5000", "1000", "0.01", "0.8"}, {}},
        // four runs in three workers, timed by the virtual clock
        {"parallel runs under the virtual clock",
         {"1", "4", "10", "50", "5", "0.1", "0.8"},
         {"--time=1", "--repeats=4", "--alfa=10", "--depth=50", "--threshold=5", "--strength=0.1",
          "--probability=0.8"},
         {"--jobs=3", "--clock=virtual:1000"}},
    };
    for (const char *program : programs) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(program) + ", " + c.name);
            std::vector<std::string> options = c.options;
            // The options stand in positional order, so cutting the list to two leaves mollan the
            // time and the repeats. The min keeps the empty list of the "defaults" case empty; a
            // plain resize to 2 would add two empty strings as arguments.
            if (is_mollan(program)) {
                options.resize(std::min<size_t>(options.size(), 2));
            }
            std::string p_dir = workdir();
            std::vector<std::string> p_args = positional(program, c.parameters);
            p_args.insert(p_args.end(), OUTPUTS.begin(), OUTPUTS.end());
            // Without a common seed the two runs would have no reason to draw the same numbers,
            // and nothing below could be compared.
            p_args.push_back("--seed=77");
            p_args.insert(p_args.end(), c.both.begin(), c.both.end());
            fs::create_directories(p_dir + "/out");
            const Clocked p = run_clocked(program, p_args, p_dir);
            // A failed reference run ends the test here; two runs failing in the same way would
            // otherwise pass as equal.
            ASSERT_EQ(p.run.status, 0) << p.run.err;

            std::string g_dir = workdir();
            fs::create_directories(g_dir + "/out");
            options.insert(options.end(), OUTPUTS.begin(), OUTPUTS.end());
            options.insert(options.end(),
                           {"--seed=77", "--statistics=out/stats.txt", "--result=out/result.txt"});
            options.insert(options.end(), c.both.begin(), c.both.end());
            // Taken before the run, so it holds the input files alone; out/ is still empty, and
            // directories are not listed.
            const std::set<std::string> before = files_under(g_dir);
            const Clocked g = run_clocked(program, graph_path(program, options), g_dir);
            expect_same_run(p, g);

            // the same statistics lines, result line, partition and trace; the record differs
            // only in its data set, which the graph-path form does not have
            const Written a = positional_outputs(p_dir);
            const Written b = path_outputs(g_dir);
            // header, separator, one line per run, separator, summary
            EXPECT_EQ(split_lines(a.statistic).size(), (size_t)std::stoi(c.parameters[1]) + 4)
                << a.statistic;
            EXPECT_EQ(a.statistic, b.statistic);
            EXPECT_EQ(a.result, b.result);
            EXPECT_EQ(a.partition, b.partition);
            EXPECT_EQ(a.trace, b.trace);
            std::string record = a.record;
            const std::string data_set = "\"instanceName\":\"g.graph\",\"dataSet\":\"ds\"";
            // The fragment must be found before it is replaced, since replace throws when its
            // position is npos. Only the data set is rewritten; the rest of the record, the
            // instance path included, must already agree.
            ASSERT_NE(record.find(data_set), std::string::npos) << record;
            record.replace(record.find(data_set), data_set.size(),
                           "\"instanceName\":\"g.graph\",\"dataSet\":null");
            EXPECT_EQ(record, b.record);

            // nothing else is written: no ./statistics/, ./finalResult.xlsx or ./partitions/ file
            std::set<std::string> expected = before;
            // The full set is compared, so both a missing output and an unrequested extra file
            // fail the check.
            expected.insert({"out/stats.txt", "out/result.txt", "out/best.part", "out/rec.jsonl",
                             "out/trace.tsv"});
            EXPECT_EQ(files_under(g_dir), expected);
        }
    }
}

#if METIS_AVAILABLE
TEST(CommandLine, MorsundsComputedStartsNeedNoPartitionFileInEitherForm) {
    // the starts computed alone (metisName "-", no --metis) and beside the file's partition
    struct Case {
        // metisName takes the place of the partition file in the positional form, where "-" means
        // none. In the graph-path form the same is said by leaving --metis out.
        const char *name;
        std::string metisName;
        std::vector<std::string> metisOption;
    } cases[] = {
        {"computed starts alone", "-", {}},
        {"beside the file's partition", "g.part", {"--metis=./metis/ds/g.part"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The directory holds metis/ds/g.part in both cases; whether it takes part is decided by
        // the command line alone.
        std::string p_dir = workdir();
        fs::create_directories(p_dir + "/out");
        std::vector<std::string> p_args = {
            "g.graph", c.metisName,        "ds",      "1", "3", "10", "50", "5", "0.1",
            "0.8",     "--metis-starts=3", "--seed=9"};
        p_args.insert(p_args.end(), OUTPUTS.begin(), OUTPUTS.end());
        const Clocked p = run_clocked("morsund", p_args, p_dir);
        ASSERT_EQ(p.run.status, 0) << p.run.err;

        std::string g_dir = workdir();
        fs::create_directories(g_dir + "/out");
        // The positional line's alfa 10 and P0 0.8 have no option here because they are the
        // defaults. The argument list is written out instead of built by graph_path, which would
        // always add --metis.
        std::vector<std::string> g_args = {"./instances/ds/g.graph",
                                           "--metis-starts=3",
                                           "--seed=9",
                                           "--time=1",
                                           "--repeats=3",
                                           "--depth=50",
                                           "--threshold=5",
                                           "--strength=0.1",
                                           "--statistics=out/stats.txt"};
        g_args.insert(g_args.end(), c.metisOption.begin(), c.metisOption.end());
        g_args.insert(g_args.end(), OUTPUTS.begin(), OUTPUTS.end());
        const Clocked g = run_clocked("morsund", g_args, g_dir);
        expect_same_run(p, g);
        // The result line is not compared, as --result is not among the options of this test. The
        // statistics are compared because --statistics is.
        const Written a = positional_outputs(p_dir);
        const Written b = path_outputs(g_dir);
        EXPECT_EQ(a.statistic, b.statistic);
        EXPECT_EQ(a.partition, b.partition);
        EXPECT_EQ(a.trace, b.trace);
        // Equal outputs alone would also come from two runs that both ignored --metis-starts; the
        // record has to show that starts were computed.
        EXPECT_NE(b.record.find("\"metisStarts\":["), std::string::npos) << b.record;
    }
}
#endif

TEST(CommandLine, AGraphPathWritesOnlyWhatIsAskedFor) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        // the console alone, the instance named by the file's base name
        std::string dir = workdir();
        // The file lies outside instances/ and has a name of its own, so the printed instance name
        // can only come from the path given.
        write_file(dir + "/graphs/ring.graph", ring);
        const std::set<std::string> before = files_under(dir);
        std::vector<std::string> args = {"graphs/ring.graph", "--time=0", "--seed=5"};
        if (std::string(program) == "morsund") {
            // morsund refuses a graph path without a start for its runs, so it needs this option
            // even in the barest command line.
            args.push_back("--metis=metis/ds/g.part");
        }
        RunResult r = run_program(program_path(program), args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // The counts follow from the ring: 8 cliques of 5 vertices make 40 nodes, and 8 times 10
        // edges inside the cliques plus 8 edges joining them make 88.
        EXPECT_NE(r.out.find("\nInstance: ring.graph, nodes: 40, edges: 88, "), std::string::npos)
            << r.out;
        EXPECT_EQ(files_under(dir), before);

        // an output that cannot be opened ends the run before the graph is read, and creates
        // nothing
        for (const char *option : {"--statistics", "--result"}) {
            SCOPED_TRACE(option);
            // The option goes on a copy, so the two outputs are tried one at a time and args stays
            // valid for the run with a record below.
            std::vector<std::string> failing = args;
            failing.push_back(std::string(option) + "=absent/out.txt");
            r = run_program(program_path(program), failing, dir);
            EXPECT_EQ(r.status, 1);
            // The whole of standard output is this one line. Had the graph been read and announced
            // first, the instance line would stand in front of it.
            EXPECT_EQ(r.out, "Open failed for output absent/out.txt\n");
            EXPECT_EQ(files_under(dir), before);
        }

        // the record names the path as given, its base name and no data set
        args.push_back("--record=rec.jsonl");
        r = run_program(program_path(program), args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string record = read_file(dir + "/rec.jsonl");
        EXPECT_NE(record.find(",\"instance\":\"graphs/ring.graph\",\"instanceName\":\"ring.graph\","
                              "\"dataSet\":null,"),
                  std::string::npos)
            << record;
    }
}

TEST(CommandLine, AnInstanceMayBeNamedLikeAnOptionAfterTheirEnd) {
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        std::string dir = workdir();
        write_file(dir + "/instances/ds/--x", ring);
        // Time 0 keeps the runs short. For mollan the list is cut to "0" and "1" by positional.
        std::vector<std::string> args =
            positional(program, {"0", "1", "10", "50", "5", "0.1", "0.8"});
        args[0] = "--x";
        // The command line now begins "--seed=3 -- --x": the seed is still read as an option, and
        // what follows "--" is taken by position.
        args.insert(args.begin(), {"--seed=3", "--"});
        RunResult r = run_program(program_path(program), args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::exists(dir + "/statistics/ds/--x.statistic"));
        // Calling rfind with position 0 can match only at the start, so this asks that the result
        // line begin with the name, 40 nodes and 88 edges.
        EXPECT_EQ(read_file(dir + "/finalResult.xlsx").rfind("--x, 40, 88, ", 0), 0u);
        // before "--" it is an option
        args.erase(args.begin() + 1);
        r = run_program(program_path(program), args, dir);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.err, "Unknown option: --x\n");
    }
}

TEST(CommandLine, ValuesOutsideTheirRangesAreNamedAndTheRunGoesOn) {
    const std::string tail = " is outside its range (";
    // Builds the full expected line, for example "Warning: alfa = 0 is outside its range (at least
    // 1); the experiment runs with it". Cases that expect several warnings join the lines in the
    // order the program prints them.
    auto warning = [&](const std::string &parameter, const std::string &range) {
        return "Warning: " + parameter + tail + range + "); the experiment runs with it\n";
    };
    // The args are read in one of two ways, chosen by graphPath: as the parameters for positional,
    // or as options put behind the graph path. An empty err means that no warning at all may
    // appear.
    struct Case {
        const char *program;
        std::vector<std::string> args; // positional parameters, or graph-path options
        bool graphPath;
        std::string err;
    } cases[] = {
        {"kelvane",
         {"0", "1", "0", "50", "5", "0.1", "0.8"},
         false,
         warning("alfa = 0", "at least 1")},
        {"kelvane",
         {"0", "1", "-3", "50", "5", "0.1", "0.8"},
         false,
         warning("alfa = -3", "at least 1")},
        {"kelvane",
         {"0", "1", "10", "-1", "5", "0.1", "0.8"},
         false,
         warning("D = -1", "at least 0")},
        {"kelvane",
         {"0", "1", "10", "50", "-5", "0.1", "0.8"},
         false,
         warning("T = -5", "at least 0")},
        {"kelvane",
         {"0", "1", "10", "50", "5", "1.5", "0.8"},
         false,
         warning("L0 = 1.5", "0 to 1")},
        {"kelvane", {"0", "1", "10", "50", "5", "0.1", "7"}, false, warning("P0 = 7", "0 to 1")},
        {"kelvane",
         {"0", "1", "10", "50", "5", "0.1", "-0.1"},
         false,
         warning("P0 = -0.1", "0 to 1")},
        {"kelvane",
         {"-1", "1", "10", "50", "5", "0.1", "0.8"},
         false,
         warning("runTime = -1", "at least 0")},
        // one line each, in positional order
        {"morsund",
         {"-2", "1", "0", "-1", "-1", "2", "1.01"},
         false,
         warning("runTime = -2", "at least 0") + warning("alfa = 0", "at least 1") +
             warning("D = -1", "at least 0") + warning("T = -1", "at least 0") +
             warning("L0 = 2", "0 to 1") + warning("P0 = 1.01", "0 to 1")},
        {"mollan", {"-1", "1"}, false, warning("runTime = -1", "at least 0")},
        // the bounds themselves are in range
        {"kelvane", {"0", "1", "1", "0", "0", "1", "0"}, false, ""},
        {"morsund", {"0", "1", "1", "0", "0", "0", "1"}, false, ""},
        // the graph-path form names the option too
        {"kelvane", {"--alfa=0"}, true, warning("alfa (--alfa) = 0", "at least 1")},
        {"kelvane", {"--D=-7"}, true, warning("D (--D) = -7", "at least 0")},
        {"kelvane", {"--threshold=-1"}, true, warning("T (--threshold) = -1", "at least 0")},
        {"morsund", {"--strength=3"}, true, warning("L0 (--strength) = 3", "0 to 1")},
        {"morsund", {"--P0=2"}, true, warning("P0 (--P0) = 2", "0 to 1")},
        {"mollan", {"--time=-4"}, true, warning("runTime (--time) = -4", "at least 0")},
        {"mollan", {"--runTime=0", "--repeats=2"}, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.args[0] + (c.args.size() > 2 ? " ..." : ""));
        std::string dir = workdir();
        std::vector<std::string> args;
        if (c.graphPath) {
            args = graph_path(c.program, c.args);
            // A graph-path case gets a zero time limit so that it does not run for the default
            // time. Cases that set the time themselves are left alone, because giving --time and
            // --runTime together is rejected as a repeated option. Only the first option is looked
            // at, so a case with a time option must put it first.
            if (c.args[0].rfind("--time", 0) != 0 && c.args[0].rfind("--runTime", 0) != 0) {
                args.push_back("--time=0");
            }
        } else {
            args = positional(c.program, c.args);
        }
        args.push_back("--seed=1");
        RunResult r = run_program(program_path(c.program), args, dir);
        EXPECT_EQ(r.status, 0); // the experiment runs as it would without the warning
        // Standard error is compared whole, so an extra warning fails as much as a missing one.
        // The search for "The best sol: " then shows that the experiment went through to a
        // solution.
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.out.find("The best sol: "), std::string::npos) << r.out;
    }
}

// A command line that must be rejected: its arguments (in the working directory of workdir), its
// exit status and both output streams.
struct Rejection {
    // The arguments are passed as they stand, with nothing added by positional or graph_path, so a
    // case can leave out what those helpers would supply, such as morsund's --metis.
    const char *program;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

// Each case gets a fresh directory, and its files are listed before and after: a command line has
// to be refused before any output is created. The trace names the last argument, in most cases the
// offending one; the empty list is handled apart because back() on an empty vector is undefined.
void expect_rejected(const std::vector<Rejection> &cases) {
    for (const Rejection &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " +
                     (c.args.empty() ? std::string("(no argument)") : c.args.back()));
        std::string dir = workdir();
        const std::set<std::string> before = files_under(dir);
        RunResult r = run_program(program_path(c.program), c.args, dir);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(files_under(dir), before) << "a rejected command line wrote a file";
    }
}

TEST(CommandLine, BadCommandLinesGiveTheirMessageAndStatus) {
    // The usage text is expected on standard output and the sentence with the counts on standard
    // error. These two are for kelvane's nine arguments and mollan's four.
    const std::string usage9 = "\n### Input the following parameters ###\n<instanceName> "
                               "<dataSet> <runTime> <nbRepeat> <alfa> <D> <T> <L0> <P0>\n";
    const std::string usage4 =
        "\n### Input the following parameters ###\n<instanceName> <dataSet> <runTime> <nbRepeat>\n";
    // A complete and valid positional line, so that the one option added to it by the lambda below
    // is the sole cause of the rejection. The lambda takes its list by value and leaves k9
    // unchanged for the next case.
    const std::vector<std::string> k9 = {"g.graph", "ds", "0", "1", "10", "50", "5", "0.1", "0.8"};
    auto with = [](std::vector<std::string> args, const std::string &extra) {
        args.push_back(extra);
        return args;
    };
    // This names a graph that exists in workdir, so the rejections that use it come from the
    // options and not from a missing file.
    const std::string g = "./instances/ds/g.graph";
    const std::string positional_only =
        "; this command line gives the instance and the parameters by position\n";
    // Options do not count as arguments: "g.graph ds --seed=2" is reported as 2 given. For a
    // parameter given under both names, the message is about the later spelling. Some values are
    // refused here and not merely warned about: --repeats=0 and --strength=-0.5 end the program,
    // whereas --strength=3 in the range test above still runs.
    expect_rejected({
        // the argument count: how many, what is expected, and where to look
        {"kelvane",
         {},
         255,
         usage9,
         "kelvane: 0 arguments given, 9 expected (or 1, a graph file: kelvane GRAPH [options]); "
         "run 'kelvane --help'\n"},
        {"kelvane",
         {"g.graph", "ds", "--seed=2"},
         255,
         usage9,
         "kelvane: 2 arguments given, 9 expected (or 1, a graph file: kelvane GRAPH [options]); "
         "run 'kelvane --help'\n"},
        {"mollan",
         {"g.graph", "ds", "0"},
         255,
         usage4,
         "mollan: 3 arguments given, 4 expected (or 1, a graph file: mollan GRAPH [options]); run "
         "'mollan --help'\n"},
        // parameter options: their values, and each parameter once under either of its names
        {"kelvane", {g, "--time=x"}, 255, "", "Invalid --time: 'x' is not an integer\n"},
        {"kelvane", {g, "--repeats=0"}, 255, "", "Invalid --repeats: 0 is below 1\n"},
        {"kelvane", {g, "--nbRepeat=-1"}, 255, "", "Invalid --nbRepeat: -1 is below 1\n"},
        {"kelvane", {g, "--strength=-0.5"}, 255, "", "Invalid --strength: -0.5 is below 0\n"},
        {"kelvane", {g, "--P0=0.8x"}, 255, "", "Invalid --P0: '0.8x' is not a number\n"},
        {"kelvane",
         {g, "--depth="},
         255,
         "",
         "Invalid --depth: a value is required (--depth=VALUE)\n"},
        {"kelvane",
         {g, "--time=1", "--runTime=2"},
         255,
         "",
         "Invalid --runTime: given twice (--time and --runTime are one option)\n"},
        {"mollan",
         {g, "--nbRepeat=1", "--repeats=2"},
         255,
         "",
         "Invalid --repeats: given twice (--nbRepeat and --repeats are one option)\n"},
        {"kelvane", {g, "--alfa=1", "--alfa=2"}, 255, "", "Invalid --alfa: given twice\n"},
        {"kelvane",
         {g, "--statistics=a", "--statistics=b"},
         255,
         "",
         "Invalid --statistics: given twice\n"},
        {"kelvane",
         {g, "--result"},
         255,
         "",
         "Invalid --result: a value is required (--result=FILE)\n"},
        {"mollan", {g, "--alfa=1"}, 255, "", "Unknown option: --alfa=1\n"},
        {"kelvane", {g, "--metis=g.part"}, 255, "", "Unknown option: --metis=g.part\n"},
        {"morsund",
         {g, "--time=0"},
         255,
         "",
         "morsund: a graph path needs the start of its runs: --metis=PART (a partition file), "
         "or --metis-starts=K (see morsund --help)\n"},
        // an integer that does not fit is out of range, not "not an integer"
        {"kelvane",
         {g, "--alfa=99999999999"},
         255,
         "",
         "Invalid --alfa: '99999999999' is out of range (integers from -2147483648 to "
         "2147483647)\n"},
        {"kelvane",
         {"g.graph", "ds", "2147483648", "1", "10", "50", "5", "0.1", "0.8"},
         255,
         "",
         "Invalid runTime: '2147483648' is out of range (integers from -2147483648 to "
         "2147483647)\n"},
        {"mollan",
         {"g.graph", "ds", "0", "-99999999999999999999"},
         255,
         "",
         "Invalid nbRepeat: '-99999999999999999999' is out of range (integers from -2147483648 "
         "to 2147483647)\n"},
        {"kelvane",
         {g, "--probability=1e999"},
         255,
         "",
         "Invalid --probability: '1e999' is out of range (beyond what a double holds)\n"},
        // the options of the graph-path form are refused in the positional form
        {"kelvane", with(k9, "--alfa=3"), 255, "",
         "Invalid --alfa: an option of the form kelvane GRAPH [options]" + positional_only},
        {"kelvane", with(k9, "--statistics=s.txt"), 255, "",
         "Invalid --statistics: an option of the form kelvane GRAPH [options]" + positional_only},
        {"mollan",
         {"g.graph", "ds", "0", "1", "--result=r.txt"},
         255,
         "",
         "Invalid --result: an option of the form mollan GRAPH [options]" + positional_only},
        {"morsund",
         {"g.graph", "g.part", "ds", "0", "1", "10", "50", "5", "0.1", "0.8", "--metis=g.part"},
         255,
         "",
         "Invalid --metis: an option of the form morsund GRAPH --metis=PART [options]" +
             positional_only},
        // an instance name that would split or forge a result line, in either form
        {"kelvane",
         {"g\ngraph", "ds", "0", "1", "10", "50", "5", "0.1", "0.8"},
         255,
         "",
         "Invalid instanceName: 'g\\x0agraph' contains a control character (0x0a)\n"},
        {"morsund",
         {"g\x7f", "g.part", "ds", "0", "1", "10", "50", "5", "0.1", "0.8"},
         255,
         "",
         "Invalid instanceName: 'g\\x7f' contains a control character (0x7f)\n"},
        {"mollan",
         {"g, 0.5", "ds", "0", "1"},
         255,
         "",
         "Invalid instanceName: 'g, 0.5' contains the field separator \", \" of the result "
         "lines\n"},
        {"kelvane",
         {"./instances/ds/a, b.graph"},
         255,
         "",
         "Invalid graph file name: 'a, b.graph' contains the field separator \", \" of the result "
         "lines\n"},
        {"mollan",
         {"./instances/ds/a\tb"},
         255,
         "",
         "Invalid graph file name: 'a\\x09b' contains a control character (0x09)\n"},
    });
}

// An instance name whose outputs' names just fit the file-name limit: their temporary files must
// fit it too.
TEST(CommandLine, AnInstanceNameAtTheFileNameLimitIsWritten) {
    // The statistics file's name comes to exactly 245 + 10 = 255 bytes, the usual limit for one
    // path component on Linux, and the partition file's to 250. A temporary name made by adding
    // even one character to the former would be 256 bytes and could not be created.
    const std::string name = std::string(255 - 10, 'g'); // + ".statistic": 255 bytes
    for (const char *program : programs) {
        SCOPED_TRACE(program);
        const std::string dir = workdir();
        // The graph has to exist under the long name too, since the positional form finds it as
        // instances/ds/ followed by the instance name.
        fs::copy_file(dir + "/instances/ds/g.graph", dir + "/instances/ds/" + name);
        std::vector<std::string> args =
            positional(program, {"0", "1", "10", "50", "5", "0.1", "0.8"});
        args[0] = name;
        args.push_back("--seed=1");
        RunResult r = run_program(program_path(program), args, dir);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(read_file(dir + "/statistics/ds/" + name + ".statistic").find(name + ", "),
                  std::string::npos);
        EXPECT_TRUE(fs::exists(dir + "/partitions/ds/" + name + ".part"));
        // Temporary files must be gone after a successful run, having become the final files or
        // been removed.
        EXPECT_EQ(leftover_temporaries(dir), std::vector<std::string>());
    }
}

// Outputs written in place share a device, as appended outputs share a file: /dev/null takes them
// all.
TEST(CommandLine, OutputsMayShareADeviceAndAppendedOnesAFile) {
    const std::string dir = workdir();
    // Three outputs go to the device, while the result and the record both go to out.txt.
    RunResult r =
        run_program(program_path("mollan"),
                    graph_path("mollan", {"--time=0", "--seed=1", "--statistics=/dev/null",
                                          "--partition=/dev/null", "--result=out.txt",
                                          "--record=out.txt", "--trace=/dev/null"}),
                    dir);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // Two lines are the result line and the record. If either output replaced the file instead of
    // appending to it, only one would be left.
    EXPECT_EQ(split_lines(read_file(dir + "/out.txt")).size(), 2u);
}

TEST(CommandLine, ADataSetWithTheFieldSeparatorIsAPathAndAccepted) {
    const std::string dir = workdir();
    // Both directories are made by hand because workdir prepares only the data set ds.
    fs::create_directories(dir + "/instances/d, s");
    fs::create_directories(dir + "/statistics/d, s");
    fs::copy_file(dir + "/instances/ds/g.graph", dir + "/instances/d, s/g.graph");
    RunResult r =
        run_program(program_path("mollan"), {"g.graph", "d, s", "0", "1", "--seed=1"}, dir);
    // The same ", " inside an instance name is refused, as the case 'g, 0.5' above shows, because
    // that name is written into the result lines. In a data set it only forms part of paths.
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(dir + "/statistics/d, s/g.graph.statistic"));
}

TEST(CommandLine, AnInstancePathInThePositionalFormGetsAHint) {
    const std::string hint_tail = ": to read a graph file where it is, give its path as the only "
                                  "argument (see kelvane --help)\n";
    std::string dir = workdir();
    // Both files exist relative to the working directory, which is the condition for the hint;
    // what varies below is whether the data set holds the instance as well.
    write_file(dir + "/graphs/add.graph", ring);
    write_file(dir + "/g.graph", ring);
    // a path as the instance: the data set's statistics directory is missing
    RunResult r =
        run_program(program_path("kelvane"),
                    {"graphs/add.graph", "walshaw", "0", "1", "10", "50", "5", "0.1", "0.8"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Open failed for output ./statistics/walshaw/graphs/add.graph.statistic\n");
    EXPECT_EQ(r.err, "Hint: graphs/add.graph is a file here, but "
                     "./instances/walshaw/graphs/add.graph is not" +
                         hint_tail);
    // a file of the working directory missing from the data set
    fs::remove(dir + "/instances/ds/g.graph");
    r = run_program(program_path("kelvane"),
                    {"g.graph", "ds", "0", "1", "10", "50", "5", "0.1", "0.8"}, dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "Hint: g.graph is a file here, but ./instances/ds/g.graph is not" + hint_tail +
                         "Error in read_graph()-1\n./instances/ds/g.graph: No such file or "
                         "directory\n");
    // no hint when the data set holds the instance, or when the name is no file here
    write_file(dir + "/instances/ds/g.graph", ring);
    r = run_program(program_path("kelvane"),
                    {"g.graph", "ds", "0", "1", "10", "50", "5", "0.1", "0.8"}, dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // h.graph exists in neither place, so only the reader's error is expected.
    r = run_program(program_path("kelvane"),
                    {"h.graph", "ds", "0", "1", "10", "50", "5", "0.1", "0.8"}, dir);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err,
              "Error in read_graph()-1\n./instances/ds/h.graph: No such file or directory\n");
}

TEST(CommandLine, AGraphOfAnotherFormatGetsAHint) {
    // Both hint texts begin after the file name and end just before the suggested conversion
    // command's arguments; the loop below adds the name on either side. They must outlive the
    // table, which holds pointers to them.
    const std::string matrix_market =
        ": hint: its first line starts with %%MatrixMarket: it is a MatrixMarket matrix, not a "
        "METIS graph; convert it with graph2metis ";
    const std::string edge_list =
        ": hint: its first lines hold two or three integers each and do not fit a METIS header "
        "\"n m\" and the vertex lines after it: it looks like an edge list; convert it with "
        "graph2metis ";
    struct Case {
        const char *name;
        const char *program;
        std::string text;
        std::string rejection; // the reader's line, after "<file>:"
        const std::string *hint;
    } cases[] = {
        {"a MatrixMarket matrix", "kelvane",
         "%%MatrixMarket matrix coordinate pattern symmetric\n% a comment\n3 3 2\n2 1\n3 2\n",
         "3: format code 2: weighted graphs are not supported", &matrix_market},
        {"a MatrixMarket matrix, in lower case", "mollan",
         "%%matrixmarket matrix coordinate real general\n4 4 3\n1 2 1.0\n",
         "2: format code 3: weighted graphs are not supported", &matrix_market},
        {"an edge list whose first edge is a vertex count below 2", "kelvane", "1 2\n2 3\n3 1\n",
         "1: vertex count 1 is below 2", &edge_list},
        {"a SNAP edge list with its comments", "morsund",
         "# Directed graph: g.txt\n# Nodes: 4 Edges: 3\n0\t1\n1\t2\n2\t3\n",
         "1: the header holds no vertex count", &edge_list},
        {"an edge list with CRLF line ends", "kelvane", "1 2\r\n2 3\r\n",
         "1: vertex count 1 is below 2", &edge_list},
        {"a weighted edge list", "mollan", "1 2 5\n2 3 1\n3 1 2\n", "1: vertex count 1 is below 2",
         &edge_list},
        {"an edge list whose ids exceed its first edge", "kelvane", "3 4\n4 5\n5 6\n",
         "2: neighbour id 4 outside 1..3", &edge_list},
        // rejected after the lines are read (asymmetric): the file is read again for the hint
        {"an edge list in range but asymmetric", "kelvane", "5 4\n2 3\n3 4\n4 5\n",
         "2: vertex 1 lists 2, but vertex 2 does not list 1", &edge_list},
        // METIS graphs whose counts fit get no hint
        {"a METIS graph with a vertex of degree 1", "kelvane", "3 2\n2 3\n1\n\n",
         "2: vertex 1 lists 3, but vertex 3 does not list 1", nullptr},
        {"a METIS graph of two or three neighbours a line", "mollan", "4 4\n2 4\n1 3\n2 4\n1 2\n",
         "4: vertex 3 lists 4, but vertex 4 does not list 3", nullptr},
        {"a weighted METIS graph", "kelvane", "3 2 1\n2 5\n1 5 3 7\n2 7\n",
         "1: format code 1: weighted graphs are not supported", nullptr},
        {"text", "kelvane", "hello world\n", "1: the header holds no vertex count", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = workdir();
        write_file(dir + "/in.txt", c.text);
        std::vector<std::string> args = {"in.txt"};
        if (std::string(c.program) == "morsund") {
            // The start describes 40 vertices and fits none of these small inputs, but the graph
            // is rejected first, so no message about the partition is expected.
            args.push_back("--metis=metis/ds/g.part");
        }
        RunResult r = run_program(program_path(c.program), args, dir);
        EXPECT_EQ(r.status, 255);
        // For an edge list this gives two lines: "in.txt:1: vertex count 1 is below 2", then the
        // hint, which ends in "graph2metis in.txt > in.txt.graph". The exact comparison also
        // catches a hint given to a real METIS graph.
        std::string expected = "in.txt:" + c.rejection + "\n";
        if (c.hint != nullptr) {
            expected += "in.txt" + *c.hint + "in.txt > in.txt.graph\n";
        }
        EXPECT_EQ(r.err, expected);
    }
}

} // namespace

#!/usr/bin/env bash
# A suite of tiny experiments (kelvane, morsund from gpmetis, mollan, gpmetis with options, and
# two graphs of one base name in two folders) through GNU parallel, then `suite collect` and
# `suite plot`, checked by check_suite.py; then --version, the suite file's rejections, --bin
# without the programs, the refusal to mix two suites in one directory, the Slurm time limit, a
# failing experiment and an interrupted one, and --resume rerunning exactly those two.
# usage: suite_parallel_test.sh BUILD_DIR SOURCE_DIR        (exit 77: skipped)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
suite="$source/scripts/suite"
for tool in parallel gpmetis; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (Debian packages parallel, metis)"
        exit 77
    fi
done
if ! /usr/bin/python3 -c 'import matplotlib' 2>/dev/null; then
    echo "SKIP: matplotlib is not installed (Debian package python3-matplotlib)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir graphs
"$source/scripts/make_graph.sh" 4 6 > graphs/ring4x6.graph
"$source/scripts/make_graph.sh" 3 5 > graphs/ring3x5.graph
mkdir ga gb   # two different graphs named x.graph
"$source/scripts/make_graph.sh" 5 4 > ga/x.graph
"$source/scripts/make_graph.sh" 3 7 > gb/x.graph
# two 4-cliques apart: conductance 0, where the performance profile counts only who reaches 0
printf '8 12\n2 3 4\n1 3 4\n1 2 4\n1 2 3\n6 7 8\n5 7 8\n5 6 8\n5 6 7\n' > graphs/apart.graph
cat > tiny.suite <<'SUITE'
# tiny experiments; the seeds of experiment k start at 4000 + 3 k
seed=4000
runTime=1 nbRepeat=2 alfa=10 D=1000 T=100 L0=0.05 P0=0.8
kelvane graphs/ring4x6.graph
morsund graphs/ring4x6.graph              # its start comes from gpmetis
mollan  graphs/ring3x5.graph nbRepeat=3
kelvane graphs/ring3x5.graph runTime=0 L0=0.1
gpmetis graphs/ring4x6.graph -ufactor=30
gpmetis graphs/ring4x6.graph -ufactor=200 -seed=7 nbRepeat=3
kelvane ga/x.graph runTime=0
gpmetis ga/x.graph
mollan  gb/x.graph runTime=0
gpmetis gb/x.graph -ptype=rb
mollan  graphs/apart.graph runTime=0
gpmetis graphs/apart.graph
SUITE

echo "== suite run (GNU parallel, -j 2)"
"$suite" run -j 2 --bin="$build" tiny.suite
echo "== suite collect"
"$suite" collect tiny.suite
echo "== suite plot"
"$suite" plot tiny.suite
/usr/bin/python3 "$source/tests/tools/check_suite.py" tiny.runs --plots

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

echo "== plot labels: the program, and what differs between experiments of one program"
/usr/bin/python3 - tiny.runs/plots/plots.json <<'PY' || fail "plot labels"
import json, sys
plots = json.load(open(sys.argv[1]))["plots"]
labels = {p["graph"]: [s["label"] for s in p["series"]] for p in plots if p["kind"] == "values"}
expected = {
    "graphs/ring4x6.graph": ["kelvane", "morsund", "gpmetis nbRepeat=2 -ufactor=30",
                             "gpmetis nbRepeat=3 -ufactor=200"],
    "graphs/ring3x5.graph": ["mollan", "kelvane"],
    "ga/x.graph": ["kelvane", "gpmetis"],
    "gb/x.graph": ["mollan", "gpmetis"],
    "graphs/apart.graph": ["mollan", "gpmetis"],
}
if labels != expected:
    print(labels)
    sys.exit(1)
PY

echo "== suite plot --target-gap=3: a target that runs reach before their best"
"$suite" plot --target-gap=3 tiny.suite > /dev/null
grep -q '"targetGap": 3.0' tiny.runs/plots/plots.json || fail "--target-gap=3 not used"
/usr/bin/python3 "$source/tests/tools/check_suite.py" tiny.runs --plots || fail "plots with gap 3"
code=0
"$suite" plot --target-gap=-1 tiny.suite 2> gap.txt || code=$?
[ "$code" = 2 ] && grep -q "target-gap=-1: the gap is a number, 0 or more" gap.txt || fail "gap -1: $(cat gap.txt)"

echo "== suite --version: the project's version"
version=$(sed -n 's/^project([^ ]* VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ "$("$suite" --version)" = "suite $version" ] || fail "suite --version: $("$suite" --version)"

echo "== gpmetis ran once per seed with the line's options"
grep -q -- "--seed=4012 --repeats=2 .* -- -ufactor=30 > console.txt" tiny.runs/004-gpmetis-ring4x6.graph/run.sh ||
    fail "gpmetis run.sh: $(cat tiny.runs/004-gpmetis-ring4x6.graph/run.sh)"
for seed in 7 8 9; do
    grep -q "^== run $((seed - 7)), seed $seed" tiny.runs/005-gpmetis-ring4x6.graph/gpmetis.txt ||
        fail "no gpmetis run with seed $seed"
done
grep -q "ufactor=1.200" tiny.runs/005-gpmetis-ring4x6.graph/gpmetis.txt || fail "-ufactor=200 not passed"

echo "== --bin=DIR without the programs is refused, naming them"
mkdir emptybin
code=0
"$suite" run --bin="$work/emptybin" --dir="$work/nobin.runs" tiny.suite 2> nobin.txt || code=$?
[ "$code" = 2 ] || fail "exit status $code with an empty --bin"
grep -qF -- "--bin=$work/emptybin has no kelvane, morsund, mollan, conductance-eval" nobin.txt ||
    fail "--bin: $(cat nobin.txt)"
[ ! -e nobin.runs ] || fail "a directory was made with an empty --bin"

echo "== the Slurm time limit: runTime x nbRepeat + 10 % + 5 min, unless --sbatch gives one"
mkdir fakesbatch
printf '#!/bin/sh\nexit 0\n' > fakesbatch/sbatch   # submits nothing: the script is what counts
chmod +x fakesbatch/sbatch
printf 'runTime=100 nbRepeat=3\nmollan graphs/ring3x5.graph\nmollan graphs/ring3x5.graph runTime=7\n' > long.suite
PATH="$work/fakesbatch:$PATH" "$suite" run --slurm --bin="$build" long.suite > /dev/null 2>&1 || true
# 100 x 3 = 300 s, + 10 % = 330 s, + 300 s = 630 s
grep -qx "#SBATCH --time=0-00:10:30" long.runs/suite.sbatch ||
    fail "time limit: $(grep time long.runs/suite.sbatch)"
PATH="$work/fakesbatch:$PATH" "$suite" run --slurm --bin="$build" --sbatch=--time=2:00:00 \
    --dir="$work/given.runs" long.suite > /dev/null 2>&1 || true
[ "$(grep -c -- --time given.runs/suite.sbatch)" = 1 ] && grep -qx "#SBATCH --time=2:00:00" given.runs/suite.sbatch ||
    fail "a given time limit: $(grep time given.runs/suite.sbatch)"

echo "== a second run into the same directory is refused"
if "$suite" run --bin="$build" tiny.suite 2> refused.txt; then
    fail "a second run into tiny.runs was accepted"
fi
grep -q "tiny.runs exists" refused.txt || fail "no message naming tiny.runs: $(cat refused.txt)"

echo "== rejected suite files: exit status 2, one line naming the file and line"
printf '1 2\n' > graphs/loop.graph
while IFS='|' read -r text message; do
    printf '%b' "$text" > bad.suite
    code=0
    "$suite" run --bin="$build" --dir="$work/bad.runs" bad.suite > out.txt 2> err.txt || code=$?
    [ "$code" = 2 ] || fail "exit status $code for: $text"
    grep -qF -- "$message" err.txt || fail "for '$text': expected '$message', got '$(cat err.txt)'"
    [ "$(wc -l < err.txt)" = 1 ] || fail "more than one line for '$text': $(cat err.txt)"
    [ ! -e "$work/bad.runs" ] || fail "a directory was made for: $text"
done <<'CASES'
kelvane graphs/ring4x6.graph runTime=1 nbRepeat=2|bad.suite:1: kelvane needs alfa, D, T, L0, P0
gpmetis graphs/ring4x6.graph|bad.suite:1: gpmetis needs nbRepeat
gpmetis graphs/ring4x6.graph nbRepeat=1 -nooutput|bad.suite:1: gpmetis has no option '-nooutput'
gpmetis graphs/ring4x6.graph nbRepeat=1 -ufactor=0|bad.suite:1: -ufactor=0: gpmetis's -ufactor takes an integer from 1
gpmetis graphs/ring4x6.graph nbRepeat=1 -ptype=xx|bad.suite:1: -ptype=xx: gpmetis's -ptype is one of rb, kway
gpmetis graphs/ring4x6.graph nbRepeat=1 alfa=3|bad.suite:1: gpmetis has no parameter 'alfa'
gpmetis graphs/ring4x6.graph nbRepeat=2 -seed=2147483647|bad.suite:1: the seeds of this gpmetis experiment run past 2147483647
frobnicate graphs/ring4x6.graph|bad.suite:1: unknown program 'frobnicate'
mollan graphs/absent.graph runTime=1 nbRepeat=1|bad.suite:1: instance graphs/absent.graph not found
mollan graphs/ring4x6.graph runTime=1 nbRepeat=1 alfa=3|bad.suite:1: mollan has no parameter 'alfa'
mollan graphs/ring4x6.graph runTime=x nbRepeat=1|bad.suite:1: runTime=x: not an integer
mollan graphs/ring4x6.graph runTime=1 nbRepeat=0|bad.suite:1: nbRepeat=0: an experiment needs at least one run
\n# only a comment\n|bad.suite: the suite lists no experiment
mollan graphs/ring4x6.graph runTime=1 nbRepeat=1\nseed=5|bad.suite:2: seed= must come before the first experiment
seed=0|bad.suite:1: seed=0: the base seed must lie in 1..4294967295
seed=4294967295\nmollan graphs/ring4x6.graph runTime=1 nbRepeat=2|bad.suite:2: the seeds of this experiment run past 4294967295
L0=abc|bad.suite:1: L0=abc: not a number
colour=blue|bad.suite:1: unknown setting 'colour'
mollan graphs/ring4x6.graph runTime=1 nbRepeat=1 partition=x.part|bad.suite:1: mollan has no parameter 'partition'
mollan|bad.suite:1: mollan needs an instance path
runTime=1 nbRepeat=1 alfa=10 D=100 T=10 L0=0.05 P0=0.8\nkelvane graphs/ring4x6.graph P0=7|bad.suite:2: P0=7: out of range (0 to 1)
alfa=0|bad.suite:1: alfa=0: out of range (at least 1)
runTime=-1|bad.suite:1: runTime=-1: out of range (at least 0)
allowOutOfRange=1 L0=2\nallowOutOfRange=0 L0=1.5|bad.suite:2: L0=1.5: out of range (0 to 1)
allowOutOfRange=yes|bad.suite:1: allowOutOfRange=yes: must be 0 or 1
CASES

echo "== allowOutOfRange=1 passes an out-of-range value to the program, which warns and runs"
printf 'runTime=0 nbRepeat=1 alfa=10 D=100 T=10 L0=0.05 P0=0.8\nkelvane graphs/ring3x5.graph P0=7 allowOutOfRange=1\nallowOutOfRange=1 alfa=0\nkelvane graphs/ring3x5.graph\n' > allowed.suite
"$suite" run --bin="$build" allowed.suite > /dev/null || fail "allowOutOfRange=1 was refused"
grep -q "^Warning: P0 = 7 is outside its range" allowed.runs/000-kelvane-ring3x5.graph/stderr.txt ||
    fail "no warning of P0=7: $(cat allowed.runs/000-kelvane-ring3x5.graph/stderr.txt)"
grep -q "^Warning: alfa = 0 is outside its range" allowed.runs/001-kelvane-ring3x5.graph/stderr.txt ||
    fail "no warning of alfa=0: $(cat allowed.runs/001-kelvane-ring3x5.graph/stderr.txt)"

echo "== a failing gpmetis stops the suite before anything runs, and leaves no directory"
mkdir fakebin
printf '#!/bin/sh\necho "gpmetis: cannot read" >&2\nexit 3\n' > fakebin/gpmetis
chmod +x fakebin/gpmetis
printf 'runTime=0 nbRepeat=1 alfa=10 D=1000 T=100 L0=0.05 P0=0.8\nmorsund graphs/ring3x5.graph\n' > nometis.suite
code=0
PATH="$work/fakebin:$PATH" "$suite" run --bin="$build" nometis.suite 2> nometis.txt || code=$?
[ "$code" = 2 ] || fail "exit status $code with a failing gpmetis"
grep -q "gpmetis failed on .*ring3x5.graph (status 3" nometis.txt || fail "gpmetis: $(cat nometis.txt)"
[ ! -e nometis.runs ] || fail "a half-prepared nometis.runs was left behind"

echo "== a gpmetis run whose partition leaves a side empty fails its experiment, naming the run"
mkdir emptyside
cat > emptyside/gpmetis <<'SH'
#!/bin/sh
# writes side 0 for every vertex of the graph (the last argument but one)
eval graph=\${$(($# - 1))}
yes 0 | head -n "$(head -n 1 "$graph" | cut -d ' ' -f 1)" > "$graph.part.2"
SH
chmod +x emptyside/gpmetis
printf 'nbRepeat=2\ngpmetis graphs/ring3x5.graph\n' > emptyside.suite
if PATH="$work/emptyside:$PATH" "$suite" run --bin="$build" emptyside.suite 2> emptyside.txt; then
    fail "a gpmetis experiment with an empty side exited 0"
fi
grep -q "000-gpmetis-ring3x5.graph: exit status 2: suite: conductance-eval rejected the partition of .*ring3x5.graph (run 0, seed 1): .*volume 0" emptyside.txt ||
    fail "empty side: $(cat emptyside.txt)"
[ ! -e emptyside.runs/000-gpmetis-ring3x5.graph/record.jsonl ] || fail "a record of a failed gpmetis experiment"

echo "== a failing experiment is named, with its exit status and message"
printf '3 2\n2\n1 2\n\n' > graphs/loop.graph
printf 'mollan graphs/ring3x5.graph runTime=0 nbRepeat=1\nmollan graphs/loop.graph runTime=0 nbRepeat=1\nmollan graphs/ring4x6.graph runTime=0 nbRepeat=2\n' > failing.suite
if "$suite" run --bin="$build" failing.suite 2> failing.txt; then
    fail "a suite with a failing experiment exited 0"
fi
grep -q "1 of 3 experiments failed" failing.txt || fail "no failure count: $(cat failing.txt)"
grep -q "001-mollan-loop.graph: exit status 255: .*lists itself" failing.txt ||
    fail "the failing experiment is not named: $(cat failing.txt)"
echo "== an incomplete record (an interrupted experiment) is named and skipped by collect"
sed -i 's/}$/,"complete":false}/' failing.runs/002-mollan-ring4x6.graph/record.jsonl
if "$suite" collect failing.suite 2> collect.txt; then
    fail "collect exited 0 with an experiment without a record"
fi
grep -q "001-mollan-loop.graph has no complete record" collect.txt || fail "collect: $(cat collect.txt)"
grep -q "002-mollan-ring4x6.graph: record 1 is incomplete .*skipped" collect.txt ||
    fail "collect: $(cat collect.txt)"
[ "$(wc -l < failing.runs/results.csv)" = 2 ] || fail "results.csv of the complete experiment"

echo "== --resume reruns exactly the experiments without a complete record"
"$source/scripts/make_graph.sh" 3 3 > graphs/loop.graph   # the failure's cause mended
kept=failing.runs/000-mollan-ring3x5.graph
touch "$kept/untouched"
before=$(cat "$kept/record.jsonl")
"$suite" run --resume "$work/failing.runs" > resume.txt 2>&1 || fail "--resume: $(cat resume.txt)"
grep -q "rerunning 2 of 3 experiments" resume.txt || fail "--resume: $(cat resume.txt)"
[ -e "$kept/untouched" ] && [ "$(cat "$kept/record.jsonl")" = "$before" ] ||
    fail "--resume touched the complete experiment"
for name in 001-mollan-loop.graph 002-mollan-ring4x6.graph; do
    [ -d "failing.runs/$name.aside-1" ] || fail "$name was not moved aside"
    [ "$(grep -c . "failing.runs/$name/record.jsonl")" = 1 ] || fail "$name: not one new record"
done
grep -q "lists itself" failing.runs/001-mollan-loop.graph.aside-1/stderr.txt ||
    fail "the failed run's output is not kept aside"
grep -q '"complete":false' failing.runs/002-mollan-ring4x6.graph/record.jsonl &&
    fail "the interrupted experiment was not rerun"
# the rerun has the seeds of the first run: experiment 2 of a suite whose largest nbRepeat is 2
grep -q '"seed":5,.*"seed":6,' failing.runs/002-mollan-ring4x6.graph/record.jsonl ||
    fail "the rerun's seeds: $(cat failing.runs/002-mollan-ring4x6.graph/record.jsonl)"
"$suite" collect failing.suite > /dev/null || fail "collect after --resume"
[ "$(wc -l < failing.runs/results.csv)" = 5 ] || fail "results.csv after --resume"
"$suite" run --resume "$work/failing.runs" > again.txt || fail "a second --resume"
grep -q "nothing to rerun" again.txt || fail "a second --resume: $(cat again.txt)"

exit $status

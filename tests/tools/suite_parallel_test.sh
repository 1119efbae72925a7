#!/usr/bin/env bash
# A suite of four tiny experiments (kelvane, morsund from gpmetis, mollan, kelvane again) through
# GNU parallel, then `suite collect` and `suite plot`, checked by check_suite.py; then the suite
# file's rejections, the refusal to mix two suites in one directory, and a failing experiment.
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
cat > tiny.suite <<'SUITE'
# four tiny experiments; the seeds of experiment k start at 4000 + 3 k
seed=4000
runTime=1 nbRepeat=2 alfa=10 D=1000 T=100 L0=0.05 P0=0.8
kelvane graphs/ring4x6.graph
morsund graphs/ring4x6.graph              # its start comes from gpmetis
mollan  graphs/ring3x5.graph nbRepeat=3
kelvane graphs/ring3x5.graph runTime=0 L0=0.1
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

echo "== a failing experiment is named, with its exit status and message"
printf '3 2\n2\n1 2\n\n' > graphs/loop.graph
printf 'mollan graphs/ring3x5.graph runTime=0 nbRepeat=1\nmollan graphs/loop.graph runTime=0 nbRepeat=1\n' > failing.suite
if "$suite" run --bin="$build" failing.suite 2> failing.txt; then
    fail "a suite with a failing experiment exited 0"
fi
grep -q "1 of 2 experiments failed" failing.txt || fail "no failure count: $(cat failing.txt)"
grep -q "001-mollan-loop.graph: exit status 255: .*lists itself" failing.txt ||
    fail "the failing experiment is not named: $(cat failing.txt)"
if "$suite" collect failing.suite 2> collect.txt; then
    fail "collect exited 0 with an experiment without a record"
fi
grep -q "001-mollan-loop.graph has no record" collect.txt || fail "collect: $(cat collect.txt)"
[ "$(wc -l < failing.runs/results.csv)" = 2 ] || fail "results.csv of the complete experiment"

exit $status

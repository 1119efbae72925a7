#!/usr/bin/env bash
# Runs kelvane and morsund of two builds under the load-time clock and compares everything they
# leave behind, byte for byte: exit status, console, standard error, statistics file, result
# line, partition file and the number of clock readings. Also reports the CPU time of each run
# and, for morsund started from the column split of the 100 x 100 and 100 x 10000 grids at equal
# n x L0, the CPU per clock reading after "finish initializing" (a run of RUN_TIME seconds minus
# a run of 0 seconds, which reads, starts and reports only).
#
# Usage: scripts/compare_builds.sh BASE_BUILD NEW_BUILD [WORK_DIR]
#   BASE_BUILD, NEW_BUILD: CMake build directories (src/kelvane/kelvane, src/morsund/morsund);
#   the load-time clock is taken from NEW_BUILD/tests/reference/libfake_clock.so.
# Environment: STEP_NS (clock advance per reading on the benchmark instances, default 10000: 10^6
# readings per run), GRID_STEP_NS (the same on the grids, default 1000000), SCALING_STEP_NS (the
# morsund scaling runs of NEW_BUILD, default 10000; BASE_BUILD's take ten times fewer readings),
# RUN_TIME (seconds per run, default 10), REPEAT (runs per experiment on the instances, default
# 2), INSTANCES (default ../shared/instances beside the repository), GRIDS ("100x100 100x1000
# 100x10000" by default), PARAMS (alfa D T L0 P0, default "10 1000 1000 0.01 0.8").
# Exits 1 when any output differs.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
base_build="$(cd "${1:?base build directory}" && pwd)"
new_build="$(cd "${2:?new build directory}" && pwd)"
work="${3:-$(mktemp -d /tmp/compare-builds-XXXXXX)}"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
fake="$new_build/tests/reference/libfake_clock.so"
[ -f "$fake" ] || { echo "no load-time clock at $fake (build the tests)" >&2; exit 2; }
step=${STEP_NS:-10000}
grid_step=${GRID_STEP_NS:-1000000}
scaling_step=${SCALING_STEP_NS:-10000}
run_time=${RUN_TIME:-10}
repeat=${REPEAT:-2}
instances="${INSTANCES:-$here/../../shared/instances}"
grids=${GRIDS:-"100x100 100x1000 100x10000"}
read -r -a params <<<"${PARAMS:-10 1000 1000 0.01 0.8}"

graphs="$work/graphs"
mkdir -p "$graphs"
failures=0
cpu_base_total=0
cpu_new_total=0

# run_case BUILD DIR PROGRAM ARGS...: one invocation in a fresh working directory DIR whose
# instances/ds and metis/ds link to the files in $graphs.
run_case() {
    local build=$1 dir=$2 program=$3
    shift 3
    rm -rf "$dir"
    mkdir -p "$dir/instances" "$dir/metis" "$dir/statistics/ds" "$dir/partitions/ds"
    ln -s "$graphs" "$dir/instances/ds"
    ln -s "$graphs" "$dir/metis/ds"
    (
        cd "$dir"
        set +e
        /usr/bin/time -f '%U %S %M' -o "$dir/.time" \
            env LD_PRELOAD="$fake" FAKE_CLOCK_STEP_NS="$step" FAKE_CLOCK_COUNT_FILE="$dir/readings" \
            "$build/src/$program/$program" "$@" >"$dir/stdout" 2>"$dir/stderr"
        echo $? >"$dir/status"
    )
}

cpu_of() {
    awk '{ printf "%.2f", $1 + $2 }' "$1/.time"
}

# compare NAME PROGRAM ARGS...: runs both builds and compares their outputs.
compare() {
    local name=$1
    shift
    local b="$work/runs/$name/base" n="$work/runs/$name/new"
    run_case "$base_build" "$b" "$@"
    run_case "$new_build" "$n" "$@"
    local verdict=same
    for f in status readings stdout stderr finalResult.xlsx; do
        cmp -s "$b/$f" "$n/$f" || { verdict="DIFFERENT ($f)"; }
    done
    if ! diff -r -q "$b/statistics" "$n/statistics" >/dev/null ||
        ! diff -r -q "$b/partitions" "$n/partitions" >/dev/null; then
        verdict="DIFFERENT (statistics or partition)"
    fi
    [ "$verdict" = same ] || failures=$((failures + 1))
    local cb cn
    cb=$(cpu_of "$b")
    cn=$(cpu_of "$n")
    printf '%-34s %9s readings  cpu %8s s -> %8s s  (x%s)  %s\n' "$name" "$(cat "$n/readings")" \
        "$cb" "$cn" "$(awk -v a="$cb" -v b="$cn" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')" \
        "$verdict"
    LAST_CPU_BASE=$cb
    LAST_CPU_NEW=$cn
}

echo "load-time clock: $step ns per reading (grids $grid_step), runTime $run_time, $repeat runs," \
    "parameters ${params[*]}"
echo "== benchmark instances (morsund from gpmetis's two-way partition)"
for g in add20 3elt 4elt delaunay_n15; do
    if [ ! -f "$instances/$g.graph" ]; then
        echo "$g: absent, skipped"
        continue
    fi
    cp "$instances/$g.graph" "$graphs/$g.graph"
    gpmetis "$graphs/$g.graph" 2 >/dev/null
    for program in kelvane morsund; do
        if [ "$program" = kelvane ]; then
            compare "kelvane_$g" kelvane "$g.graph" ds "$run_time" "$repeat" "${params[@]}"
        else
            compare "morsund_$g" morsund "$g.graph" "$g.graph.part.2" ds "$run_time" "$repeat" \
                "${params[@]}"
        fi
        cpu_base_total=$(awk -v a="$cpu_base_total" -v b="$LAST_CPU_BASE" 'BEGIN { print a + b }')
        cpu_new_total=$(awk -v a="$cpu_new_total" -v b="$LAST_CPU_NEW" 'BEGIN { print a + b }')
    done
done
awk -v a="$cpu_base_total" -v b="$cpu_new_total" 'BEGIN {
    printf "benchmark instances together: cpu %.2f s -> %.2f s (%.1f%% of the baseline)\n", a, b,
        (a > 0 ? 100 * b / a : 0) }'

echo "== generated grids (morsund from gpmetis's partition and from the column split)"
instance_step=$step
step=$grid_step
for g in $grids; do
    rows=${g%x*}
    cols=${g#*x}
    "$here/make_grid.sh" "$rows" "$cols" >"$graphs/grid$g.graph"
    "$here/make_grid.sh" "$rows" "$cols" --split >"$graphs/grid$g.split"
    gpmetis "$graphs/grid$g.graph" 2 >/dev/null
    compare "kelvane_grid$g" kelvane "grid$g.graph" ds "$run_time" 1 "${params[@]}"
    compare "morsund_grid${g}_metis" morsund "grid$g.graph" "grid$g.graph.part.2" ds "$run_time" 1 \
        "${params[@]}"
    compare "morsund_grid${g}_split" morsund "grid$g.graph" "grid$g.split" ds "$run_time" 1 \
        "${params[@]}"
done

echo "== morsund from the column split at n x L0 = 100: cpu after \"finish initializing\""
# alfa D T and P0 of PARAMS, L0 chosen per grid
for grid_case in "100x100 0.01" "100x10000 0.0001"; do
    g=${grid_case% *}
    l0=${grid_case#* }
    [ -f "$graphs/grid$g.graph" ] || continue
    for which in base new; do
        build=$base_build
        step=$((scaling_step * 10))
        if [ "$which" = new ]; then
            build=$new_build
            step=$scaling_step
        fi
        d="$work/runs/scaling_$g/$which"
        run_case "$build" "$d.full" morsund "grid$g.graph" "grid$g.split" ds "$run_time" 1 \
            "${params[0]}" "${params[1]}" "${params[2]}" "$l0" "${params[4]}"
        run_case "$build" "$d.start" morsund "grid$g.graph" "grid$g.split" ds 0 1 \
            "${params[0]}" "${params[1]}" "${params[2]}" "$l0" "${params[4]}"
        awk -v g="$g" -v w="$which" -v r="$(cat "$d.full/readings")" \
            -v r0="$(cat "$d.start/readings")" -v f="$(cpu_of "$d.full")" \
            -v s="$(cpu_of "$d.start")" 'BEGIN {
            printf "%-10s %-4s  %9d readings after the start, %7.2f s cpu: %.3f us per reading\n",
                g, w, r - r0, f - s, ((r - r0) > 0 ? 1e6 * (f - s) / (r - r0) : 0) }'
    done
done

step=$instance_step
echo "outputs compared in $work/runs; $failures case(s) differ"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Runs two builds of mollan on the same graphs under the load-time clock and compares, byte for
# byte, everything a run leaves: exit status, number of clock readings, standard output,
# standard error, the statistics file, finalResult.xlsx and the partition file.
#
# Usage: scripts/compare_mollan.sh BASE_BUILD NEW_BUILD [JOBS]
#   BASE_BUILD, NEW_BUILD  CMake build directories (bin at src/mollan/mollan); the load-time clock
#                          is taken from NEW_BUILD/tests/reference/libfake_clock.so
#   JOBS                   cases run in parallel (default 4)
# A baseline is a build of an earlier commit in its own worktree, for example:
#   git worktree add --detach ../base-mollan <commit>
#   cmake -S ../base-mollan -B ../base-mollan/build && cmake --build ../base-mollan/build -j4
# The public instances add20, 3elt and 4elt are used when ../shared/instances holds them. Prints
# one line per case and closes with "N passed, M failed"; exits non-zero when any case differs.
set -euo pipefail

base=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
jobs=${3:-4}
here=$(cd "$(dirname "$0")/.." && pwd)
clock="$new/tests/reference/libfake_clock.so"
shared="$here/../shared/instances"
for f in "$base/src/mollan/mollan" "$new/src/mollan/mollan" "$clock"; do
    [ -e "$f" ] || { echo "missing $f" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/graphs"

# Graph generators (METIS text on stdout). awk's rand() is seeded, so each graph is the same
# for both builds within one invocation of this script.
grid() { # rows cols
    awk -v rows="$1" -v cols="$2" 'BEGIN {
        print rows * cols, rows * (cols - 1) + cols * (rows - 1)
        for (r = 0; r < rows; r++) for (c = 0; c < cols; c++) {
            v = r * cols + c; line = ""
            if (r > 0) line = line " " (v - cols + 1)
            if (c > 0) line = line " " v
            if (c + 1 < cols) line = line " " (v + 2)
            if (r + 1 < rows) line = line " " (v + cols + 1)
            print substr(line, 2)
        }
    }'
}
power_law() { # n k seed: preferential attachment, a clique on the first k + 1 vertices
    awk -v n="$1" -v k="$2" -v seed="$3" 'BEGIN {
        srand(seed); ends = 0; m = 0
        for (a = 0; a <= k; a++) for (b = a + 1; b <= k; b++) {
            adj[a] = adj[a] " " (b + 1); adj[b] = adj[b] " " (a + 1); end[ends++] = a; end[ends++] = b; m++
        }
        for (v = k + 1; v < n; v++) {
            split("", chosen); got = 0
            while (got < k) {
                u = end[int(rand() * ends)]
                if (!(u in chosen)) { chosen[u] = 1; pick[got++] = u }
            }
            for (i = 0; i < k; i++) {
                u = pick[i]; adj[v] = adj[v] " " (u + 1); adj[u] = adj[u] " " (v + 1)
                end[ends++] = v; end[ends++] = u; m++
            }
        }
        print n, m
        for (v = 0; v < n; v++) print substr(adj[v], 2)
    }'
}
local_random() { # n window seed: a path plus random chords to the next window vertices, and
                 # isolated vertices (every 97th): uneven degrees, many classes
    awk -v n="$1" -v w="$2" -v seed="$3" 'BEGIN {
        srand(seed); m = 0
        for (v = 0; v < n; v++) {
            if (v % 97 == 96) continue
            for (d = 1; d <= w && v + d < n; d++) {
                u = v + d
                if (u % 97 == 96) continue
                if (d == 1 || rand() < 2.5 / w) {
                    adj[v] = adj[v] " " (u + 1); adj[u] = adj[u] " " (v + 1); m++
                }
            }
        }
        print n, m
        for (v = 0; v < n; v++) print substr(adj[v], 2)
    }'
}

grid 6 7 > "$work/graphs/grid6x7"
grid 100 100 > "$work/graphs/grid100x100"
grid 30 100 > "$work/graphs/grid30x100"
grid 1000 100 > "$work/graphs/grid1000x100"
"$here/scripts/make_graph.sh" 8 12 > "$work/graphs/ring8x12"
power_law 3000 2 11 > "$work/graphs/powerlaw3000"
power_law 100000 2 12 > "$work/graphs/powerlaw100000"
local_random 20000 40 13 > "$work/graphs/local20000"
local_random 100000 30 14 > "$work/graphs/local100000"
for g in add20 3elt 4elt; do
    if [ -f "$shared/$g.graph" ]; then
        cp "$shared/$g.graph" "$work/graphs/$g"
    else
        echo "skipped: $shared/$g.graph is absent"
    fi
done

# name graph runTime nbRepeat clock-step-ns start-second: with runTime 1 a run takes about
# 10^9 / step readings, so the step sets how far a run gets (population only, or generations).
cases=(
    "grid6x7_loop grid6x7 1 2 20000 1700100000"
    "grid6x7_runtime0 grid6x7 0 2 1000 1700100100"
    "ring_loop ring8x12 1 3 5000 1700100200"
    "powerlaw3000 powerlaw3000 1 2 2000 1700100300"
    "local20000 local20000 1 2 5000 1700100400"
    "grid100x100_population grid100x100 1 2 2000 1700100500"
    "grid30x100_loop grid30x100 2 1 1000 1700100600"
    "grid1000x100 grid1000x100 1 1 10000 1700100700"
    "powerlaw100000 powerlaw100000 1 1 10000 1700100800"
    "local100000 local100000 1 1 10000 1700100900"
    "add20_loop add20 1 2 1000 1700101000"
    "3elt 3elt 1 2 3000 1700101100"
    "4elt 4elt 1 1 5000 1700101200"
)

run_case() { # build-dir name graph runTime nbRepeat step start -> transcript on stdout
    local build=$1 name=$2 graph=$3 runtime=$4 repeat=$5 step=$6 start=$7
    local dir
    dir=$(mktemp -d "$work/run-XXXXXX")
    mkdir -p "$dir/instances/ds" "$dir/statistics/ds" "$dir/partitions/ds"
    cp "$work/graphs/$graph" "$dir/instances/ds/g.graph"
    local status=0
    (cd "$dir" && LD_PRELOAD="$clock" FAKE_CLOCK_START="$start" FAKE_CLOCK_STEP_NS="$step" \
        FAKE_CLOCK_COUNT_FILE="$dir/readings" "$build/src/mollan/mollan" g.graph ds "$runtime" \
        "$repeat" > "$dir/stdout" 2> "$dir/stderr" < /dev/null) || status=$?
    echo "== status $status"
    for f in readings stdout stderr statistics/ds/g.graph.statistic finalResult.xlsx \
        partitions/ds/g.graph.part; do
        echo "== $f"
        if [ -f "$dir/$f" ]; then cat "$dir/$f"; else echo "(absent)"; fi
    done
    rm -rf "$dir"
}

compare_one() { # one case line
    read -r name graph runtime repeat step start <<< "$1"
    [ -f "$work/graphs/$graph" ] || { echo "SKIP $name"; return 0; }
    run_case "$base" "$name" "$graph" "$runtime" "$repeat" "$step" "$start" > "$work/$name.base" &
    run_case "$new" "$name" "$graph" "$runtime" "$repeat" "$step" "$start" > "$work/$name.new"
    wait
    local readings
    readings=$(sed -n '/^== readings$/{n;p}' "$work/$name.new")
    if cmp -s "$work/$name.base" "$work/$name.new"; then
        echo "PASS $name ($readings clock readings)"
    else
        echo "FAIL $name"
        diff "$work/$name.base" "$work/$name.new" | head -20
    fi
}
export -f run_case compare_one
export work base new clock

printf '%s\n' "${cases[@]}" | xargs -P "$jobs" -I{} bash -c 'compare_one "$@"' _ {} |
    tee "$work/results"
passed=$(grep -c '^PASS' "$work/results" || true)
failed=$(grep -c '^FAIL' "$work/results" || true)
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

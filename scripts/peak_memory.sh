#!/usr/bin/env bash
# Peak memory per vertex of kelvane, morsund and mollan: each runs once on a generated ROWS x COLS
# grid (morsund from its column split) under /usr/bin/time -v, with a run time of 0 seconds, so
# that a run builds its start and reports (every per-vertex array is allocated by then).
# Usage: scripts/peak_memory.sh BUILD_DIR [ROWS [COLS]]   (default 1000 x 1000)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?build directory}" && pwd)"
rows=${2:-1000}
cols=${3:-1000}
n=$((rows * cols))
work="$(mktemp -d /tmp/peak-memory-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/instances/ds" "$work/metis/ds" "$work/statistics/ds"
"$here/make_grid.sh" "$rows" "$cols" >"$work/instances/ds/grid"
"$here/make_grid.sh" "$rows" "$cols" --split >"$work/metis/ds/grid.split"
graph_bytes=$(stat -c %s "$work/instances/ds/grid")
echo "grid $rows x $cols: $n vertices, file of $graph_bytes bytes"
cd "$work"
for program in kelvane morsund mollan; do
    case $program in
    kelvane) args=(grid ds 0 1 10 1000 1000 0.01 0.8) ;;
    morsund) args=(grid grid.split ds 0 1 10 1000 1000 0.01 0.8) ;;
    mollan) args=(grid ds 0 1) ;;
    esac
    /usr/bin/time -v -o "$work/$program.time" "$build/src/$program/$program" "${args[@]}" \
        >/dev/null 2>"$work/$program.err" || { echo "$program failed" >&2; cat "$work/$program.err" >&2; exit 1; }
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/$program.time")
    awk -v p="$program" -v kb="$kb" -v n="$n" 'BEGIN {
        printf "%-8s peak %8.1f MB  %6.1f bytes per vertex\n", p, kb / 1024, kb * 1024 / n }'
done

#!/usr/bin/env bash
# Builds the libFuzzer targets of the two readers with clang (build-fuzz/) and runs each for
# SECONDS seconds (default 60) from its seed corpus in fuzz/corpus/, the corpus growing in a
# scratch copy. Fails on the first finding and keeps its input in build-fuzz/findings/.
# Usage: scripts/run_fuzzers.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DWITH_FUZZERS=ON -DWITH_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(graph_reader_fuzz64 graph_reader_fuzz32 partition_reader_fuzz)
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$build/findings"
for target in "${targets[@]}"; do
    case $target in
        partition_*) seeds=$root/fuzz/corpus/partition ;;
        *) seeds=$root/fuzz/corpus/graph ;;
    esac
    mkdir -p "$scratch/$target"
    cp "$seeds"/* "$scratch/$target/"
    echo "== $target: $seconds s"
    # -close_fd_mask=3 silences the readers' console lines; libFuzzer and the sanitizers still
    # report on their own copy of stderr, kept in the log.
    log=$scratch/$target.log
    status=0
    "$build/fuzz/$target" "$scratch/$target" -max_total_time="$seconds" -timeout=10 \
        -close_fd_mask=3 -dict="$root/fuzz/graph.dict" -print_final_stats=1 \
        -artifact_prefix="$build/findings/$target-" >"$log" 2>&1 || status=$?
    grep -E '^(Done|stat::(number_of_executed_units|new_units_added|peak_rss_mb))' "$log" || true
    if [ "$status" -ne 0 ] || ls "$build/findings/$target-"* >/dev/null 2>&1; then
        tail -n 60 "$log" >&2
        echo "FINDING in $target (status $status): $(ls "$build/findings/$target-"* 2>/dev/null)" >&2
        exit 1
    fi
done
echo "== no findings"

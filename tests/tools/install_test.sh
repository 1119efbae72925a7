#!/usr/bin/env bash
# cmake --install puts the three programs, the two tools and suite in PREFIX/bin, and the
# installed suite finds the installed programs beside itself (no --bin).
# usage: install_test.sh BUILD_DIR SOURCE_DIR        (exit 77: skipped)
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log"
status=0
for name in kelvane morsund mollan graph2metis conductance-eval suite; do
    if [ ! -x "$work/prefix/bin/$name" ]; then
        echo "FAIL: $work/prefix/bin/$name is not installed"
        status=1
    fi
done
[ $status = 0 ] || exit 1
"$work/prefix/bin/graph2metis" --version
"$work/prefix/bin/suite" --help > "$work/help.txt"
grep -q "^suite: run a list of experiments" "$work/help.txt"
if ! command -v parallel >/dev/null; then
    echo "SKIP: GNU parallel is not installed (Debian package parallel)"
    exit 77
fi
mkdir "$work/suite"
"$source/scripts/make_graph.sh" 3 4 > "$work/suite/ring.graph"
printf 'mollan ring.graph runTime=0 nbRepeat=1\n' > "$work/suite/one.suite"
PATH=/usr/bin:/bin SUITE_BIN= "$work/prefix/bin/suite" run "$work/suite/one.suite"
grep -q "^$work/prefix/bin/mollan " "$work/suite/one.runs/000-mollan-ring.graph/run.sh" || {
    echo "FAIL: the installed suite did not run the installed mollan:"
    cat "$work/suite/one.runs/000-mollan-ring.graph/run.sh"
    exit 1
}

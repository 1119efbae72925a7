#!/usr/bin/env bash
# Builds the programs and runs each once on a generated ring of cliques, in the scratch working
# directory demo/ (instances/, statistics/, metis/, partitions/ and finalResult.xlsx inside).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build" -j4 --target kelvane morsund mollan
demo="$root/demo"
rm -rf "$demo"
mkdir -p "$demo/instances/rings" "$demo/statistics/rings" "$demo/partitions/rings" "$demo/metis/rings"
"$root/scripts/make_graph.sh" 8 12 > "$demo/instances/rings/ring8x12.graph"
cd "$demo"
echo "== kelvane: 2 runs of 1 s"
"$root/build/src/kelvane/kelvane" ring8x12.graph rings 1 2 10 1000 100 0.05 0.8
echo "== mollan: 2 runs of 1 s"
"$root/build/src/mollan/mollan" ring8x12.graph rings 1 2
if command -v gpmetis >/dev/null; then
    echo "== morsund: gpmetis bisection, then 2 runs of 1 s from it"
    gpmetis instances/rings/ring8x12.graph 2 >/dev/null
    mv instances/rings/ring8x12.graph.part.2 metis/rings/
    "$root/build/src/morsund/morsund" ring8x12.graph ring8x12.graph.part.2 rings 1 2 10 1000 100 0.05 0.8
else
    echo "== morsund skipped: gpmetis (Debian package metis) is not installed"
fi
echo "== ./finalResult.xlsx"
cat finalResult.xlsx

#!/usr/bin/env bash
# Writes a ring of K cliques of S vertices each (consecutive cliques joined by one edge) in the
# METIS graph format to standard output: a small instance with a clear best bipartition.
# Usage: scripts/make_graph.sh [K] [S]
set -euo pipefail
k=${1:-8}
s=${2:-12}
awk -v k="$k" -v s="$s" 'BEGIN {
    n = k * s; m = k * s * (s - 1) / 2 + k
    print n, m
    for (v = 0; v < n; v++) {
        c = int(v / s); line = ""
        for (u = c * s; u < (c + 1) * s; u++) if (u != v) line = line " " (u + 1)
        if (v % s == 0) line = line " " ((c + k - 1) % k * s + s - 1 + 1)
        if (v % s == s - 1) line = line " " ((c + 1) % k * s + 1)
        print substr(line, 2)
    }
}'

#!/usr/bin/env bash
# Writes a ROWS x COLS grid in the METIS graph format to standard output: vertex r * COLS + c
# (1-based in the file) is joined to its neighbours up, left, right and down, in that order.
# With --split, writes instead the column split of that grid as a two-way partition (one line per
# vertex: 0 for the left COLS / 2 columns, 1 for the others), the format gpmetis writes.
# Usage: scripts/make_grid.sh ROWS COLS [--split]
set -euo pipefail
rows=${1:?rows}
cols=${2:?cols}
mode=${3:-graph}
if [ "$mode" = "--split" ]; then
    awk -v rows="$rows" -v cols="$cols" 'BEGIN {
        half = int(cols / 2)
        for (r = 0; r < rows; r++) for (c = 0; c < cols; c++) print (c < half ? 0 : 1)
    }'
    exit 0
fi
awk -v rows="$rows" -v cols="$cols" 'BEGIN {
    print rows * cols, rows * (cols - 1) + cols * (rows - 1)
    for (r = 0; r < rows; r++) {
        for (c = 0; c < cols; c++) {
            v = r * cols + c + 1; line = ""
            if (r > 0) line = line " " (v - cols)
            if (c > 0) line = line " " (v - 1)
            if (c + 1 < cols) line = line " " (v + 1)
            if (r + 1 < rows) line = line " " (v + cols)
            print substr(line, 2)
        }
    }
}'

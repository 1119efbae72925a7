// Constants and the fixed-point objective shared by the three programs.
#pragma once

#include <cstdint>

#define MAX_INT 10000000000LL
#define EPSILON 0.000001
#define MIN(X, Y) ((X) <= (Y) ? (X) : (Y))
#define MAX(X, Y) ((X) >= (Y) ? (X) : (Y))
#define ABS(X) ((X) < 0 ? -(X) : (X))

// Conductance in fixed point: the division comes first, then the product, then truncation
// toward zero (41 / 50 gives 8199999999, not 8200000000). The smaller volume must be positive:
// every caller guards its candidates so that no objective is computed on a side of volume 0.
inline std::int64_t
objective_value(std::int64_t cut, std::int64_t volume_s, std::int64_t volume_vs) {
    return (std::int64_t)((double)cut / (double)MIN(volume_s, volume_vs) * (double)MAX_INT);
}

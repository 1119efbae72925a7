// The two steepest-descent move operators of mollan, the only code that moves vertices of the
// working state between two rebuilds (initial_sol).
#pragma once

#include <cstdint>

#include "common/bipartition.h"

// Precondition for both: the working state describes set (initial_sol(set, sol), then only moves
// of these operators) and sol is its objective. Each pass evaluates every candidate from the
// counters alone and applies the best one (ties drawn uniformly among the first
// TIE_CAPACITY in enumeration order with one random_draw() call) only when it strictly lowers
// sol; passes repeat until no candidate improves, or until diff_time(startTime) > runTime, which is
// read once after each applied move and never after a pass that applies nothing. On return the
// precondition holds again and sol has not increased.

// Moves single vertices. A vertex is a candidate only when its side keeps another vertex and a
// positive volume without it.
void move_operator_ADD(std::int32_t *set, std::int64_t &sol);

// Exchanges the two ends of a cut edge, each cut edge evaluated once per pass from its
// lower-numbered end; the side sizes never change.
void move_operator_SWAP(std::int32_t *set, std::int64_t &sol);

// The tie list of one SWAP pass: every cut edge, from its lower end in increasing order and
// then in that end's adjacency order, offered with its objective. Walks the boundary
// (prepare_boundary must have run since the last rebuild), at the cost of the boundary.
void scan_cut_edges(const std::int32_t *set, TieList<Exchange> &moving_list);

// The local searches of mollan. Both improve a private copy of the caller's membership array,
// hand the best array found back together with its objective, and record a new run best.
#pragma once

#include <cstdint>

// Precondition for both: initial_sol(member, member_sol) has just been called. On return member
// and member_sol hold the best found (both unchanged when nothing better was found), and the
// working state describes the search's last random restart, not member: rebuild it before moving
// member again. Writes globalBestSol, globalTime and globalsetFlag on a strict improvement.

// ADD descents from member, then from one random restart after another for as long as each
// descent ends below the best found; the restart drawn after the last descent is rebuilt but
// never searched. The clock is read after every restart.
void LS(std::int32_t *member, std::int64_t &member_sol);

// ADD-then-SWAP alternations until maxRLSDepth of them in a row bring no improvement, then one
// random restart, rebuilt but not searched. An alternation that applies no move ends the
// alternations at once (after its time test): it draws nothing and changes nothing, so every
// later one would repeat it, and the result and the draws are those of running them all out.
void RLS(std::int32_t *member, std::int64_t &member_sol);

// Draws restarts with restart_set until both sides of set have positive volume, then rebuilds
// the working state from it (initial_sol) and writes its objective into sol.
void random_restart(std::int32_t *set, std::int64_t &sol);

// If sol < globalBestSol: globalBestSol = sol, globalTime = diff_time(startTime) and set is
// copied into globalsetFlag. The one place where a run's best is recorded.
void record_run_best_of(const std::int32_t *set, std::int64_t sol);

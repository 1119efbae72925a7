// The population operators of mollan and the memetic loop that drives them.
#pragma once

// Fills all p members at the start of a run: each is drawn at random (probability ps of VS,
// 0.5 at first, halved after every draw), rebuilt and polished by LS, and redrawn while it is
// worse than the best member generated before it, at most 5 draws, and while the time lasts
// (the clock is read only when the first two tests hold). A draw with a side of volume 0 is not
// evaluated and leaves the member as it was; a member's first draw is repeated at the same ps,
// uncounted, until it is valid. Precondition: startTime is set and globalBestSol is MAX_INT.
void generate_pop();

// Copies into mom the better of two distinct random members (a tie goes to the first drawn) and
// into dad the better of two further distinct members, neither of which is mom's member.
void choose_parent();

// Exchanges a random prefix of 1 .. nbNodes-1 entries between mom and dad, in place. solMom and
// solDad are left as they are. Needs nbNodes >= 2.
void crossover();

// Each offspring (mom with solMom, then dad with solDad) replaces one of the worst members,
// drawn uniformly among the first TIE_CAPACITY tied, when its objective is below the worst
// and no member had the same objective before either replacement. Then copies the best member
// (the lowest number among ties; member 0 when every objective is MAX_INT) into setFlag and its
// objective into localBestSol.
void update_pop();

// One run of the memetic algorithm: generates the population, prints its two progress lines,
// then repeats generations (parents, crossover until both offspring have two sides of positive
// volume, RLS and LS on each, update_pop) while diff_time(startTime) < runTime. Leaves the run's
// best in globalBestSol, globalTime and globalsetFlag.
void Mollan();

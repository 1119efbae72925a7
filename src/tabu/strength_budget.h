// The memory check of the perturbation strength, made once per invocation before the state is
// allocated (from the allocate_memory of kelvane and morsund).
#pragma once

// Ends the process with status 255 and "Invalid L0: ..." on stderr when the ADD exploration's
// sample arrays for the strength nbNodes x L0 (two 32-bit entries per sampled vertex and one of
// the sort's scratch) do not fit in the memory budget left beside the graph and the state.
void check_strength_memory();

// Debugging validator of a run's result; on no program path. Reads globalsetFlag and
// globalBestSol and overwrites volumeS, volumeVS, sizeS, sizeVS and cG (see bipartition.h).
#pragma once

// Returns when globalBestSol is the objective of globalsetFlag. On a mismatch prints the report
// to standard output and ends the process with status 255; a membership with a side of volume 0 (or
// a run that has recorded no best) is reported as "Error volume in check_result()" with status 255.
void check_result();

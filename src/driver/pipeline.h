// The per-file pipeline and the whole program as the runtime calls it.
#pragma once

#include "driver/step.h"

namespace driver {

// The pipeline for argument index i (1 .. count-1): an option argument is re-scanned, a file argument
// taken through the steps in order until one of them ends the file or the run.
step convertfile(int i);
// Start-up, the command line, the loop over every argument and the summary; returns the exit code.
int drivermain(int argc, char** argv);

}  // namespace driver

// The per-file conversion loop and the whole program as the runtime calls it.
#pragma once

#include "driver/outnames.h"

namespace driver {

// The body of the loop for argument index i (1 .. count-1).
step convertfile(int i);
// dispname and dispnameW from the names of the given input paths as found on disk.
void setdispnames(const char* path, const char16_t* wpath);
// Reads the current input file into memory with the wide fall-back and the advice on unopenable names.
int loadvmd();
// Start-up, the command line, the loop over every argument and the summary; returns the exit code.
int drivermain(int argc, char** argv);

}  // namespace driver

// The steps that take a file argument in: its paths and output names, the sort-only copy, reading the
// motion, its model name, the macro script, the distribution into the bone channels and the key sorts.
#pragma once

#include "driver/step.h"
#include "motion/distribute.h"

namespace driver {

// The narrow and wide input paths of argument i (every file argument starts with it). A path too long
// for its buffer is said; when neither path can be held the loop ends with -1, and so it does, after a
// line, for a file that is no regular file (a folder, a pipe, a device).
step takeinput(int i);

step outputnames();
step sortcopy();
// Reads the current input file into memory with the wide fall-back and the advice on unopenable names;
// the reader's result.
[[nodiscard]] int loadvmd();
step loadmotion();
step showmodelname();
step runmacroini();
// The distribution's setup at the run's settings: conv from/to Frame and the learning mode.
motion::distributesetup distributesettings();
step distributekeys();
step sortkeys();

}  // namespace driver

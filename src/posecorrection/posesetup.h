// Pose-correction setup: from the source and target model poses (the setup's) to the model types, the
// two models' twist axes and the 44 bone corrections that the per-bone and chain correctors apply.
#pragma once

#include "config/modelpose.h"
#include "posecorrection/switches.h"

namespace posecorrection {

// What the setup finds that outlives it: a VRM pose with a waist point and no center point has its waist
// point serve as the center (source, target). The driver moves it so (waistascenter) in the poses it
// keeps, where the folds read the center.
struct setupresult {
    bool waistascenter[2] = {false, false};
};

// Recomputes the type flags, the VRM arm angles, the twist axes, the trunk entries and every own and
// parent of the correction table, for the setup's poses, switches and angles. Prints the four upper-arm
// direction lines; with a non-zero low byte of dump, the correction dump.
[[nodiscard]] setupresult posecnvsetup(int dump, const correctionsetup& su);

// Moves a pose's waist point to its center point (the center given, the waist not).
void waistascenter(config::modelpose& p);

}  // namespace posecorrection

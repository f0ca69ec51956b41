// Pose-correction setup: from the source and target model poses (config::poses) to the model types, the
// two models' twist axes and the 44 bone corrections that the per-bone and chain correctors apply.
#pragma once

#include "posecorrection/switches.h"

namespace posecorrection {

// Recomputes the type flags, the VRM arm angles, the twist axes, the trunk entries and every own and
// parent of the correction table, for the setup's switches and angles; a VRM pose record with a waist
// point and no center point has the waist moved to the center. Prints the four upper-arm direction
// lines; with a non-zero low byte of dump, the correction dump.
void posecnvsetup(int dump, const correctionsetup& su);

}  // namespace posecorrection

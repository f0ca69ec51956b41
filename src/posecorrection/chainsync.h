// Chain key synchronisation: every channel of a limb chain gets a key at every frame at which any channel
// of the chain has one, inserted so that the motion between the existing keys stays as it was.
#pragma once

#include "posecorrection/switches.h"

namespace posecorrection {

// The four limbs in the order left arm, left leg, right arm, right leg; the first non-zero result.
int vmdinsertvacantkeysAllSyetem(const correctionsetup& su);
// One limb: passes of its alignments until a pass inserts nothing (the keys' curves fitted at the setup's
// fitting level). The arms print their seven progress lines on the first pass (with the setup's counter,
// when it hands one); the legs print none. Always 0.
int vmdinsertvacantkeysLeftArm(const correctionsetup& su);
int vmdinsertvacantkeysRightArm(const correctionsetup& su);
int vmdinsertvacantkeysLeftLeg(const correctionsetup& su);
int vmdinsertvacantkeysRightLeg(const correctionsetup& su);

}  // namespace posecorrection

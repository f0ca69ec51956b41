// Chain key synchronisation: every channel of a limb chain gets a key at every frame at which any channel
// of the chain has one, inserted so that the motion between the existing keys stays as it was.
#pragma once

#include "posecorrection/switches.h"

namespace posecorrection {

// The four limbs in the order left arm, left leg, right arm, right leg.
void vmdinsertvacantkeysAllSyetem(const correctionsetup& su);
// One limb: passes of its alignments until a pass inserts nothing (the keys' curves fitted at the setup's
// fitting level). The arms print their seven progress lines on the first pass (with the setup's counter,
// when it hands one); the legs print none.
void vmdinsertvacantkeysLeftArm(const correctionsetup& su);
void vmdinsertvacantkeysRightArm(const correctionsetup& su);
void vmdinsertvacantkeysLeftLeg(const correctionsetup& su);
void vmdinsertvacantkeysRightLeg(const correctionsetup& su);

}  // namespace posecorrection

// Chain key synchronisation: every channel of a limb chain gets a key at every frame at which any channel
// of the chain has one, inserted so that the motion between the existing keys stays as it was.
#pragma once

namespace posecorrection {

// The four limbs in the order left arm, left leg, right arm, right leg; the first non-zero result.
int vmdinsertvacantkeysAllSyetem();
// One limb: passes of its alignments until a pass inserts nothing. The arms print their seven progress
// lines on the first pass; the legs print none. Always 0.
int vmdinsertvacantkeysLeftArm();
int vmdinsertvacantkeysRightArm();
int vmdinsertvacantkeysLeftLeg();
int vmdinsertvacantkeysRightLeg();

}  // namespace posecorrection

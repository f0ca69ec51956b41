// Chain correction of full-capture mode: the limb chains corrected key index by key index, each key
// receiving its bone's rest-pose correction and, where the bone's switch and both model poses allow, a
// cross-axis correction that is carried on into the bone's child at the same key index.
#pragma once

#include "posecorrection/switches.h"

namespace posecorrection {

// The left arm, right arm, left leg and right leg chains, with the setup's switches; every chain is
// corrected and the first non-zero result is returned.
[[nodiscard]] int posecnvAllSyetem(const correctionsetup& su);
// 0 when the chain was corrected key index by key index (also without keys). 1 when its channels do
// not hold keys at the same frames: the pair that differs is named and the chain is corrected bone by
// bone instead (no cross-axis correction), with a line saying so.
[[nodiscard]] int posecnvLeftArmChain(const correctionsetup& su);
[[nodiscard]] int posecnvRightArmChain(const correctionsetup& su);
[[nodiscard]] int posecnvLeftLegChain(const correctionsetup& su);
[[nodiscard]] int posecnvRightLegChain(const correctionsetup& su);

}  // namespace posecorrection

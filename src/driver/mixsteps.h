// The bone mixing steps: auxiliary bones folded into their neighbours so that a model without them shows
// the same motion. Before the pose correction: neck into head, upper body 3 into upper body 2, upper body 2
// into upper body, the forced thumb 0 key and the arm-twist premix. After it: the mother into the IK bones
// and the center, the leg-IK parents into the leg IK bones, (the trunk, trunksteps.h), shoulder P into
// shoulder and arm, thumb 0 into thumb 1. Each step runs when its option is on and its bones hold keys.
#pragma once

#include "driver/step.h"

namespace driver {

step neckintohead();
step upperbody3mix();
step upperbody2mix();
// -PC with -FPCTZ: a thumb 0 without motion gets one key, so that the pose correction turns it.
step forcethumb0();
// -PC: twist keys already on the arm-twist and hand-twist bones folded into the arm and elbow first.
step armtwistpremix();

step mothermix();
step legikparentmix();
step shoulderpmix();
// Thumb 0 into thumb 1, the thumb then held within twice the admittance of the thumb as it came to the
// fold (as the pose correction left it, taking an inactive thumb 0's turn exactly); a thumb that cannot
// be held goes out as it came, the fold refused.
step thumb0mix();

}  // namespace driver

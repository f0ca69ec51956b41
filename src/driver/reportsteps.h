// The reports and questions on what a file holds, before its plan is made: upper body 2 keyed under both
// spellings of its name, the bones that already carry motion, the show/IK keys with the IK switches the
// options turn off, the arm modes raised for moving twist bones, and the replacement model name.
#pragma once

#include "driver/step.h"

namespace driver {

// Upper body 2 keyed as "上半身2" and as "上半身２": one of the two sets is deleted, as the user answers
// (Cancel ends the run with result 16) or, without a box, as the keys say. Leaves the two key counts in drv.
step resolveub2();
// The keys-exist report (drv.file.twistkeybits), the show/IK keys and IK switches, the arm modes raised for
// moving twist bones and the replacement model name.
step reportkeys();

}  // namespace driver

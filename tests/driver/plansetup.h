// The plan of a file for tests of the steps after it: the test gives the arm modes and the twist bones
// that carry motion, and the mix plan step makes the rest, as it does for every file (the twist mixing,
// opt.Conv_mode, the per-part switches). Set the options the plan reads (the corrections, the mix options)
// before.
#pragma once

#include "driver/driverstate.h"
#include "driver/plansteps.h"
#include "foundation/vmdoptions.h"

#include <cstdint>

namespace drivertest {

// The arm parts' modes: 0 none, 1 the twist mixed back only, 2 separated by the part's ratio, 3 separated
// in full.
struct armmodes {
    std::uint8_t leftarm = 0, rightarm = 0, lefthand = 0, righthand = 0;
};

// twistkeys: the twist bones with motion of their own, 1 left arm twist, 2 right arm twist, 4 left hand
// twist, 8 right hand twist.
inline void setplan(const armmodes& m, std::uint8_t twistkeys = 0) {
    foundation::opt.LeftArm_mode = m.leftarm;
    foundation::opt.RightArm_mode = m.rightarm;
    foundation::opt.LeftHand_mode = m.lefthand;
    foundation::opt.RightHand_mode = m.righthand;
    driver::drv.file.twistkeybits = twistkeys;
    driver::planmix();
}

}  // namespace drivertest

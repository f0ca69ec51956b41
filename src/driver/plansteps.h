// The plan of a file: which auxiliary bones are mixed away, which IK switches change, which arm parts are
// mixed or separated (driverstate.h tells the bits), the automatic mix setup of -AS, the leg rescaling of
// -KA, and the bone names the channels without keys get.
#pragma once

#include "driver/step.h"

#include <cstdint>

namespace driver {

// The plan from the options and the keys the file has (drv.plan.mixbits, ikchangebits, twistmixbits, the
// per-part switches and opt.Conv_mode), with the announcements of the Japanese console.
void planmix();
// The folds of the mix bits whose options are on, whether their bones hold keys or not (a fold may still
// find keys that the pose correction gives a keyless bone).
std::uint32_t foldsasked();
// -AS: switches on the mixes of the auxiliary bones the motion keys and the target model lacks.
void autosetupmixes();
// planmix, autosetupmixes, then the mix bits again, so that the mixes -AS switched on are planned work.
step mixplan();
// -KA: the output's position scales from the two models' leg heights.
step legscalefactor();
// The corrections of the elbow branch for a side (0 left, 1 right) under the plan: the wrist-to-elbow
// correction (-WTE) of a separated forearm of mode 2 or more, the arm-to-elbow correction (-ATE) of a
// separated upper arm of mode 2 or more.
bool wristtoelbow(int side);
bool armtoelbow(int side);
// Whether the file names its bones in Japanese or in English: the channels without keys get names in that
// convention; a file that uses other names gets the list of the channels' names.
step checkbonenames();

}  // namespace driver

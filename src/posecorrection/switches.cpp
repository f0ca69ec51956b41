#include "posecorrection/switches.h"

#include "foundation/vmdoptions.h"

namespace posecorrection {

sideswitches switchesof(int side) {
    const foundation::vmdoptions& o = foundation::opt;
    if (side == 0)
        return {o.PoseCorrectionLeftShoulder, o.PoseCorrectionLeftUpperArm, o.PoseCorrectionLeftLowerArm,
                o.PoseCorrectionLeftWrist, o.PoseCorrectionLeftThumbZero, o.PoseCorrectionFingerLeftThumb,
                {o.PoseCorrectionFingerLeftIndex, o.PoseCorrectionFingerLeftMiddle, o.PoseCorrectionFingerLeftRing,
                 o.PoseCorrectionFingerLeftLittle},
                o.PoseCorrectionLeftUpperLeg, o.PoseCorrectionLeftLowerLeg, o.PoseCorrectionLeftFoot,
                {o.ForceLeftThumbZeroAddRotX, o.ForceLeftThumbZeroAddRotY, o.ForceLeftThumbZeroAddRotZ}};
    return {o.PoseCorrectionRightShoulder, o.PoseCorrectionRightUpperArm, o.PoseCorrectionRightLowerArm,
            o.PoseCorrectionRightWrist, o.PoseCorrectionRightThumbZero, o.PoseCorrectionFingerRightThumb,
            {o.PoseCorrectionFingerRightIndex, o.PoseCorrectionFingerRightMiddle, o.PoseCorrectionFingerRightRing,
             o.PoseCorrectionFingerRightLittle},
            o.PoseCorrectionRightUpperLeg, o.PoseCorrectionRightLowerLeg, o.PoseCorrectionRightFoot,
            {o.ForceRightThumbZeroAddRotX, o.ForceRightThumbZeroAddRotY, o.ForceRightThumbZeroAddRotZ}};
}

bool thumbzeroactive(int side) {
    const sideswitches sw = switchesof(side);
    return sw.thumbzero != 0 || sw.addrotset();
}

}  // namespace posecorrection

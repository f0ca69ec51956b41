#include "posecorrection/posestate.h"

#include "motion/motionstate.h"

namespace posecorrection {

PoseState pose;

int bonechannel(int b) {
    using namespace motion;
    static const int kChannels[kBoneCount] = {
        LeftShoulder, LeftArm, LeftElbow, LeftWrist, RightShoulder, RightArm, RightElbow, RightWrist,
        LeftThumb0, LeftThumb1, LeftThumb2, LeftIndex1, LeftIndex2, LeftIndex3,
        LeftMiddle1, LeftMiddle2, LeftMiddle3, LeftRing1, LeftRing2, LeftRing3,
        LeftLittle1, LeftLittle2, LeftLittle3,
        RightThumb0, RightThumb1, RightThumb2, RightIndex1, RightIndex2, RightIndex3,
        RightMiddle1, RightMiddle2, RightMiddle3, RightRing1, RightRing2, RightRing3,
        RightLittle1, RightLittle2, RightLittle3,
        LeftUpperLeg, LeftLowerLeg, LeftFoot, RightUpperLeg, RightLowerLeg, RightFoot,
    };
    return kChannels[b];
}

}  // namespace posecorrection

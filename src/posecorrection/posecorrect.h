// The per-bone correctors and the pose-correction step of the conversion pipeline.
#pragma once

#include "posecorrection/posestate.h"

namespace posecorrection {

// Rewrites every key rotation R of bone b's channel as parent * R * conj(own) (R first, and each product,
// brought to w >= 0), parent as keyparent() gives it. Frames, positions, curves, counts and flags stay.
// Always 0.
int posecnvbone(int b);

// The 44 correctors, one per bone of the correction table.
inline int posecnvLeftShoulder() { return posecnvbone(bLeftShoulder); }
inline int posecnvLeftArm() { return posecnvbone(bLeftArm); }
inline int posecnvLeftElbow() { return posecnvbone(bLeftElbow); }
inline int posecnvLeftWrist() { return posecnvbone(bLeftWrist); }
inline int posecnvRightShoulder() { return posecnvbone(bRightShoulder); }
inline int posecnvRightArm() { return posecnvbone(bRightArm); }
inline int posecnvRightElbow() { return posecnvbone(bRightElbow); }
inline int posecnvRightWrist() { return posecnvbone(bRightWrist); }
inline int posecnvLeftThumb0() { return posecnvbone(bLeftThumb0); }
inline int posecnvLeftThumb1() { return posecnvbone(bLeftThumb1); }
inline int posecnvLeftThumb2() { return posecnvbone(bLeftThumb2); }
inline int posecnvLeftIndex1() { return posecnvbone(bLeftIndex1); }
inline int posecnvLeftIndex2() { return posecnvbone(bLeftIndex2); }
inline int posecnvLeftIndex3() { return posecnvbone(bLeftIndex3); }
inline int posecnvLeftMiddle1() { return posecnvbone(bLeftMiddle1); }
inline int posecnvLeftMiddle2() { return posecnvbone(bLeftMiddle2); }
inline int posecnvLeftMiddle3() { return posecnvbone(bLeftMiddle3); }
inline int posecnvLeftRing1() { return posecnvbone(bLeftRing1); }
inline int posecnvLeftRing2() { return posecnvbone(bLeftRing2); }
inline int posecnvLeftRing3() { return posecnvbone(bLeftRing3); }
inline int posecnvLeftLittle1() { return posecnvbone(bLeftLittle1); }
inline int posecnvLeftLittle2() { return posecnvbone(bLeftLittle2); }
inline int posecnvLeftLittle3() { return posecnvbone(bLeftLittle3); }
inline int posecnvRightThumb0() { return posecnvbone(bRightThumb0); }
inline int posecnvRightThumb1() { return posecnvbone(bRightThumb1); }
inline int posecnvRightThumb2() { return posecnvbone(bRightThumb2); }
inline int posecnvRightIndex1() { return posecnvbone(bRightIndex1); }
inline int posecnvRightIndex2() { return posecnvbone(bRightIndex2); }
inline int posecnvRightIndex3() { return posecnvbone(bRightIndex3); }
inline int posecnvRightMiddle1() { return posecnvbone(bRightMiddle1); }
inline int posecnvRightMiddle2() { return posecnvbone(bRightMiddle2); }
inline int posecnvRightMiddle3() { return posecnvbone(bRightMiddle3); }
inline int posecnvRightRing1() { return posecnvbone(bRightRing1); }
inline int posecnvRightRing2() { return posecnvbone(bRightRing2); }
inline int posecnvRightRing3() { return posecnvbone(bRightRing3); }
inline int posecnvRightLittle1() { return posecnvbone(bRightLittle1); }
inline int posecnvRightLittle2() { return posecnvbone(bRightLittle2); }
inline int posecnvRightLittle3() { return posecnvbone(bRightLittle3); }
inline int posecnvLeftUpperLeg() { return posecnvbone(bLeftUpperLeg); }
inline int posecnvLeftLowerLeg() { return posecnvbone(bLeftLowerLeg); }
inline int posecnvLeftFoot() { return posecnvbone(bLeftFoot); }
inline int posecnvRightUpperLeg() { return posecnvbone(bRightUpperLeg); }
inline int posecnvRightLowerLeg() { return posecnvbone(bRightLowerLeg); }
inline int posecnvRightFoot() { return posecnvbone(bRightFoot); }

// The pose-correction step of a file. With pose correction on: an active thumb 0 without keys gets a rest
// key to carry its correction, and so does a bone without keys below which bones hold keys of the motion
// (the keys below take its correction as their parent's); in full-capture mode (professional edition) the
// chain key synchronisation and the chain correction, whose failures are only printed; otherwise the
// per-bone correctors the switches select, each row followed by its line ("Corrected ..." or why a bone
// it asks for was left uncorrected). Then a corrected arm follows its shoulder P. 0; 3 when a bone the
// switches ask for could not be corrected for want of usable pose data, or an arm could not follow its
// shoulder P (said, and the arm not claimed).
int correctposes();

}  // namespace posecorrection

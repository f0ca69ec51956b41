// The per-bone correctors and the pose-correction step of the conversion pipeline.
#pragma once

#include "motion/vmdtypes.h"
#include "posecorrection/posestate.h"
#include "posecorrection/switches.h"

namespace posecorrection {

// Rewrites every key rotation R of bone b's channel as parent * R * conj(own) (R first, and each product,
// brought to w >= 0). Frames, positions, curves, counts and flags stay.
void posecnvbone(int b);

// A bone whose twist bone a step folded into it before the correction (the arm or the elbow), as the
// correction turns the two composed: bone and twist hold their keys as they came to the fold, and leave
// so that bone x twist plays parent x (bone x twist) x conj(own), what the correction made of the
// channel had the fold been exact: the bone's keys as its corrector turned the channel's, the twist
// bone's keys by the bone's own correction taken both ways (own x T x conj(own)). An arm is left as
// corrected before it follows its shoulder P. Left as they came where the step did not turn the bone.
// False where it turned the bone otherwise (the chain correction of full capture): the tracks cannot
// stand for the corrected arm then.
[[nodiscard]] bool correctfolded(int b, motion::vmdbonetrack& bone, motion::vmdbonetrack& twist);

// The pose-correction step of a file, as the setup asks. With pose correction on: an active thumb 0 without keys gets a rest
// key to carry its correction, and so does a bone without keys below which bones hold keys of the motion
// (the keys below take its correction as their parent's), or below a keyed bone of its own stretch of the
// chain (it would follow its parent's correction instead of its own); in full-capture mode (professional
// edition) the chain key synchronisation and the chain correction, whose failures are only printed;
// otherwise the per-bone correctors the switches select, each row followed by its line ("Corrected ..."
// or why a bone it asks for was left uncorrected). Below an inactive thumb 0, thumb 1 of a corrected
// thumb follows thumb 0's turns (in either mode); where the thumb still strays beyond twice the
// admittance, a line in place of its claim says how far and names the switch that corrects thumb 0 too.
// Then a corrected arm follows its shoulder P. 0; 3 when a bone the switches ask for could not be
// corrected for want of usable pose data, an arm could not follow its shoulder P or a thumb its thumb 0
// (said, the bone not claimed, and the row's reason kept in pose.rowwhy). Each arm as it stood before it
// followed its shoulder P goes into su.keptarms when the setup gives one.
[[nodiscard]] int correctposes(const correctionsetup& su);

// A bone or finger as the step's lines name it: English, and Japanese (UTF-8, printed as Shift-JIS).
struct posename {
    const char* en;
    const char8_t* jp;
};
// The bone or finger of a row of the step (the layout of pose.rowwhy).
const posename& posrowname(int row);

}  // namespace posecorrection

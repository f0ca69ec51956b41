// The twist separation of every converted file: key insertion where the twist would not interpolate
// cleanly, the upper arms' and forearms' twist split into the twist bones about the learned axes, with the
// wrist-to-elbow and arm-to-elbow corrections the elbow branch, and the 360-degree retry from the arm
// backups; the bound every converted arm is then held to, measured against the arm as kept right after
// the pose correction; then the uniform key names and the separation reports.
#pragma once

#include "driver/step.h"

namespace driver {

// Each side's arm as it must play once converted, as read or as the pose correction turns it: the shoulder
// P, the shoulder and the five arm channels, kept as armreference (silent). Where the twist premix folded
// a twist bone into the upper arm or the elbow, the two as they came to it, turned by the correction, in
// place of the folded bone: the fold's refit is a conversion held to the bound like the others.
step keeparmreference();
// The separation with its retry.
step separatetwist();
// Every converted arm held to armreference within twice the error admittance at every frame; an arm that
// a step could not convert as asked is written in the best form that holds it, said in a line, and ends
// the run with result 3.
step holdarmbounds();
// Upper body 2 renamed (-RNUB2), every key of the arm, leg and IK channels named as its channel, the
// detected maxima and the per-arm key counts.
step renamekeys();

}  // namespace driver

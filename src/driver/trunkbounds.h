// The trunk and the feet held once the folds are done (editing/trunkbound.h): the chain ends of the trunk
// (the lower body, upper body 3, the head, both upper legs) within twice the admittance of the trunk as
// it came to the folds, and the feet (the leg IK bones) and the arm IK bones, which ride on the mother,
// within it and within the position admittance as well, by keys on the bone that took the folded bones'
// motion.
#pragma once

#include "driver/step.h"

namespace driver {

// Before the first fold: the trunk's and the feet's channels as they came.
step keeptrunk();
// After the pose correction: the upper legs as it made them.
step keeplegs();
// After the folds: each chain held, one line per bone that got keys. A chain that cannot be held (a bone
// would pass 32767 keys, too many frames to measure) gives the trunk and the feet back as they came to
// the folds: the folds that moved them are refused, in one line.
step holdtrunkbounds();

}  // namespace driver

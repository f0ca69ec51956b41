#include "posecorrection/posestate.h"

namespace posecorrection {

PoseState pose;

}  // namespace posecorrection

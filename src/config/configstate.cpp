#include "config/configstate.h"

#include "config/modelpose.h"
#include "config/twistaxes.h"

namespace config {

void resetconfigstate() {
    twist.reset();
    poses.reset();
}

}  // namespace config

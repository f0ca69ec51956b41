#include "driver/driverstate.h"

namespace driver {

DriverState drv;

}  // namespace driver

// The configuration's run-wide state: the twist-axis slots with the learned model name, and the two model
// poses. The option settings themselves are foundation::opt.
#pragma once

namespace config {

// A fresh program: identity twist axes with clear flags, no model name, empty model poses.
void resetconfigstate();

}  // namespace config

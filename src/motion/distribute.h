// Distribution of the in-memory bone keys (AllVmdBones) into the 67 bone channels.
#pragma once

#include <cstdint>

namespace motion {

// Hands every key of AllVmdBones, in file order, to every channel whose fixed name or alias it carries.
// Returns 0, or -1 when the in-memory copy is unusable. The channels must have been reset for the file.
std::int32_t vmdreadfromMEM();

}  // namespace motion

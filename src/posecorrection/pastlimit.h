// The keys of corrected bones past a channel's limit. A full channel cannot hold every key of its bone:
// the distribution notes the keys it could not hold (motion::mot.unheldbones) and the writer puts them
// out from the in-memory copy of the file's keys. The correction turns those keys there too, each as its
// channel's keys were turned, so that no written key of a corrected bone plays its source pose.
#pragma once

#include "mathematics/types.h"
#include "posecorrection/switches.h"

#include <cstdint>
#include <vector>

namespace posecorrection {

// What the chain correction of full capture needs of the keys past the limit, taken before the step: per
// chain that holds such keys, their frames and every bone of the chain as it played there.
struct pastlimitchain {
    int chain = 0;                        // 0 left arm, 1 right arm, 2 left leg, 3 right leg
    std::vector<std::int32_t> frames;     // ascending, distinct
    std::vector<mathematics::quat> rots;  // chain bone i at frames[j]: rots[i * frames.size() + j]
};
struct pastlimitkeys {
    std::vector<pastlimitchain> chains;
};

// Before the pose-correction step: in full capture, the chains' rotations at the frames of their keys
// past the limit (nothing otherwise).
[[nodiscard]] pastlimitkeys keeppastlimit(const correctionsetup& su);

// After the step: every key past the limit of a bone the step turned takes the bone's correction as its
// channel's keys took it (its corrector, or its chain's correction at its frame, and the turn of the bone
// above where the channel followed it: an arm's shoulder P, an inactive thumb 0 above thumb 1), and a line
// per bone says so.
void correctpastlimit(const pastlimitkeys& kept, const correctionsetup& su);

}  // namespace posecorrection

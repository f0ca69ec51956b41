// Run-wide state of the pose correction: the correction rotations derived from the source and target
// model poses and what the per-bone and chain correctors keep between calls. reset() gives a fresh start.
#pragma once

namespace posecorrection {

struct PoseState {
    void reset() { *this = PoseState{}; }
};

extern PoseState pose;

}  // namespace posecorrection

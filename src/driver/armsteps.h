// The arm conversion before the twist separation: the backups of the arm channels that the 360-degree
// retry starts again from, and the arm remix, which gathers all twist of each arm part back into the arm
// bone that carries it (the twist bones' own, and with the wrist-to-elbow correction the wrists'), so that
// the separation splits each arm bone's whole twist afresh.
#pragma once

#include "driver/step.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace driver {

// The ten arm channels in the order of the backups: left arm, arm twist, elbow, hand twist and wrist, then
// the right ones.
extern const int kArmChannels[10];

// A channel's name as the keys the conversion writes into it carry it: at most 15 bytes, never ending in
// the lead byte of a cut character, NUL-padded to 16.
struct cutname {
    char text[16] = {};
    explicit cutname(const motion::vmdbonetrack& t);
};

// Each arm part whose bit (1 left upper arm, 4 left forearm, 2 right upper arm, 8 right forearm, in that
// order) is set: a progress line, and its twist bone mixed into its arm bone (upper arm or elbow).
void mixtwistback(std::uint8_t bits);

// Each side's arm as it must play once converted, as read or as the pose correction made it: the shoulder
// P, the shoulder and the five arm channels (silent). The bound of every converted arm is measured
// against it.
step keeparmreference();
// The ten arm channels and the twist bits into the backups (silent).
step backuparmtracks();
// The remix: the wrists' twist into the hand twist (-WTE), then every twist bone that carries motion of a
// part to be mixed into its arm bone.
step remixarms();

}  // namespace driver

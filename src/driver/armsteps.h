// The arm conversion before the twist separation: what the arm steps know of each side, the backups of
// the arm channels that the 360-degree retry starts again from, and the arm remix, which gathers all
// twist of each arm part back into the arm bone that carries it (the twist bones' own, and with the
// wrist-to-elbow correction the wrists'), so that the separation splits each arm bone's whole twist
// afresh.
#pragma once

#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/step.h"
#include "editing/armbound.h"
#include "foundation/vmdoptions.h"
#include "mathematics/types.h"
#include "motion/vmdtypes.h"

#include <array>
#include <cstdint>

namespace driver {

// One arm part: the bone whose twist is separated into its twist bone, about the part's axis.
struct armpart {
    int bone, twist;
    std::uint8_t bit;    // the part's bit in Conv_mode, twistkeybits and twistmixbits
    std::uint32_t fold;  // the twist bone's fold into the bone, in the layout of planstate::refusedbits
    std::uint8_t planstate::*sep;
    std::uint8_t foundation::vmdoptions::*mode;
    float foundation::vmdoptions::*ratio;
    mathematics::quat config::TwistAxes::*axis;
    const char8_t* added;  // the key insertion's line, Japanese in every language mode
};

// One side of the arm (0 left, 1 right) as the arm steps and the twist steps take it.
struct armside {
    bool left;
    armpart upper, fore;      // the upper arm into the arm twist, the elbow into the hand twist
    int wrist;                // whose twist the wrist-to-elbow correction hands to the hand twist
    int shoulderp, shoulder;  // the arm's parents
    float foundation::vmdoptions::*wristratio;
    const char8_t* wristemptied;  // the name of the emptied wrist remix track's one key
    std::uint32_t wristfold;      // the wrist's twist into the hand twist, among the folds
    std::uint8_t foundation::vmdoptions::*unlimit;
    std::uint8_t foundation::vmdoptions::*remixarm;
    std::uint8_t foundation::vmdoptions::*remixhand;
    motion::rawarray<mathematics::quat> scratchstate::*table;
    std::int32_t scratchstate::*lastframe;
    const char* elbowaddeden;  // the elbow branch's insertion line where Japanese is not printed
};
extern const armside kArmSides[2];

// The side's five arm channels in the order of editing::armbone: the upper arm, the arm twist, the
// elbow, the hand twist and the wrist (the order of the backups and of the kept reference).
std::array<int, editing::kArmBones> armchannels(const armside& s);
// The side's two part bits (upper arm and forearm).
std::uint8_t sidebits(const armside& s);

// A channel's name as the keys the conversion writes into it carry it: at most 15 bytes, never ending in
// the lead byte of a cut character, NUL-padded to 16.
struct cutname {
    char text[16] = {};
    explicit cutname(const motion::vmdbonetrack& t);
};

// Each arm part whose bit (1 left upper arm, 4 left forearm, 2 right upper arm, 8 right forearm, in that
// order) is set: a progress line, and its twist bone mixed into its arm bone (upper arm or elbow).
void mixtwistback(std::uint8_t bits);

// The arm channels of both sides and the twist bits into the backups (silent).
step backuparmtracks();
// The remix: the wrists' twist into the hand twist (-WTE), then every twist bone that carries motion of a
// part to be mixed into its arm bone.
step remixarms();

}  // namespace driver

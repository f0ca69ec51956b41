#include "driver/armsteps.h"

#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/mixtracks.h"
#include "driver/reports.h"
#include "editing/twistsep.h"
#include "foundation/encoding.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/trackops.h"
#include "motion/trackref.h"
#include "platform/console.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace driver {

using foundation::opt;
using motion::channel;
using motion::vmdbonetrack;

const int kArmChannels[10] = {
    motion::LeftArm,  motion::LeftArmTwist,  motion::LeftElbow,  motion::LeftHandTwist,  motion::LeftWrist,
    motion::RightArm, motion::RightArmTwist, motion::RightElbow, motion::RightHandTwist, motion::RightWrist};

cutname::cutname(const vmdbonetrack& t) {
    std::memcpy(text, t.name, strnlen(t.name, 15));
    foundation::sjiscutlastlead(text);
}

namespace {

// One side of the wrist remix.
struct wristside {
    int wrist, handtwist;
    int wristbackup;  // the wrist's place in the backups (the hand twist's is the one before)
    std::uint8_t bit;
    std::uint8_t planstate::*sep;
    std::uint8_t foundation::vmdoptions::*mode;
    float foundation::vmdoptions::*ratio;
    const mathematics::quat config::TwistAxes::*axis;
    const char8_t* emptied;  // the name of the emptied remix track's one key
    std::uint32_t fold;      // the wrist's twist among the folds
};

const wristside kWristSides[2] = {
    {motion::LeftWrist, motion::LeftHandTwist, 4, 4, &planstate::sepLeftHand, &foundation::vmdoptions::LeftHand_mode,
     &foundation::vmdoptions::kLW, &config::TwistAxes::LHT, u8"左腕混", 0x8000},
    {motion::RightWrist, motion::RightHandTwist, 9, 8, &planstate::sepRightHand,
     &foundation::vmdoptions::RightHand_mode, &foundation::vmdoptions::kRW, &config::TwistAxes::RHT, u8"右腕混", 0x10000},
};

}  // namespace

void mixtwistback(std::uint8_t bits) {
    static const struct {
        std::uint8_t bit;
        int arm, twist;
        std::uint8_t planstate::*sep;
        std::uint32_t fold;
    } parts[] = {{1, motion::LeftArm, motion::LeftArmTwist, &planstate::sepLeftArm, 0x800},
                 {4, motion::LeftElbow, motion::LeftHandTwist, &planstate::sepLeftHand, 0x2000},
                 {2, motion::RightArm, motion::RightArmTwist, &planstate::sepRightArm, 0x1000},
                 {8, motion::RightElbow, motion::RightHandTwist, &planstate::sepRightHand, 0x4000}};
    for (const auto& p : parts) {
        if ((bits & p.bit) == 0) continue;
        foundation::progressline();
        // A refused mix leaves both tracks as they came and the twist in the twist bone: separating the
        // arm bone would rebuild that track from the arm bone alone and lose it, so the part stays as it is.
        const trackref arm = chtrack(p.arm);
        if (const int r = mixarm(arm, arm, chtrack(p.twist)); r < 0) {
            drv.plan.*p.sep = 0;
            foldrefused(p.fold, r);
        }
    }
}

const int kArmReferenceChannels[14] = {
    motion::LeftShoulderP,  motion::LeftShoulder,  motion::LeftArm,  motion::LeftArmTwist,  motion::LeftElbow,
    motion::LeftHandTwist,  motion::LeftWrist,     motion::RightShoulderP, motion::RightShoulder, motion::RightArm,
    motion::RightArmTwist, motion::RightElbow, motion::RightHandTwist, motion::RightWrist};

step keeparmreference() {
    for (int i = 0; i < 14; ++i) {
        const vmdbonetrack& t = channel(kArmReferenceChannels[i]);
        std::vector<motion::vmdbonekey>& keep = drv.scratch.armreference[i];
        keep.assign(t.block.get(), t.block.get() + (t.block ? std::max(t.maxblock, 0) : 0));
    }
    return step::next;
}

step backuparmtracks() {
    for (int i = 0; i < 10; ++i) {
        const trackref arm = chtrack(kArmChannels[i]);
        copytrack(motion::sizedref(drv.scratch.armbackups[i], *arm.count), arm);
    }
    drv.scratch.backuptwistkeybits = drv.file.twistkeybits;
    drv.scratch.backuptwistmixbits = drv.plan.twistmixbits;
    return step::next;
}

step remixarms() {
    if ((drv.plan.twistmixbits & 15) != 0) {
        platform::conputs(" \n");
        platform::conputs(jp() ? SJ("統合処理を行っています ... \n") : "Mixing motion ... \n");
    }

    // The wrists' twist out into the remix tracks. A wrist without keys has no twist to give.
    bool wristremix[2] = {};
    for (int s = 0; s < 2; ++s) {
        const wristside& w = kWristSides[s];
        wristremix[s] = drv.plan.*w.sep != 0 && opt.*w.mode >= 2 && opt.WristToElbow_autocorrect != 0 && holdskeys(w.wrist);
        if (!wristremix[s]) continue;
        const trackref wrist = chtrack(w.wrist);
        const trackref remix = refof(drv.scratch.remixtracks[s]);
        *remix.count = 0;  // a separation folds a twist track's old first key into its new one
        foundation::progressline();
        const cutname name(channel(w.wrist));
        editing::tunesetup su = tunesettings();
        su.axis = config::twist.*w.axis;
        su.name = name.text;
        su.ratio = opt.*w.ratio;
        editing::vmdaxistune(editing::axistune::vmdaxistuneFWD, wrist, remix, su);
    }

    // Into the hand twist: composed with the hand twist where that carries motion (both sides first), else
    // copied into it, which makes it a twist bone with motion to be mixed.
    const std::uint8_t keyed = drv.file.twistkeybits;
    for (int s = 0; s < 2; ++s) {
        const wristside& w = kWristSides[s];
        if (!wristremix[s] || (keyed & w.bit) == 0) continue;
        foundation::progressline();
        const trackref handtwist = chtrack(w.handtwist);
        if (const int r = mixarm(handtwist, handtwist, refof(drv.scratch.remixtracks[s])); r < 0) {
            // The wrist's twist would stay behind in the remix track: the side's wrist and hand twist go
            // back to what they were.
            copytrack(chtrack(w.wrist), motion::sizedref(drv.scratch.armbackups[w.wristbackup]));
            copytrack(handtwist, motion::sizedref(drv.scratch.armbackups[w.wristbackup - 1]));
            foldrefused(w.fold, r);
            continue;
        }
        drv.file.wristhanded[s] = 0xFF;
    }
    for (int s = 0; s < 2; ++s) {
        const wristside& w = kWristSides[s];
        if (!wristremix[s] || (keyed & w.bit) != 0) continue;
        foundation::progressline();
        const trackref handtwist = chtrack(w.handtwist);
        const trackref remix = refof(drv.scratch.remixtracks[s]);
        motion::vmdcopyrenamed(handtwist.keys, handtwist.count, handtwist.flags, remix.keys, *remix.count, remix.flags,
                               cutname(channel(w.handtwist)).text);
        drv.file.twistkeybits |= w.bit;
        drv.plan.twistmixbits |= w.bit;
        emptytrack(remix, foundation::sjlit(w.emptied));
        drv.file.wristhanded[s] = 0xFF;
    }

    // Every twist bone that carries motion of a part to be mixed, into its arm bone.
    mixtwistback(drv.plan.twistmixbits & drv.file.twistkeybits);
    return step::next;
}

}  // namespace driver

#include "driver/armsteps.h"

#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/mixtracks.h"
#include "driver/plansteps.h"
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

#include <array>
#include <cstring>

namespace driver {

using foundation::opt;
using motion::channel;
using motion::copytrack;
using motion::emptytrack;
using motion::trackref;
using motion::vmdbonetrack;

using O = foundation::vmdoptions;
using P = planstate;
using S = scratchstate;
using A = config::TwistAxes;

const armside kArmSides[2] = {
    {.left = true,
     .upper = {motion::LeftArm, motion::LeftArmTwist, 1, 0x800, &P::sepLeftArm, &O::LeftArm_mode, &O::kLA, &A::LAT,
               u8"  左腕　 追加 %d frames.\n"},
     .fore = {motion::LeftElbow, motion::LeftHandTwist, 4, 0x2000, &P::sepLeftHand, &O::LeftHand_mode, &O::kLH, &A::LHT,
              u8"  左ひじ 追加 %d frames.\n"},
     .wrist = motion::LeftWrist,
     .shoulderp = motion::LeftShoulderP,
     .shoulder = motion::LeftShoulder,
     .wristratio = &O::kLW,
     .wristemptied = u8"左腕混",
     .wristfold = 0x8000,
     .unlimit = &O::UnlimitLeftArm,
     .remixarm = &O::RemixLeftArm,
     .remixhand = &O::RemixLeftHand,
     .table = &S::leftarmqattab,
     .lastframe = &S::leftarmlastframe,
     .elbowaddeden = "  Left-Elbow  added %d frames.\n"},
    {.left = false,
     .upper = {motion::RightArm, motion::RightArmTwist, 2, 0x1000, &P::sepRightArm, &O::RightArm_mode, &O::kRA, &A::RAT,
               u8"  右腕　 追加 %d frames.\n"},
     .fore = {motion::RightElbow, motion::RightHandTwist, 8, 0x4000, &P::sepRightHand, &O::RightHand_mode, &O::kRH,
              &A::RHT, u8"  右ひじ 追加 %d frames.\n"},
     .wrist = motion::RightWrist,
     .shoulderp = motion::RightShoulderP,
     .shoulder = motion::RightShoulder,
     .wristratio = &O::kRW,
     .wristemptied = u8"右腕混",
     .wristfold = 0x10000,
     .unlimit = &O::UnlimitRightArm,
     .remixarm = &O::RemixRightArm,
     .remixhand = &O::RemixRightHand,
     .table = &S::rightarmqattab,
     .lastframe = &S::rightarmlastframe,
     .elbowaddeden = "  Right-Elbow added %d frames.\n"},
};

std::array<int, editing::kArmBones> armchannels(const armside& s) {
    return {s.upper.bone, s.upper.twist, s.fore.bone, s.fore.twist, s.wrist};
}

std::uint8_t sidebits(const armside& s) { return static_cast<std::uint8_t>(s.upper.bit | s.fore.bit); }

cutname::cutname(const vmdbonetrack& t) {
    std::memcpy(text, t.name, strnlen(t.name, 15));
    foundation::sjiscutlastlead(text);
}

void mixtwistback(std::uint8_t bits) {
    for (const armside& s : kArmSides) {
        for (const armpart* p : {&s.upper, &s.fore}) {
            if ((bits & p->bit) == 0) continue;
            foundation::progressline();
            // A refused mix leaves both tracks as they came and the twist in the twist bone: separating the
            // arm bone would rebuild that track from the arm bone alone and lose it, so the part stays as
            // it is.
            const trackref arm = chtrack(p->bone);
            if (const int r = mixarm(arm, arm, chtrack(p->twist)); r < 0) {
                drv.plan.*p->sep = 0;
                foldrefused(p->fold, r);
            }
        }
    }
}

step backuparmtracks() {
    for (int side = 0; side < 2; ++side) {
        const std::array<int, editing::kArmBones> channels = armchannels(kArmSides[side]);
        for (int b = 0; b < editing::kArmBones; ++b) {
            const trackref arm = chtrack(channels[b]);
            copytrack(motion::sizedref(drv.scratch.armbackups[side][b], *arm.count), arm);
        }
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
        const armside& w = kArmSides[s];
        wristremix[s] = wristtoelbow(s) && holdskeys(w.wrist);
        if (!wristremix[s]) continue;
        const trackref wrist = chtrack(w.wrist);
        const trackref remix = refof(drv.scratch.remixtracks[s]);
        *remix.count = 0;  // a separation folds a twist track's old first key into its new one
        foundation::progressline();
        const cutname name(channel(w.wrist));
        editing::tunesetup su = tunesettings();
        su.axis = config::twist.*w.fore.axis;
        su.name = name.text;
        su.ratio = opt.*w.wristratio;
        editing::vmdaxistune(editing::axistune::vmdaxistuneFWD, wrist, remix, su);
    }

    // Into the hand twist: composed with the hand twist where that carries motion (both sides first), else
    // copied into it, which makes it a twist bone with motion to be mixed.
    const std::uint8_t keyed = drv.file.twistkeybits;
    for (int s = 0; s < 2; ++s) {
        const armside& w = kArmSides[s];
        if (!wristremix[s] || (keyed & w.fore.bit) == 0) continue;
        foundation::progressline();
        const trackref handtwist = chtrack(w.fore.twist);
        if (const int r = mixarm(handtwist, handtwist, refof(drv.scratch.remixtracks[s])); r < 0) {
            // The wrist's twist would stay behind in the remix track: the side's wrist and hand twist go
            // back to what they were.
            copytrack(chtrack(w.wrist), motion::sizedref(drv.scratch.armbackups[s][editing::kArmWrist]));
            copytrack(handtwist, motion::sizedref(drv.scratch.armbackups[s][editing::kArmHandTwist]));
            foldrefused(w.wristfold, r);
            continue;
        }
        drv.file.wristhanded[s] = 0xFF;
    }
    for (int s = 0; s < 2; ++s) {
        const armside& w = kArmSides[s];
        if (!wristremix[s] || (keyed & w.fore.bit) != 0) continue;
        foundation::progressline();
        const trackref handtwist = chtrack(w.fore.twist);
        const trackref remix = refof(drv.scratch.remixtracks[s]);
        motion::copyrenamed(handtwist, remix, cutname(channel(w.fore.twist)).text);
        drv.file.twistkeybits |= w.fore.bit;
        drv.plan.twistmixbits |= w.fore.bit;
        emptytrack(remix, foundation::sjlit(w.wristemptied));
        drv.file.wristhanded[s] = 0xFF;
    }

    // Every twist bone that carries motion of a part to be mixed, into its arm bone.
    mixtwistback(drv.plan.twistmixbits & drv.file.twistkeybits);
    return step::next;
}

}  // namespace driver

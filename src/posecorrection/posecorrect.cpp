#include "posecorrection/posecorrect.h"

#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "posecorrection/chaincorrect.h"
#include "posecorrection/chainsync.h"
#include "posecorrection/switches.h"

namespace posecorrection {

namespace {

using foundation::opt;
using foundation::run;

void line(const char* english, const char8_t* japanese) {
    platform::conputs(run.japanese() ? foundation::sjlit(japanese) : english);
}

struct armlines {
    const char* en[10];
    const char8_t* jp[10];
};

// Shoulder, arm, elbow, wrist, thumb, thumb 0, index, middle, ring, little.
const armlines kArmLines[2] = {
    {{"Corrected Left Shoulder bone angles. \n", "Corrected Left Arm bone angles. \n",
      "Corrected Left Elbow bone angles. \n", "Corrected Left Wrist bone angles. \n",
      "Corrected Left Thumb bone angles. \n", "Corrected Left Thumb-0 bone angles. \n",
      "Corrected Left Fore finger bone angles. \n", "Corrected Left Middle finger bone angles. \n",
      "Corrected Left Third (Ring) finger bone angles. \n", "Corrected Left Little finger bone angles. \n"},
     {u8"左肩を変換しました. \n", u8"左腕を変換しました. \n", u8"左ひじを変換しました. \n",
      u8"左手首を変換しました. \n", u8"左親指を変換しました. \n", u8"左:親指０を変換しました. \n",
      u8"左人差指を変換しました. \n", u8"左中指を変換しました. \n", u8"左薬指を変換しました. \n",
      u8"左小指を変換しました. \n"}},
    {{"Corrected Right Shoulder bone angles. \n", "Corrected Right Arm bone angles. \n",
      "Corrected Right Elbow bone angles. \n", "Corrected Right Wrist bone angles. \n",
      "Corrected Right Thumb bone angles. \n", "Corrected Right Thumb-0 bone angles. \n",
      "Corrected Right Fore finger bone angles. \n", "Corrected Right Middle finger bone angles. \n",
      "Corrected Right Third (Ring) finger bone angles. \n", "Corrected Right Little finger bone angles. \n"},
     {u8"右肩を変換しました. \n", u8"右腕を変換しました. \n", u8"右ひじを変換しました. \n",
      u8"右手首を変換しました. \n", u8"右親指を変換しました. \n", u8"右:親指０を変換しました. \n",
      u8"右人差指を変換しました. \n", u8"右中指を変換しました. \n", u8"右薬指を変換しました. \n",
      u8"右小指を変換しました. \n"}},
};

struct leglines {
    const char* en[3];
    const char8_t* jp[3];
};

const leglines kLegLines[2] = {
    {{"Corrected Left Upper Leg bone angles. \n", "Corrected Left Lower Leg (Knee) bone angles. \n",
      "Corrected Left Foot (Ankle) bone angles. \n"},
     {u8"左足を変換しました. \n", u8"左ひざを変換しました. \n", u8"左足首を変換しました. \n"}},
    {{"Corrected Right Upper Leg bone angles. \n", "Corrected Right Lower Leg (Knee) bone angles. \n",
      "Corrected Right Foot (Ankle) bone angles. \n"},
     {u8"右足を変換しました. \n", u8"右ひざを変換しました. \n", u8"右足首を変換しました. \n"}},
};

// Every key of bone b becomes parent x R x conj(own), R brought to w >= 0 first.
int correctbone(int b, const quat& parent) {
    motion::vmdbonetrack& tr = motion::channel(bonechannel(b));
    const quat conjown = mathematics::quatconj(pose.bonecorrtable[b].own);
    for (std::int32_t i = 0; i < tr.maxblock; ++i) {
        quat& r = tr.block[i].rot;
        quat t;
        mathematics::quatmulw(t, mathematics::quatwpos(r), conjown);
        mathematics::quatmulw(r, parent, t);
    }
    return 0;
}

// A bone of the side's arm (0 shoulder .. 3 wrist) runs when its own switch or its parent's is on.
void correctarm(int side) {
    const sideswitches sw = switchesof(side);
    const armlines& L = kArmLines[side];
    const int base = side == 0 ? bLeftShoulder : bRightShoulder;
    const std::uint8_t own[4] = {sw.shoulder, sw.arm, sw.elbow, sw.wrist};
    for (int i = 0; i < 4; ++i) {
        if (own[i] != 0 || (i > 0 && own[i - 1] != 0)) posecnvbone(base + i);
        if (own[i] != 0) line(L.en[i], L.jp[i]);
    }
}

// The thumb and the four fingers of a side's hand.
void correcthand(int side) {
    const sideswitches sw = switchesof(side);
    const armlines& L = kArmLines[side];
    const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
    if (sw.thumb != 0) {
        posecnvbone(thumb0);
        // An inactive thumb 0 that holds keys carries the wrist's compensation itself (its parent
        // correction), so thumb 1 then takes thumb 0's own, the identity, and the compensation is applied
        // once along the thumb; without thumb-0 keys thumb 1 takes the wrist's, as set up.
        if (!thumbzeroactive(side) && motion::channel(bonechannel(thumb0)).maxblock > 0)
            correctbone(thumb0 + 1, pose.bonecorrtable[thumb0].own);
        else
            posecnvbone(thumb0 + 1);
        posecnvbone(thumb0 + 2);
        line(L.en[4], L.jp[4]);
    } else {
        if (sw.thumbzero != 0 || sw.wrist != 0 || sw.addrotset()) {
            posecnvbone(thumb0);
            line(L.en[5], L.jp[5]);
        }
        if (sw.thumbzero != 0 || sw.addrotset()) posecnvbone(thumb0 + 1);
    }
    const int index1 = side == 0 ? bLeftIndex1 : bRightIndex1;
    for (int f = 0; f < 4; ++f) {
        const int first = index1 + 3 * f;
        if (sw.finger[f] != 0) {
            for (int j = 0; j < 3; ++j) posecnvbone(first + j);
            line(L.en[6 + f], L.jp[6 + f]);
        } else if (sw.wrist != 0) {
            posecnvbone(first);
        }
    }
}

void correctleg(int side) {
    const sideswitches sw = switchesof(side);
    const leglines& L = kLegLines[side];
    const int base = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
    const std::uint8_t own[3] = {sw.upperleg, sw.lowerleg, sw.foot};
    for (int i = 0; i < 3; ++i) {
        if (own[i] != 0 || (i > 0 && own[i - 1] != 0)) posecnvbone(base + i);
        if (own[i] != 0) line(L.en[i], L.jp[i]);
    }
}

}  // namespace

int posecnvbone(int b) { return correctbone(b, pose.bonecorrtable[b].parent); }

void correctposes() {
    // The standard edition has no full-capture mode: its option changes nothing there.
    if (opt.FULLCAPTURE_mode != 0 && run.professional()) {
        if (opt.PoseCorrection == 0) return;
        int r = vmdinsertvacantkeysAllSyetem();
        if (r != 0) platform::conprintf("Err %d in vmdinsertvacantkeysAllSyetem(). \n", r);
        r = posecnvAllSyetem();
        if (r != 0) platform::conprintf("Err %d in posecnvAllSyetem(). \n", r);
        return;
    }
    if (opt.PoseCorrection == 0) return;
    correctarm(0);
    correcthand(0);
    correctarm(1);
    correcthand(1);
    correctleg(0);
    correctleg(1);
}

}  // namespace posecorrection

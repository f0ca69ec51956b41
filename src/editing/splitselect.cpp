#include "editing/splitselect.h"

#include "foundation/vmdoptions.h"
#include "mathematics/armtwist.h"
#include "mathematics/quaternion.h"
#include "platform/console.h"

#include <cmath>

namespace editing {

using namespace mathematics;

bool splitsetup::armmode() const { return mode == kSplitArm || mode == kSplitHand; }

bool splitsetup::sided() const { return armmode() && (side == kSideLeft || side == kSideRight); }

bool splitsetup::exact() const { return !armmode() || (mode == kSplitHand && !sided()); }

bool splitsetup::resetsat(std::int64_t frame) const {
    return sided() && foundation::opt.NeuralNet != 0 && inposeresetlist(side, frame);
}

splitsetup makesplitsetup(std::int32_t mode, std::uint8_t side, const quat& axis, const quat& axis2, float ratio,
                          float offset, const quat* table, std::int32_t last, bool whole) {
    splitsetup su;
    su.mode = mode;
    su.side = side;
    su.axis = axis;
    su.axis2 = axis2;
    su.ratio = ratio;
    su.offset = offset;
    su.table = table;
    su.last = last;
    su.whole = whole;
    return su;
}

quat splitref(const splitsetup& su, std::int64_t frame) {
    if (!su.table || su.last < 0) return quat{};
    const std::int64_t i = frame < 0 ? 0 : (frame > su.last ? su.last : frame);
    return su.table[i];
}

void splitkey(const splitsetup& su, const quat& rot, std::int64_t frameindex, splitstate& st, std::uint8_t update,
              std::int32_t frame, quat& swing, quat& twist) {
    const float ratio = su.whole ? 1.0f : su.ratio;
    float* s6[6] = {&st.lastArm, &st.valArm, &st.lastHand, &st.valHand, &st.lastSleeve, &st.valSleeve};
    switch (su.mode) {
    case kSplitVertical:
        quattwistsplity(swing, twist, rot);
        return;
    case kSplitPlain:
        twistsep(swing, twist, rot, su.axis, ratio, s6[0], s6[1], s6[2], s6[3], update);
        return;
    case kSplitArm:
        if (su.side == kSideLeft)
            twistseparml(swing, twist, rot, su.axis, ratio, splitref(su, frameindex), s6[0], s6[1], s6[2], s6[3],
                         update, su.offset, frame);
        else if (su.side == kSideRight)
            twistseparmr(swing, twist, rot, su.axis, ratio, splitref(su, frameindex), s6[0], s6[1], s6[2], s6[3],
                         update, su.offset, frame);
        else
            twistseparm(swing, twist, rot, su.axis, ratio, s6[0], s6[1], s6[2], s6[3], update);
        return;
    case kSplitHand:
        if (su.side == kSideLeft) {
            twistsephandl(swing, twist, rot, su.axis, su.axis2, ratio, splitref(su, frameindex), s6[0], s6[1], s6[2],
                          s6[3], s6[4], s6[5], update, su.offset, frame);
            return;
        }
        if (su.side == kSideRight) {
            twistsephandr(swing, twist, rot, su.axis, su.axis2, ratio, splitref(su, frameindex), s6[0], s6[1], s6[2],
                          s6[3], s6[4], s6[5], update, su.offset, frame);
            return;
        }
        break;  // no side: the twist-first exact split
    default:
        break;
    }
    twistsepFWD(swing, twist, rot, su.axis, ratio, s6[0], s6[1], s6[2], s6[3], update);
}

void noteunsidedhand(const splitsetup& su) {
    if (su.mode == kSplitHand && !su.sided()) platform::conputs("assert 0xEF 0x00 \n");
}

bool finiterotation(const quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool constantpart(const quat& a, const quat& b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    const double dz = static_cast<double>(b.z) - a.z, dw = static_cast<double>(b.w) - a.w;
    return dx * dx + dy * dy + dz * dz + dw * dw < 1e-7;
}

double halfwaydistance(float rT, float rS, bool twistconstant, bool swingconstant) {
    const double t = twistconstant ? 0.0 : static_cast<double>(rT) - 0.5;
    const double s = swingconstant ? 0.0 : static_cast<double>(rS) - 0.5;
    return t * t + s * s;
}

}  // namespace editing

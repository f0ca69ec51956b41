#include "editing/splitselect.h"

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
    return sided() && settings.neuralnet && inposeresetlist(settings, side, frame);
}

splitsetup withaim(splitsetup su) {
    su.aim = armtwistaimof(su.axis, su.axis2);
    return su;
}

twistsepentry splitentry(std::int32_t mode, std::uint8_t side) {
    switch (mode) {
        case kSplitPlain: return twistsepentry::twistsep;
        case kSplitArm:
            return side == kSideLeft    ? twistsepentry::twistseparml
                   : side == kSideRight ? twistsepentry::twistseparmr
                                        : twistsepentry::twistseparm;
        case kSplitHand:
            return side == kSideLeft    ? twistsepentry::twistsephandl
                   : side == kSideRight ? twistsepentry::twistsephandr
                                        : twistsepentry::twistsepFWD;
        default: return twistsepentry::twistsepFWD;
    }
}

quat splitref(const splitsetup& su, std::int64_t frame) {
    if (!su.table || su.last < 0) return quat{};
    const std::int64_t i = frame < 0 ? 0 : (frame > su.last ? su.last : frame);
    return su.table[i];
}

twistparts splitkey(const splitsetup& su, const quat& rot, const splitat& at, splitstate& st) {
    if (su.mode == kSplitVertical) {
        twistparts p;
        quattwistsplity(p.swing, p.twist, rot);
        return p;
    }
    const armtwistinput in{su.axis,   su.axis2, su.whole ? 1.0f : su.ratio, su.offset, splitref(su, at.index), at.frame,
                           at.update, &su.aim};
    return twistsep(splitentry(su.mode, su.side), rot, in, st, su.settings);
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

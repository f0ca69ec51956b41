#include "posecorrection/thumbstray.h"

#include "mathematics/quaternion.h"
#include "motion/motionstate.h"
#include "motion/trackeval.h"
#include "posecorrection/posestate.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace posecorrection {

namespace {

using mathematics::quat;
using mathematics::vec3;

constexpr std::int64_t kMeasuredFramesMax = motion::kQatTableSize;  // as the arms' per-frame tables

// A track as it plays, frame after frame (frames asked for in rising order).
struct player {
    const motion::vmdbonekey* keys;
    std::int32_t count;
    int hint = 0;
    quat at(std::int32_t f) {
        quat q{0.0f, 0.0f, 0.0f, 1.0f};
        if (count > 0) hint = std::max(0, motion::calqatframe(&q, hint, keys, count, f));
        return q;
    }
};

vec3 unit(vec3 v) {
    mathematics::vecnormalize(v);
    return v;
}

// From the sine and the cosine: an arc cosine of nearly 1 would make float rounding of the directions a
// few hundredths of a degree.
double degreesbetween(const vec3& a, const vec3& b) {
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), ax * bx + ay * by + az * bz) *
           (180.0 / 3.14159265358979323846);
}

std::int32_t lastframe(const motion::vmdbonekey* keys, std::int32_t count) {
    return count > 0 ? keys[count - 1].frame : 0;
}
std::int32_t firstframe(const motion::vmdbonekey* keys, std::int32_t count) {
    return count > 0 ? keys[0].frame : INT32_MAX;
}

}  // namespace

straying thumbstray(int side, const std::vector<motion::vmdbonekey> (&source)[3]) {
    const int thumb0 = side == 0 ? bLeftThumb0 : bRightThumb0;
    const int wrist = side == 0 ? bLeftWrist : bRightWrist;
    player before[3] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
    player after[3] = {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}};
    vec3 s[3], t[3];
    std::int32_t first = INT32_MAX, last = 0;
    for (int j = 0; j < 3; ++j) {
        before[j] = player{source[j].data(), static_cast<std::int32_t>(source[j].size())};
        const motion::vmdbonetrack& tr = motion::channel(bonechannel(thumb0 + j));
        after[j] = player{tr.block.get(), tr.maxblock};
        last = std::max({last, lastframe(before[j].keys, before[j].count), lastframe(after[j].keys, after[j].count)});
        first =
            std::min({first, firstframe(before[j].keys, before[j].count), firstframe(after[j].keys, after[j].count)});
        s[j] = unit(pose.bonecorrtable[thumb0 + j].srcdir);
        t[j] = unit(pose.bonecorrtable[thumb0 + j].trgdir);
    }
    // The corrected wrist takes the source's wrist direction onto the target's: below it, the target's
    // thumb is seen from the source's wrist through that correction undone.
    const quat unwrist = mathematics::quatconj(pose.bonecorrtable[wrist].own);
    // Before the first key every track holds its first key's turn: the thumb stands as it does there.
    const std::int64_t from = std::clamp<std::int64_t>(first, 0, last);
    const std::int64_t step = std::max<std::int64_t>(1, (last - from + kMeasuredFramesMax) / kMeasuredFramesMax);
    straying worst;
    for (std::int64_t f = from; f <= last; f += step) {
        const auto frame = static_cast<std::int32_t>(f);
        quat a{0.0f, 0.0f, 0.0f, 1.0f}, b = unwrist;
        for (int j = 0; j < 3; ++j) {
            mathematics::quatmul(a, a, before[j].at(frame));
            mathematics::quatmul(b, b, after[j].at(frame));
            // Thumb 0 keeps the two models' rest difference (it is not corrected); a thumb bone without
            // keys after the correction (of a thumb the motion leaves at rest) stands as its parent holds
            // it, whatever thumb 0 does.
            if (j == 0 || (pose.thumbformed[side] & (1 << j)) == 0 || after[j].count == 0) continue;
            const double e =
                degreesbetween(unit(mathematics::quatrotate(a, s[j])), unit(mathematics::quatrotate(b, t[j])));
            if (e > worst.degrees) worst = straying{e, frame};
        }
    }
    return worst;
}

}  // namespace posecorrection

// What the curve and rotation mathematics solved lately, kept so that the same question met again is
// answered from here: the parameter of an x on a curve (the same curve bytes at the same frame of a span),
// the arc between two rotations that a slerp turns along (every frame of a span slerps between the same
// two keys), and the curve fitted to the same samples under the same slopes (the key insertion of the
// elbow branch tries each span as the separation will refit it, and the separation refits it so again). Each answer depends only on the bits of its
// question, so the memo changes no result, only what a conversion costs. Its tables are picked by a mix
// of the question's bits, one entry a slot (a newer question takes the slot of an older one), and made on
// first use.
#pragma once

#include "mathematics/quaternion.h"
#include "mathematics/types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace mathematics {

struct MathMemo {
    // A curve's parameter t for x, by the bits of its control x values and x.
    struct curveslot {
        std::uint32_t x1 = 0xFFFFFFFFu, x2 = 0, x = 0;  // x1 a NaN's bits: empty
        float t = 0.0f;
    };
    static constexpr int kCurveBits = 14;
    std::vector<curveslot> curves;

    // The arc from q1 to q2 (both as given, by their bits), as quatarcof forms it.
    struct arcslot {
        std::uint32_t key[8] = {};
        bool used = false;
        quatarc arc;
    };
    static constexpr int kArcBits = 6;
    std::vector<arcslot> arcs;

    // A fit of up to kFitSamples samples, by the bits of its slopes and samples: the fitted control values
    // and the rounds its search ran (which tell the key polls it made).
    static constexpr int kFitSamples = 3;
    struct fitslot {
        std::uint32_t key[2 + 2 * kFitSamples] = {};
        int n = -1;  // empty
        int rounds = 0;
        beziercurve curve;
    };
    static constexpr int kFitBits = 13;
    std::vector<fitslot> fits;

    // Empties the tables (keeping their memory).
    void reset() {
        std::fill(curves.begin(), curves.end(), curveslot{});
        std::fill(arcs.begin(), arcs.end(), arcslot{});
        std::fill(fits.begin(), fits.end(), fitslot{});
    }
};

extern MathMemo memo;

}  // namespace mathematics

// The value types of the rotation and curve mathematics.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace mathematics {

// The intermediate type of every "extended precision" expression of the mathematics: products and sums
// are formed in it and rounded to float32 where a value is stored. double keeps the rounding identical
// on every compiler and target (long double is 80-bit on x86-64 only).
using xfloat = double;

// An xfloat rounded to float32 where it is stored. Magnitudes beyond float's range become infinities, as
// the hardware rounds them, rather than an undefined conversion (values from a hostile file can be huge).
// Values in range (nearly all) take one comparison; NaN converts as it is.
inline float tofloat(xfloat v) {
    constexpr xfloat kMax = std::numeric_limits<float>::max();
    if (std::fabs(v) <= kMax) [[likely]]
        return static_cast<float>(v);
    if (v > 0.0) return std::numeric_limits<float>::infinity();
    if (v < 0.0) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

inline constexpr xfloat kPi = 3.141592653589793;
inline constexpr xfloat kHalfPi = 1.5707963267948966;

// A rotation: four float32 x, y, z, w (w last, as in the VMD file); identity (0, 0, 0, 1).
struct quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};

// A point or direction in a four-float slot; w = 0 when it stands alone.
struct vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

// One VMD interpolation curve on the 0..127 scale: control points (x1, y1), (x2, y2); the end points are
// (0, 0) and (127, 127). The linear default is (20, 20, 107, 107).
struct beziercurve {
    float x1 = 20.0f;
    float y1 = 20.0f;
    float x2 = 107.0f;
    float y2 = 107.0f;
};

// A curve as the bytes a key stores: the low bytes of its control values (the linear curve unless set).
struct bezierbytes {
    std::uint8_t x1 = 20, y1 = 20, x2 = 107, y2 = 107;
};

}  // namespace mathematics

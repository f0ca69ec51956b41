// Helpers shared by the mathematics tests: random unit rotations and directions, and comparisons that
// treat q and -q as the same rotation.
#pragma once

#include "mathematics/quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace mathtest {

using mathematics::quat;
using mathematics::vec3;

inline quat randomrot(std::mt19937& rng) {
    std::normal_distribution<double> n(0.0, 1.0);
    double x = n(rng), y = n(rng), z = n(rng), w = n(rng);
    const double l = std::sqrt(x * x + y * y + z * z + w * w);
    return quat{static_cast<float>(x / l), static_cast<float>(y / l), static_cast<float>(z / l),
                static_cast<float>(w / l)};
}

inline vec3 randomdir(std::mt19937& rng) {
    std::normal_distribution<double> n(0.0, 1.0);
    double x = n(rng), y = n(rng), z = n(rng);
    const double l = std::sqrt(x * x + y * y + z * z);
    return vec3{static_cast<float>(x / l), static_cast<float>(y / l), static_cast<float>(z / l), 0.0f};
}

// A rotation by angle (radians) about a unit axis.
inline quat axisangle(float ax, float ay, float az, double angle) {
    const double s = std::sin(angle / 2);
    return quat{static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
                static_cast<float>(std::cos(angle / 2))};
}

// Largest component difference between a and b, or between a and -b when that is smaller.
inline double rotdistance(const quat& a, const quat& b) {
    const double d1 = std::fmax(std::fmax(std::fabs(a.x - b.x), std::fabs(a.y - b.y)),
                                std::fmax(std::fabs(a.z - b.z), std::fabs(a.w - b.w)));
    const double d2 = std::fmax(std::fmax(std::fabs(a.x + b.x), std::fabs(a.y + b.y)),
                                std::fmax(std::fabs(a.z + b.z), std::fabs(a.w + b.w)));
    return std::fmin(d1, d2);
}

inline ::testing::AssertionResult samerot(const quat& a, const quat& b, double tol = 2e-6) {
    if (rotdistance(a, b) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                         << ") vs (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
                                         << ")";
}

inline ::testing::AssertionResult samequat(const quat& a, const quat& b) {
    if (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                                         << ") != (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
                                         << ")";
}

inline bool bitsequal(float a, float b) { return std::signbit(a) == std::signbit(b) && a == b; }

}  // namespace mathtest

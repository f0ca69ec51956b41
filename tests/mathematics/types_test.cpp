// The rounding of extended-precision values to the float32 the system stores.
#include "mathematics/types.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace mathematics;

namespace {

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

// In range a value rounds as the hardware rounds it (signed zeros, halfway cases and float's own
// subnormals included); beyond float's largest value it becomes an infinity of its sign, even where the
// hardware would round down to that largest value; NaN stays NaN.
TEST(ToFloat, RoundsInRangeAndSaturatesBeyond) {
    constexpr double kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const struct {
        double v;
        float want;
    } cases[] = {
        {0.0, 0.0f},
        {-0.0, -0.0f},
        {1.0 / 3.0, 1.0f / 3.0f},
        {1.0 + 0x1p-24, 1.0f},  // halfway: to even
        {1.0 + 0x1p-24 + 0x1p-40, 1.0f + 0x1p-23f},
        {1e-40, static_cast<float>(1e-40)},  // a float subnormal
        {1e-300, 0.0f},
        {-1e-300, -0.0f},
        {kMax, std::numeric_limits<float>::max()},
        {-kMax, -std::numeric_limits<float>::max()},
        {std::nextafter(kMax, 1e300), kInf},
        {-std::nextafter(kMax, 1e300), -kInf},
        {1e300, kInf},
        {-1e300, -kInf},
        {std::numeric_limits<double>::infinity(), kInf},
        {-std::numeric_limits<double>::infinity(), -kInf},
    };
    for (const auto& c : cases) EXPECT_EQ(bits(tofloat(c.v)), bits(c.want)) << c.v;
    EXPECT_TRUE(std::isnan(tofloat(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_TRUE(std::isnan(tofloat(-std::numeric_limits<double>::quiet_NaN())));

    // Any double of float's range, at every scale, rounds as the plain conversion does.
    std::mt19937_64 rng(44);
    std::uniform_real_distribution<double> mant(-2.0, 2.0);
    std::uniform_int_distribution<int> exp(-160, 127);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::ldexp(mant(rng), exp(rng));
        if (std::fabs(v) > kMax) continue;
        ASSERT_EQ(bits(tofloat(v)), bits(static_cast<float>(v))) << v;
    }
}

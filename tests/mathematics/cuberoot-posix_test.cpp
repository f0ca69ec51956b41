// The inline cube root against the C library's cbrt of the Linux build, which it follows bit for bit.
// (tools/cbrtcheck runs the same comparison on 50 million inputs.)
#include "mathematics/cuberoot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

using mathematics::cuberoot;

std::uint64_t bitsof(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(CubeRoot, EmulatedMatchesTheCLibrarysCbrtBitForBit) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> solver(-2.0e6, 2.0e6);
    constexpr double inf = std::numeric_limits<double>::infinity();
    int differ = 0;
    const auto check = [&](double x) {
        if (bitsof(cuberoot(x)) != bitsof(std::cbrt(x)) && ++differ <= 5)
            ADD_FAILURE() << std::hexfloat << "cbrt(" << x << ") = " << std::cbrt(x) << ", inline " << cuberoot(x);
    };
    for (const double x : {0.0, -0.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(), 0x1p-1074, -0x1p-1074,
                           0x1p-1022, 0x0.fffffffffffffp-1022, std::numeric_limits<double>::max()})
        check(x);
    for (int i = 0; i < 1000000; ++i) {
        const std::uint64_t r = rng();
        check(std::bit_cast<double>(r));                                               // any bits
        check(std::bit_cast<double>(r >> 12) * ((r & 1) ? -1.0 : 1.0));               // subnormals
        check(solver(rng) * std::ldexp(1.0, static_cast<int>(r % 64) - 40));          // the solver's sizes
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace

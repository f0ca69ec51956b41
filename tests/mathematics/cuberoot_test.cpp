// The cubic solver's inline cube root: the same bits on every build, the Linux C library's own (including
// where that library is not correctly rounded, as for -27 and the smallest subnormal).
#include "mathematics/cuberoot.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using mathematics::cuberoot;

std::uint64_t bitsof(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(CubeRoot, GivesTheLinuxLibrarysBitsOnEveryBuild) {
    struct known {
        double x, root;
    };
    const known table[] = {
        {1.0, 1.0},
        {8.0, 2.0},
        {-27.0, -0x1.8000000000001p+1},
        {2.0, 0x1.428a2f98d728cp+0},
        {0.5, 0x1.965fea53d6e3dp-1},
        {3.0, 0x1.7137449123ef6p+0},
        {7.0, 0x1.e9b5dba58189fp+0},
        {42.0, 0x1.bcee70ebe7ec9p+1},
        {0x1.e240c9fbe76c9p+16, 0x1.8e58dab7da80ap+5},
        {-0x1.0624dd2f1a9fcp-10, -0x1.999999999999ap-4},
        {0x1.4f8b588e368f1p-17, 0x1.60fb8a566f626p-6},
        {-0x1.56e1fc2f8f359p-997, -0x1.bff2ee48e0530p-333},
        {0x1p-1074, 0x1.fffffffffffffp-359},       // the smallest subnormal
        {0x0.0000000002710p-1022, 0x1.58b5a51868c62p-354},  // a subnormal
        {-0x1p-1022, -0x1.428a2f98d728bp-341},     // the smallest normal
        {0x1.fffffffffffffp+1023, 0x1.428a2f98d728bp+341},  // the largest double
    };
    for (const known& k : table) EXPECT_EQ(bitsof(cuberoot(k.x)), bitsof(k.root)) << std::hexfloat << k.x;
}

TEST(CubeRoot, ZerosInfinitiesAndNaNsComeBackAsTheyAre) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (const double x : {0.0, -0.0, inf, -inf}) EXPECT_EQ(bitsof(cuberoot(x)), bitsof(x)) << x;
    EXPECT_TRUE(std::isnan(cuberoot(std::numeric_limits<double>::quiet_NaN())));
}

}  // namespace

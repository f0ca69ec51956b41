// The 64-byte interpolation block: where each setter writes, what the readers take, the row check.
#include "motion/bzblock.h"
#include "support/support.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using motion::vmdbonekey;

struct settercase {
    int curve;
    int bytes[4][4];  // [parameter x1,y1,x2,y2][row]
};

// The byte of each parameter in each row, per single-curve setter.
const settercase kSetters[] = {
    {motion::kCurveX, {{0, 31, 46, 61}, {4, 19, 34, 49}, {8, 23, 38, 53}, {12, 27, 42, 57}}},
    {motion::kCurveY, {{1, 16, 47, 62}, {5, 20, 35, 50}, {9, 24, 39, 54}, {13, 28, 43, 58}}},
    {motion::kCurveZ, {{2, 17, 32, 63}, {6, 21, 36, 51}, {10, 25, 40, 55}, {14, 29, 44, 59}}},
    {motion::kCurveR, {{3, 18, 33, 48}, {7, 22, 37, 52}, {11, 26, 41, 56}, {15, 30, 45, 60}}},
};

// Bytes 2 and 3 (row 0's Zax and Rax) keep the key's own switches: no setter writes them.
TEST(BzBlock, SingleCurveSettersWriteTheirBytesAndNothingElse) {
    void (*const setters[4])(vmdbonekey*, int, int, int, int, int) = {motion::vmdsetbezierX, motion::vmdsetbezierY,
                                                                      motion::vmdsetbezierZ, motion::vmdsetbezierR};
    for (const auto& c : kSetters) {
        vmdbonekey k[2];
        std::memset(k[1].bz, 0xEE, 64);
        setters[c.curve](k, 1, 20, 30, 100, 0x16E);  // only the low byte of 0x16E is stored
        const int want[4] = {20, 30, 100, 0x6E};
        int written = 0;
        for (int p = 0; p < 4; ++p)
            for (int r = 0; r < 4; ++r) {
                const int b = c.bytes[p][r];
                if (b == 2 || b == 3) {
                    EXPECT_EQ(k[1].bz[b], 0xEE) << "curve " << c.curve;
                    continue;
                }
                EXPECT_EQ(k[1].bz[b], want[p]) << "curve " << c.curve << " p " << p << " row " << r;
                ++written;
            }
        int untouched = 0;
        for (int b = 0; b < 64; ++b) untouched += k[1].bz[b] == 0xEE;
        EXPECT_EQ(untouched, 64 - written);
        const auto curve = motion::vmdgetbezier(k, 1, c.curve);
        EXPECT_EQ(curve.x1, 20.0f);
        EXPECT_EQ(curve.y1, 30.0f);
        EXPECT_EQ(curve.x2, 100.0f);
        EXPECT_EQ(curve.y2, 110.0f);
    }
}

// All four curves linear at once: the block the four single-curve setters leave, switches kept.
TEST(BzBlock, AllCurvesLinearIsTheFourCurvesSetOneByOne) {
    for (const int fill : {0x00, 0xEE, 0x7F}) {
        std::uint8_t once[64], byone[64];
        for (int b = 0; b < 64; ++b) once[b] = byone[b] = static_cast<std::uint8_t>(fill + 37 * b);
        motion::bzsetlinear(once);
        for (int c = motion::kCurveX; c <= motion::kCurveR; ++c)
            motion::bzsetcurve(byone, c, mathematics::bezierbytes{});
        EXPECT_EQ(std::memcmp(once, byone, 64), 0) << "fill " << fill;
        EXPECT_EQ(once[2], static_cast<std::uint8_t>(fill + 74)) << "fill " << fill;
        EXPECT_EQ(once[3], static_cast<std::uint8_t>(fill + 111)) << "fill " << fill;
        for (int c = motion::kCurveX; c <= motion::kCurveR; ++c) {
            const auto curve = motion::bzcurve(once, c);
            EXPECT_EQ(curve.x1, 20.0f);
            EXPECT_EQ(curve.y1, 20.0f);
            EXPECT_EQ(curve.x2, 107.0f);
            EXPECT_EQ(curve.y2, 107.0f);
        }
    }
}

TEST(BzBlock, AllParameterSetterShiftsRowsAndKeepsTheSixTailBytes) {
    std::uint8_t bz[64];
    std::memset(bz, 0x55, 64);
    motion::vmdsetbezierall(bz, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 16; ++j) {
            const int b = 16 * r + j;
            if (j + r <= 15)
                EXPECT_EQ(bz[b], j + r + 1) << b;
            else
                EXPECT_EQ(bz[b], 0x55) << b;
        }
    EXPECT_EQ(motion::bzcheckrows(bz), 0);
}

TEST(BzBlock, ReadersTakeZaxAndRaxFromRowTwo) {
    std::uint8_t bz[64] = {};
    motion::vmdsetbezierall(bz, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    bz[2] = 0x63;  // bytes 2 and 3 are never read
    bz[3] = 0x0F;
    EXPECT_EQ(motion::bzcurve(bz, motion::kCurveZ).x1, 3.0f);
    EXPECT_EQ(motion::bzcurve(bz, motion::kCurveR).x1, 4.0f);
    EXPECT_EQ(motion::bzcurve(bz, motion::kCurveX).y2, 13.0f);
    motion::bzrebuild(bz);
    EXPECT_EQ(bz[2], 3);
    EXPECT_EQ(bz[3], 4);
}

TEST(BzBlock, RowCheckReportsEachDifferingByte) {
    std::uint8_t bz[64] = {};
    motion::vmdsetbezierall(bz, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    bz[17] = 0x40;  // differs from byte 32 (Zax)
    bz[48] = 0x41;  // differs from byte 33 (Rax)
    bz[60] = 0x42;  // Rby
    bz[31] = 0x7F;  // carries nothing
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::bzcheckrows(bz), 3);
    EXPECT_EQ(cap.text(), "  bz[17](=40)!=Zax(=03) \n  bz[48]!=Rax \n  bz[60]!=Rby \n");
}

TEST(BzBlock, RowCheckHasFortyMessages) {
    std::uint8_t bz[64];
    for (int b = 0; b < 64; ++b) bz[b] = static_cast<std::uint8_t>(b < 16 ? 1 : 2);
    bz[32] = 1;
    bz[33] = 1;
    testsupport::ConsoleCapture cap;
    EXPECT_EQ(motion::bzcheckrows(bz), 40);
    // Every line as printf writes it: the three value bytes of row 1 with both values, the rest by name.
    static const char* const kNames[16] = {"Xax", "Yax", "Zax", "Rax", "Xay", "Yay", "Zay", "Ray",
                                           "Xbx", "Ybx", "Zbx", "Rbx", "Xby", "Yby", "Zby", "Rby"};
    std::string want;
    char line[64];
    for (int b = 16; b <= 18; ++b) {
        std::snprintf(line, sizeof line, "  bz[%d](=%02X)!=%s(=%02X) \n", b, 2, kNames[b - 15], 1);
        want += line;
    }
    auto named = [&](int b, int k) {
        std::snprintf(line, sizeof line, "  bz[%d]!=%s \n", b, kNames[k]);
        want += line;
    };
    for (int b = 19; b <= 30; ++b) named(b, b - 15);
    for (int b = 34; b <= 45; ++b) named(b, b - 30);
    named(48, 3);
    for (int b = 49; b <= 60; ++b) named(b, b - 45);
    EXPECT_EQ(cap.text(), want);
}

}  // namespace

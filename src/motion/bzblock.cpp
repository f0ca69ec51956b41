#include "motion/bzblock.h"

#include "platform/console.h"

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

namespace motion {

namespace {

const char* const kParamNames[16] = {"Xax", "Yax", "Zax", "Rax", "Xay", "Yay", "Zay", "Ray",
                                     "Xbx", "Ybx", "Zbx", "Rbx", "Xby", "Yby", "Zby", "Rby"};

}  // namespace

int bzparam(const std::uint8_t* bz, int k) {
    if (k == 2) return bz[32];
    if (k == 3) return bz[33];
    return bz[k];
}

mathematics::beziercurve bzcurve(const std::uint8_t* bz, int c) {
    mathematics::beziercurve b;
    if (c >= kCurveX && c <= kCurveR) {
        // Only x1 of Z and R comes from row 2 (bytes 32 and 33); y1, x2 and y2 lie past the switches.
        b.x1 = static_cast<float>(c >= kCurveZ ? bz[30 + c] : bz[c]);
        b.y1 = static_cast<float>(bz[c + 4]);
        b.x2 = static_cast<float>(bz[c + 8]);
        b.y2 = static_cast<float>(bz[c + 12]);
        return b;
    }
    b.x1 = static_cast<float>(bzparam(bz, c));
    b.y1 = static_cast<float>(bzparam(bz, c + 4));
    b.x2 = static_cast<float>(bzparam(bz, c + 8));
    b.y2 = static_cast<float>(bzparam(bz, c + 12));
    return b;
}

mathematics::beziercurve vmdgetbezier(const vmdbonekey* keys, int index, int c) {
    return bzcurve(keys[index].bz, c);
}

namespace {

// The byte of row r that carries parameter k of the block (k - r taken round the row); 2 and 3 are the
// key's own switches, which readers take Zax and Rax from row 2 for.
constexpr int rowbyte(int k, int r) { return 16 * r + ((k - r + 16) % 16); }
constexpr bool switchbyte(int b) { return b == 2 || b == 3; }

// The bytes curve c's four values go to (switches left out) and the value each takes (0 x1, 1 y1, 2 x2,
// 3 y2): X and Y have 16, Z and R 15.
struct curvebytes {
    std::uint8_t at[16] = {};
    std::uint8_t value[16] = {};
    int count = 0;
};
constexpr curvebytes curvebytesof(int c) {
    curvebytes r;
    for (int p = 0; p < 4; ++p) {
        for (int row = 0; row < 4; ++row) {
            const int b = rowbyte(c + 4 * p, row);
            if (switchbyte(b)) continue;
            r.at[r.count] = static_cast<std::uint8_t>(b);
            r.value[r.count] = static_cast<std::uint8_t>(p);
            ++r.count;
        }
    }
    return r;
}
constexpr curvebytes kCurveBytes[4] = {curvebytesof(0), curvebytesof(1), curvebytesof(2), curvebytesof(3)};

// Curve C's bytes written one by one, the places known when compiled.
template <int C, std::size_t... I>
void putcurve(std::uint8_t* bz, const std::uint8_t (&v)[4], std::index_sequence<I...>) {
    ((I < static_cast<std::size_t>(kCurveBytes[C].count) ? void(bz[kCurveBytes[C].at[I]] = v[kCurveBytes[C].value[I]])
                                                         : void()),
     ...);
}

// A block whose four curves are all linear; bytes 2 and 3 (the switches) are not taken from it.
constexpr std::array<std::uint8_t, 64> linearblock() {
    std::array<std::uint8_t, 64> b{};
    constexpr std::uint8_t v[4] = {20, 20, 107, 107};
    for (const curvebytes& cb : kCurveBytes)
        for (int i = 0; i < cb.count; ++i) b[cb.at[i]] = v[cb.value[i]];
    return b;
}
constexpr std::array<std::uint8_t, 64> kLinearBlock = linearblock();

}  // namespace

void bzsetcurve(std::uint8_t* bz, int c, const mathematics::bezierbytes& curve) {
    const std::uint8_t v[4] = {curve.x1, curve.y1, curve.x2, curve.y2};
    constexpr auto all = std::make_index_sequence<16>{};
    switch (c) {
        case kCurveX: putcurve<kCurveX>(bz, v, all); return;
        case kCurveY: putcurve<kCurveY>(bz, v, all); return;
        case kCurveZ: putcurve<kCurveZ>(bz, v, all); return;
        case kCurveR: putcurve<kCurveR>(bz, v, all); return;
        default: break;
    }
    for (int p = 0; p < 4; ++p) {
        const int k = c + 4 * p;
        for (int r = 0; r < 4; ++r) {
            const int b = rowbyte(k, r);
            if (!switchbyte(b)) bz[b] = v[p];
        }
    }
}

// The four curves together write every byte of the block but the switches: the linear block is copied
// whole and the switches put back.
void bzsetlinear(std::uint8_t* bz) {
    const std::uint8_t s2 = bz[2], s3 = bz[3];
    std::memcpy(bz, kLinearBlock.data(), kLinearBlock.size());
    bz[2] = s2;
    bz[3] = s3;
}

namespace {

// The low bytes of four control values.
mathematics::bezierbytes lowbytes(int x1, int y1, int x2, int y2) {
    return mathematics::bezierbytes{static_cast<std::uint8_t>(x1), static_cast<std::uint8_t>(y1),
                                    static_cast<std::uint8_t>(x2), static_cast<std::uint8_t>(y2)};
}

}  // namespace

void vmdsetbezierX(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveX, lowbytes(x1, y1, x2, y2));
}

void vmdsetbezierY(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveY, lowbytes(x1, y1, x2, y2));
}

void vmdsetbezierZ(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveZ, lowbytes(x1, y1, x2, y2));
}

void vmdsetbezierR(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveR, lowbytes(x1, y1, x2, y2));
}

void vmdsetbezierall(std::uint8_t* bz, int Xax, int Yax, int Zax, int Rax, int Xay, int Yay, int Zay, int Ray, int Xbx,
                     int Ybx, int Zbx, int Rbx, int Xby, int Yby, int Zby, int Rby) {
    const int p[16] = {Xax, Yax, Zax, Rax, Xay, Yay, Zay, Ray, Xbx, Ybx, Zbx, Rbx, Xby, Yby, Zby, Rby};
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j + r <= 15; ++j) bz[16 * r + j] = static_cast<std::uint8_t>(p[j + r] & 0xFF);
}

void bzrebuild(std::uint8_t* bz) {
    int p[16];
    for (int k = 0; k < 16; ++k) p[k] = bzparam(bz, k);
    vmdsetbezierall(bz, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13],
                    p[14], p[15]);
}

bool bzrowsagree(const std::uint8_t* bz) {
    return bz[16] == bz[1] && bz[17] == bz[32] && bz[18] == bz[33] && bz[48] == bz[33] &&
           std::memcmp(bz + 19, bz + 4, 12) == 0 && std::memcmp(bz + 34, bz + 4, 12) == 0 &&
           std::memcmp(bz + 49, bz + 4, 12) == 0;
}

namespace {

// The bytes bzcheckrows compares with a parameter, with their lines: bytes 16..18 of row 1 carry a
// value in their lines ("  bz[16](=41)!=Yax(=40) \n", the hex digits at 10 and 20), the others are
// named ("  bz[19]!=Xay \n").
struct rowline {
    std::uint8_t byte, param;
    char text[28];
    std::uint8_t len;
};

struct rowlines {
    rowline line[40];
    rowlines() {
        int n = 0;
        auto add = [&](int b, int k, bool values) {
            rowline& l = line[n++];
            l.byte = static_cast<std::uint8_t>(b);
            l.param = static_cast<std::uint8_t>(k);
            const int len = values ? std::snprintf(l.text, sizeof l.text, "  bz[%d](=00)!=%s(=00) \n", b, kParamNames[k])
                                   : std::snprintf(l.text, sizeof l.text, "  bz[%d]!=%s \n", b, kParamNames[k]);
            l.len = static_cast<std::uint8_t>(len);
        };
        for (int b = 16; b <= 18; ++b) add(b, b - 15, true);
        for (int b = 19; b <= 30; ++b) add(b, b - 15, false);
        for (int b = 34; b <= 45; ++b) add(b, b - 30, false);
        add(48, 3, false);
        for (int b = 49; b <= 60; ++b) add(b, b - 45, false);
    }
};

void puthex(char* at, int v) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    at[0] = kHex[(v >> 4) & 0xF];
    at[1] = kHex[v & 0xF];
}

// The lines of a block whose rows disagree with its parameters; the number of differing bytes.
[[gnu::noinline]] int reportrows(const std::uint8_t* bz) {
    static const rowlines table;
    // The lines of a block go out together.
    char lines[40 * sizeof(rowline::text)];
    std::size_t used = 0;
    int bad = 0;
    for (int i = 0; i < 40; ++i) {
        const rowline& l = table.line[i];
        const int want = bzparam(bz, l.param);
        if (bz[l.byte] == want) continue;
        std::memcpy(lines + used, l.text, l.len);
        if (i < 3) {
            puthex(lines + used + 10, bz[l.byte]);
            puthex(lines + used + 20, want);
        }
        used += l.len;
        ++bad;
    }
    platform::conwrite(lines, used);
    return bad;
}

}  // namespace

int bzcheckrows(const std::uint8_t* bz) { return bzrowsagree(bz) ? 0 : reportrows(bz); }

}  // namespace motion

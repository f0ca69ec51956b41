#include "motion/bzblock.h"

#include "platform/console.h"

#include <cstring>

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
    b.x1 = static_cast<float>(bzparam(bz, c));
    b.y1 = static_cast<float>(bzparam(bz, c + 4));
    b.x2 = static_cast<float>(bzparam(bz, c + 8));
    b.y2 = static_cast<float>(bzparam(bz, c + 12));
    return b;
}

mathematics::beziercurve vmdgetbezier(const vmdbonekey* keys, int index, int c) {
    return bzcurve(keys[index].bz, c);
}

void bzsetcurve(std::uint8_t* bz, int c, int x1, int y1, int x2, int y2) {
    const int v[4] = {x1, y1, x2, y2};
    for (int p = 0; p < 4; ++p) {
        const int k = c + 4 * p;
        for (int r = 0; r < 4; ++r) {
            const int b = 16 * r + ((k - r + 16) % 16);
            if (b == 2 || b == 3) continue;  // the key's own switches; readers take Zax and Rax from row 2
            bz[b] = static_cast<std::uint8_t>(v[p] & 0xFF);
        }
    }
}

int vmdsetbezierX(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveX, x1, y1, x2, y2);
    return 0;
}

int vmdsetbezierY(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveY, x1, y1, x2, y2);
    return 0;
}

int vmdsetbezierZ(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveZ, x1, y1, x2, y2);
    return 0;
}

int vmdsetbezierR(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2) {
    bzsetcurve(keys[index].bz, kCurveR, x1, y1, x2, y2);
    return 0;
}

int vmdsetbezierall(std::uint8_t* bz, int Xax, int Yax, int Zax, int Rax, int Xay, int Yay, int Zay, int Ray,
                    int Xbx, int Ybx, int Zbx, int Rbx, int Xby, int Yby, int Zby, int Rby) {
    const int p[16] = {Xax, Yax, Zax, Rax, Xay, Yay, Zay, Ray, Xbx, Ybx, Zbx, Rbx, Xby, Yby, Zby, Rby};
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j + r <= 15; ++j) bz[16 * r + j] = static_cast<std::uint8_t>(p[j + r] & 0xFF);
    return 0;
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

int bzcheckrows(const std::uint8_t* bz) {
    if (bzrowsagree(bz)) return 0;
    // The lines of a block go out together: at most 40 lines of at most 25 bytes.
    char lines[1024];
    char* at = lines;
    auto put = [&at](const char* text) {
        while (*text) *at++ = *text++;
    };
    auto index = [&](int b) {
        put("  bz[");
        *at++ = static_cast<char>('0' + b / 10);
        *at++ = static_cast<char>('0' + b % 10);
        *at++ = ']';
    };
    auto hex = [&at](int v) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        *at++ = kHex[(v >> 4) & 0xF];
        *at++ = kHex[v & 0xF];
    };
    int bad = 0;
    // Row 1: bytes 16..18 are reported with both values ("  bz[16](=41)!=Yax(=40) "), 19..30 by name.
    for (int b = 16; b <= 18; ++b) {
        const int k = b - 15;
        const int want = bzparam(bz, k);
        if (bz[b] != want) {
            index(b);
            put("(=");
            hex(bz[b]);
            put(")!=");
            put(kParamNames[k]);
            put("(=");
            hex(want);
            put(") \n");
            ++bad;
        }
    }
    auto named = [&](int b, int k) {
        if (bz[b] != bzparam(bz, k)) {
            index(b);
            put("!=");
            put(kParamNames[k]);
            put(" \n");
            ++bad;
        }
    };
    for (int b = 19; b <= 30; ++b) named(b, b - 15);
    for (int b = 34; b <= 45; ++b) named(b, b - 30);
    named(48, 3);
    for (int b = 49; b <= 60; ++b) named(b, b - 45);
    platform::conwrite(lines, static_cast<std::size_t>(at - lines));
    return bad;
}

}  // namespace motion

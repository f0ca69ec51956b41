// The 64-byte interpolation block of a bone key: four rows of 16 bytes.
//
// Row 0 holds the sixteen curve parameters Xax, Yax, Zax, Rax, Xay, Yay, Zay, Ray, Xbx, Ybx, Zbx, Rbx,
// Xby, Yby, Zby, Rby: parameter k = c + 4 p for curve c (X 0, Y 1, Z 2, R 3) and coordinate p (x1 0,
// y1 1, x2 2, y2 3). Rows 1 to 3 repeat row 0 shifted left by 1, 2 and 3 places. Readers take Zax and Rax
// from bytes 32 and 33 (the first two bytes of row 2) and every other parameter from row 0.
#pragma once

#include "mathematics/types.h"
#include "motion/vmdtypes.h"

#include <cstdint>

namespace motion {

inline constexpr int kCurveX = 0;
inline constexpr int kCurveY = 1;
inline constexpr int kCurveZ = 2;
inline constexpr int kCurveR = 3;

// Parameter k (0..15, row-0 order) as the readers see it: Zax from byte 32, Rax from byte 33.
int bzparam(const std::uint8_t* bz, int k);
// The curve c (kCurveX .. kCurveR) of a block as floats on the 0..127 scale.
mathematics::beziercurve bzcurve(const std::uint8_t* bz, int c);
// The curve c of key index of a track.
mathematics::beziercurve vmdgetbezier(const vmdbonekey* keys, int index, int c);

// Single-curve setters: write x1, y1, x2, y2 (low bytes) of one curve into all four rows of the key's
// block, row r being row 0 rotated left by r places (16 bytes per curve), except bytes 2 and 3: those
// keep what the key had, since editors keep per-key switches there (0x63 0x0F turns physics off for
// the key) and the readers take Zax and Rax from bytes 32 and 33. A key the program makes as a copy of
// another therefore carries that key's switches.
void vmdsetbezierX(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2);
void vmdsetbezierY(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2);
void vmdsetbezierZ(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2);
void vmdsetbezierR(vmdbonekey* keys, int index, int x1, int y1, int x2, int y2);
// The same for curve c (kCurveX .. kCurveR) of a bare block.
void bzsetcurve(std::uint8_t* bz, int c, const mathematics::bezierbytes& curve);
// All four curves of a block linear (20, 20, 107, 107), the switches in bytes 2 and 3 kept.
void bzsetlinear(std::uint8_t* bz);

// Fills a block from its sixteen parameters (row-0 order, low bytes): row r is row 0 shifted left by r
// places without wrapping; bytes 31, 46, 47, 61, 62 and 63 keep what they held.
void vmdsetbezierall(std::uint8_t* bz, int Xax, int Yax, int Zax, int Rax, int Xay, int Yay, int Zay, int Ray, int Xbx,
                     int Ybx, int Zbx, int Rbx, int Xby, int Yby, int Zby, int Rby);

// Rebuilds rows 0 to 3 of a block from the parameters its readers see (Zax and Rax from bytes 32 and
// 33), as the converted-file writer writes copied keys; the six unused tail bytes stay.
void bzrebuild(std::uint8_t* bz);

// Whether rows 1 to 3 agree with the parameters in every byte that bzcheckrows compares (then bzrebuild
// changes nothing but bytes 2 and 3, which it sets to Zax and Rax).
bool bzrowsagree(const std::uint8_t* bz);

// Compares rows 1 to 3 with the parameters and prints one line for each byte that differs (any display
// level). The block is not changed. Returns the number of differing bytes.
int bzcheckrows(const std::uint8_t* bz);

}  // namespace motion

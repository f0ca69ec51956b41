// The cube root of the cubic solver, computed inline: the same operations, in the same order, as the C
// library of the Linux build (glibc's cbrt: a polynomial guess on the mantissa, one rational step, and
// the exponent's third put back), so that it gives that library's result bit for bit, on Linux and in the
// Windows build alike, whose runtime has a cube root of its own. The split of x into mantissa and exponent
// and the final rescale are done on the bits rather than by frexp and ldexp calls.
#pragma once

#include <bit>
#include <cstdint>

namespace mathematics {

// The cube root of x; zero, an infinity or NaN gives x + x (itself, or a quiet NaN).
inline double cuberoot(double x) {
    constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t magnitude = bits & ~(std::uint64_t{1} << 63);
    const int field = static_cast<int>(magnitude >> 52);
    if (magnitude == 0 || field == 0x7FF) return x + x;

    // |x| = xm 2^xe with xm in [0.5, 1).
    std::uint64_t fraction = magnitude & kFraction;
    int xe;
    if (field != 0) {
        xe = field - 1022;
    } else {
        // A subnormal: its leading one moved up to the hidden bit.
        const int lead = 63 - std::countl_zero(fraction);
        fraction = (fraction << (52 - lead)) & kFraction;
        xe = lead - 1073;
    }
    const double xm = std::bit_cast<double>((std::uint64_t{1022} << 52) | fraction);

    const double u =
        (0x1.6b69cba168ff2p-2 +
         ((0x1.8218dde9028b4p+0 +
           ((-0x1.0eb8277cd8d5dp+1 +
             ((0x1.39350adad51ecp+1 + ((-0x1.d5ae6cfa20f0cp+0 + (0x1.91e2a6fe7e984p-1 - 0x1.29801e893366dp-3 * xm) * xm) *
                                       xm)) *
              xm)) *
            xm)) *
          xm));
    const double t2 = u * u * u;
    // 2^(r/3) for the remainder r of xe / 3 (-2 to 2).
    static constexpr double kFactor[5] = {0x1.428a2f98d728ap-1, 0x1.965fea53d6e3cp-1, 1.0, 0x1.428a2f98d728bp+0,
                                          0x1.965fea53d6e3dp+0};
    const double ym = u * (t2 + 2.0 * xm) / (2.0 * t2 + xm) * kFactor[2 + xe % 3];
    // Times 2^(xe / 3): the cube root of any double other than zero is a normal number, so the scale is
    // a normal power of two and the product exact.
    const double scale = std::bit_cast<double>(static_cast<std::uint64_t>(1023 + xe / 3) << 52);
    return (x > 0.0 ? ym : -ym) * scale;
}

}  // namespace mathematics

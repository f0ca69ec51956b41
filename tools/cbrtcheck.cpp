// Checks the solver's inline cube root against the C library's cbrt, bit for bit, on many inputs:
// cbrtcheck [millions of inputs (default 50)] [seed]. A third of the inputs are random bit patterns (every
// exponent, subnormals, infinities, NaNs), a third random values of the size the cubic solver meets, a
// third random subnormals and values near powers of two. Prints the first differences and a total; exits
// with 1 when any input differs. Built for Windows it compares with that runtime's cbrt instead, which is
// not the one the inline root follows.
#include "mathematics/cuberoot.h"

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
    const long millions = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 50;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20260101;
    if (millions < 1) {
        std::fputs("usage: cbrtcheck [millions of inputs] [seed]\n", stderr);
        return 2;
    }
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> solver(-2.0e6, 2.0e6);
    const std::int64_t n = static_cast<std::int64_t>(millions) * 1000000;
    std::int64_t differ = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        double x;
        const std::uint64_t r = rng();
        switch (i % 3) {
            case 0: x = std::bit_cast<double>(r); break;
            case 1: x = solver(rng) * std::ldexp(1.0, static_cast<int>(r % 64) - 40); break;
            default:
                // A subnormal, or a value a few units from a power of two.
                x = (r & 1) ? std::bit_cast<double>(r >> 12)
                            : std::ldexp(1.0, static_cast<int>((r >> 1) % 2046) - 1022) *
                                  (1.0 + static_cast<double>(static_cast<std::int64_t>(r >> 60) - 8) * 0x1p-52);
                if (r & 2) x = -x;
                break;
        }
        const double want = std::cbrt(x), got = mathematics::cuberoot(x);
        if (std::bit_cast<std::uint64_t>(want) != std::bit_cast<std::uint64_t>(got)) {
            if (++differ <= 10)
                std::printf("cbrt(%a) = %a, inline %a\n", x, want, got);
        }
    }
    std::printf("%" PRId64 " inputs, %" PRId64 " differ from the C library's cbrt\n", n, differ);
    return differ == 0 ? 0 : 1;
}

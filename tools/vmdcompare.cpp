// Compares two VMD motions key by key: vmdcompare [-c] <a.vmd> <b.vmd> [tolerance]
// Every section is decoded; names, frames and byte fields must be equal, floats within the tolerance
// (1e-5 by default, relative to the larger magnitude when that is above 1). With -c the bone keys'
// interpolation curves are left aside and the keys whose curves differ are counted instead ("N bone
// keys with other curves"). Exit 0 when the motions match, 1 when they differ (the first difference is
// printed), 2 when a file cannot be read.
#include "vmdsections.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using vmdsections::load;
using vmdsections::section;

int main(int argc, char** argv) {
    const bool curvesaside = argc > 1 && std::strcmp(argv[1], "-c") == 0;
    if (curvesaside) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fputs("usage: vmdcompare [-c] <a.vmd> <b.vmd> [tolerance]\n", stderr);
        return 2;
    }
    const double tol = argc > 3 ? std::strtod(argv[3], nullptr) : 1e-5;
    std::vector<section> a, b;
    if (!load(argv[1], a) || !load(argv[2], b)) {
        std::fprintf(stderr, "vmdcompare: cannot read %s\n", !load(argv[1], a) ? argv[1] : argv[2]);
        return 2;
    }
    if (a.size() != b.size()) {
        std::printf("vmdcompare: %zu sections against %zu\n", a.size(), b.size());
        return 1;
    }
    std::size_t keys = 0, othercurves = 0;
    for (std::size_t s = 0; s < a.size(); ++s) {
        if (a[s].keys.size() != b[s].keys.size()) {
            std::printf("vmdcompare: %s: %zu keys against %zu\n", a[s].name.c_str(), a[s].keys.size(), b[s].keys.size());
            return 1;
        }
        for (std::size_t k = 0; k < a[s].keys.size(); ++k, ++keys) {
            const auto& fa = a[s].keys[k];
            const auto& fb = b[s].keys[k];
            for (std::size_t f = 0; f < fa.size(); ++f) {
                if (curvesaside && a[s].name == "bone" && f == vmdsections::kBoneCurves) {
                    if (fa[f].bytes != fb[f].bytes) ++othercurves;
                    continue;
                }
                bool same;
                if (fa[f].isfloat) {
                    const double x = fa[f].value, y = fb[f].value;
                    const double scale = std::fmax(1.0, std::fmax(std::fabs(x), std::fabs(y)));
                    same = (x == y) || (std::isnan(x) && std::isnan(y)) || std::fabs(x - y) <= tol * scale;
                } else {
                    same = fa[f].bytes == fb[f].bytes;
                }
                if (!same) {
                    std::printf("vmdcompare: %s key %zu differs in field %zu", a[s].name.c_str(), k, f);
                    if (fa[f].isfloat) std::printf(" (%.9g against %.9g)", static_cast<double>(fa[f].value), static_cast<double>(fb[f].value));
                    std::printf("\n");
                    return 1;
                }
            }
        }
    }
    std::printf("vmdcompare: %zu keys match (tolerance %g)", keys, tol);
    if (curvesaside) std::printf(", %zu bone keys with other curves", othercurves);
    std::printf("\n");
    return 0;
}

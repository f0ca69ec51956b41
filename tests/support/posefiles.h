// Model pose files for tests whose runs need pose files the pose correction can serve: every point the
// corrected arm, finger and leg bones are derived from, for a model standing with its arms lowered by a
// given angle (the right side mirrors the left).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

namespace testsupport {

inline std::string completeposefile(double armdown = 0.0, const std::string& type = "PMX") {
    struct point {
        const char* key;
        double x, y, z;
        bool arm;  // lowered with the arm about the upper arm's root
    };
    const point points[] = {
        {"SL", 0.4, 15.6, 0.3, false},  {"UA", 1.5, 15.4, 0.4, false},  {"LA", 4.7, 15.4, 0.3, true},
        {"W", 7.3, 15.4, 0.45, true},   {"HT", 8.6, 15.35, 0.45, true}, {"TP", 7.55, 15.3, 0.15, true},
        {"TI", 7.85, 15.2, -0.1, true}, {"TD", 8.15, 15.15, -0.3, true}, {"TT", 8.4, 15.1, -0.45, true},
        {"IP", 8.05, 15.4, 0.2, true},  {"II", 8.5, 15.38, 0.17, true}, {"ID", 8.8, 15.35, 0.15, true},
        {"IT", 9.02, 15.31, 0.15, true}, {"MP", 8.0, 15.4, 0.37, true}, {"MI", 8.48, 15.38, 0.36, true},
        {"MD", 8.8, 15.35, 0.35, true}, {"MT", 9.04, 15.31, 0.35, true}, {"RP", 7.95, 15.4, 0.55, true},
        {"RI", 8.38, 15.38, 0.55, true}, {"RD", 8.68, 15.35, 0.55, true}, {"RT", 8.9, 15.31, 0.55, true},
        {"LP", 7.9, 15.4, 0.72, true},  {"LI", 8.25, 15.38, 0.73, true}, {"LD", 8.5, 15.35, 0.74, true},
        {"LT", 8.68, 15.31, 0.75, true}, {"UL", 0.9, 10.2, 0.1, false}, {"LL", 1.0, 5.9, -0.05, false},
        {"F", 1.0, 1.7, 0.25, false},   {"FT", 1.0, 0.7, -1.35, false},
    };
    const double a = -armdown * 3.14159265358979 / 180.0, c = std::cos(a), s = std::sin(a);
    std::string text = "Model=\"test model\"\r\nType=" + type + "\r\n";
    char line[96];
    for (const char side : {'L', 'R'}) {
        for (const point& p : points) {
            double x = p.x, y = p.y;
            if (p.arm) {
                const double dx = x - 1.5, dy = y - 15.4;
                x = 1.5 + dx * c - dy * s;
                y = 15.4 + dx * s + dy * c;
            }
            std::snprintf(line, sizeof line, "%c%s= %.6f %.6f %.6f\r\n", side, p.key, side == 'L' ? x : -x, y, p.z);
            text += line;
        }
    }
    return text;
}

}  // namespace testsupport

// Run-wide state of the conversion driver: start-up facts, the argument loop's per-file state, the output
// names of the current file and the run totals. One instance, `driver::drv`; reset() gives a fresh start.
#pragma once

#include <cstdint>

namespace driver {

inline constexpr int kPathMax = 260;  // narrow bytes or UTF-16 units of a path buffer

struct DriverState {
    // Start-up (set once per run).
    float osversion = 0.0f;
    char programdir[kPathMax] = {};       // ends in a separator, or empty
    char16_t programdirW[kPathMax] = {};  // the same, wide
    char versiontext[8] = {};             // "1.21640", written after "Ver=" by the standard edition
    std::uint8_t setupread = 0;           // 0xFF when vmdsetup.ini was read at start

    // Per file argument.
    std::uint8_t narrowfail = 0;  // 0xFF: the narrow path of the current file failed somewhere
    std::uint8_t widefail = 0;    // 0xFF: the wide path failed too
    std::uint8_t targetposeread = 0;
    std::uint8_t macrofound = 0;
    char inpath[kPathMax] = {};
    char16_t inpathW[kPathMax] = {};
    char sortname[kPathMax] = {};  // candidate names made for every file
    char16_t sortnameW[kPathMax] = {};
    char retname[kPathMax] = {};
    char16_t retnameW[kPathMax] = {};
    char outname[kPathMax] = {};  // the name the writer was given
    char16_t outnameW[kPathMax] = {};
    char dispname[kPathMax] = {};  // the last input file's name as found on disk (boxes)
    char16_t dispnameW[kPathMax] = {};

    // The per-file plan; stays empty while the mixing and separation steps are not built.
    std::uint32_t mixbits = 0;
    std::uint32_t ikchangebits = 0;
    std::uint32_t twistmixbits = 0;
    float translationscale = 1.0f;
    std::uint8_t retried360 = 0;
    std::int32_t nretried360 = 0;

    // Run totals and result.
    std::int32_t runresult = 0;
    std::int32_t filesdone = 0;
    std::int32_t nsorted = 0;

    void reset() { *this = DriverState{}; }
};

extern DriverState drv;

}  // namespace driver

namespace driver {

// A fresh program for the driver: its state, the argument lists and the boxes shown.
void resetdriver();

}  // namespace driver

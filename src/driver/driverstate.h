// Run-wide state of the conversion driver: start-up facts, the argument loop's per-file state, the output
// names of the current file and the run totals. One instance, `driver::drv`; reset() gives a fresh start.
//
// The driver's files, each using only those before it in this list: driverstate, step, pathbuf, reports,
// cmdline, startup, outnames, summary, the step groups (inputsteps, posesteps, learnstep, ...), pipeline;
// resetprogram stands apart (it resets every subsystem).
#pragma once

#include "foundation/paths.h"

#include <cstdint>

namespace driver {

using foundation::kMaxPath;  // bytes or UTF-16 units of every path buffer below

struct DriverState {
    // Start-up (set once per run).
    float osversion = 0.0f;
    char programdir[kMaxPath] = {};       // ends in a separator, or empty
    char16_t programdirW[kMaxPath] = {};  // the same, wide
    char versiontext[8] = {};             // "1.21640", written after "Ver=" by the standard edition
    std::uint8_t setupread = 0;           // 0xFF when vmdsetup.ini was read at start
    std::int32_t argsleftout = 0;         // arguments the argument lists could not hold (the run ends -1)

    // Per file argument.
    std::uint8_t narrowfail = 0;  // 0xFF: the narrow path of the current file failed somewhere
    std::uint8_t widefail = 0;    // 0xFF: the wide path failed too
    std::uint8_t targetposeread = 0;
    std::uint8_t macrofound = 0;
    char inpath[kMaxPath] = {};
    char16_t inpathW[kMaxPath] = {};
    char sortname[kMaxPath] = {};  // candidate names made for every file
    char16_t sortnameW[kMaxPath] = {};
    char retname[kMaxPath] = {};
    char16_t retnameW[kMaxPath] = {};
    char outname[kMaxPath] = {};  // the name the writer was given
    char16_t outnameW[kMaxPath] = {};
    char dispname[kMaxPath] = {};  // the last input file's name as found on disk (boxes)
    char16_t dispnameW[kMaxPath] = {};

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

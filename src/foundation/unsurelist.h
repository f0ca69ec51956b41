// The list of arm frames whose twist the conversion is unsure of, as the run keeps it
// (foundation::run.unsureframes) and as the code that fills it is handed it.
#pragma once

#include <cstdint>

namespace foundation {

// Arm frames whose forearm twist estimate jumped: a console copy and a dialog copy.
struct unsurelist {
    static constexpr int kMaxLines = 31;
    static constexpr int kLineBytes = 128;
    std::int32_t count = 0;
    char console[kMaxLines][kLineBytes] = {};
    char dialog[kMaxLines][kLineBytes] = {};
};

}  // namespace foundation

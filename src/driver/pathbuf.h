// The driver's path buffers: bounded copies into them, quiet test opens, names as found on disk, and the
// files of the program's folder, tried by their narrow path first and by their wide path after.
#pragma once

#include "foundation/tokenstream.h"
#include "platform/files.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace driver {

// Bounded copies; false (and an empty destination) when the text does not fit.
bool copynarrow(char* dst, std::size_t cap, const char* src);
bool copywide(char16_t* dst, std::size_t cap, const std::u16string& src);
bool copywide(char16_t* dst, std::size_t cap, const char16_t* src);
// A wide buffer's text, at most cap units.
std::u16string widestring(const char16_t* w, std::size_t cap = 260);

// Says that a path is too long for the path buffers, naming it (the narrow form, or the wide one in
// Shift-JIS when there is no narrow one; a very long path by its beginning and its end).
void saypathtoolong(const std::string& narrow, const std::u16string& wide);

// Whether a file can be opened for reading by its narrow or its wide path (the quiet opens of the input
// channel, which must hold no file then; nothing printed).
[[nodiscard]] bool canopenA(const char* path);
[[nodiscard]] bool canopenW(const char16_t* wpath);
// The name (without folder) of a file that can be opened; empty when it cannot.
void foundnameA(char* out, std::size_t cap, const char* path);
void foundnameW(char16_t* out, std::size_t cap, const char16_t* wpath);

// A file of the program's folder by both its paths.
struct programfile {
    std::string narrow;
    std::u16string wide;
    explicit programfile(const char* name);  // an ASCII or Shift-JIS name
};

// What a file is for reading, by its narrow path or, when that names nothing, by its wide one (looked at
// without reading it and without waiting on it).
platform::readablefile readableof(const char* path, const char16_t* wpath);

// The largest file of the program's folder that is read (the token stream reads no further).
inline constexpr std::int64_t kMaxSetupBytes = foundation::kMaxTextBytes;
// What a file of the program's folder is, looked at before its reader reads it.
enum class setupfile {
    readable,    // a regular file read through within kMaxSetupBytes: its reader reads it
    missing,     // nothing of that name: left to its reader, which passes it over
    refused,     // no regular file (a folder, a pipe, a device), or larger than kMaxSetupBytes by its size
                 // or by what it reads (a file of the system's that never ends): it would keep the run
                 // waiting or reading for good, so it is named on the console and counts as missing
    unreadable,  // there, but it does not open or its read fails (no permission, links that lead round)
};
struct setupcheck {
    setupfile state = setupfile::missing;
    int error = 0;  // of an unreadable one, as a Windows code
};
// Looks at the file by its narrow path or, when that names nothing readable, its wide one, and reads it
// through, without waiting, to learn that it ends within kMaxSetupBytes; names a refused one.
setupcheck checksetupfile(const programfile& f);
// Names a file of the program's folder that is there but cannot be read, with the run's consequence: at
// start-up no file is converted, at a file (the macro script) the run stops there.
void sayunreadable(const programfile& f, int error, bool atstart);

// Runs the narrow call on the narrow path and, when it does not return 0, the wide call on the wide path;
// returns the last result.
template <typename Narrow, typename Wide>
int narrowthenwide(const programfile& f, Narrow narrowcall, Wide widecall) {
    const int r = narrowcall(f.narrow.c_str());
    return r == 0 ? 0 : widecall(f.wide.c_str());
}

}  // namespace driver

// The driver's calls into the readers, writers and stores of the lower subsystems, gathered in one place.
// Results are those of the called services (0 done, -1 cannot open, 2 format, 3 unusable, 4 write error).
#pragma once

#include <cstddef>

namespace driver {

// Motion data.
int readvmdA(const char* path);
int readvmdW(const char16_t* wpath);
int distribute();
void sortchannels();
int vmdsortcopyA(const char* out, const char* in);
int vmdsortcopyW(const char16_t* out, const char16_t* in);
// The sorted copy and the converted file: an output that is the input itself (also through a link) is
// written beside it first and then put in its place.
int vmdmixcopysafeA(const char* out, const char* in);
int vmdmixcopysafeW(const char16_t* out, const char16_t* in);
void vmdfreebones();

// Configuration.
int setupfileA(const char* path);
int setupfileW(const char16_t* wpath);
int twistaxesreadA(const char* path);
int twistaxesreadW(const char16_t* wpath);
int twistaxeswriteA(const char* path);
int twistaxeswriteW(const char16_t* wpath);
int srcposeA(const char* path);
int srcposeW(const char16_t* wpath);
int modelposeA(const char* path, int which);
int modelposeW(const char16_t* wpath, int which);
void installpresetaxes();
// After a successful vmdsetup.ini: the slots the file did not name get the built-in axes, still unlearned.
void presetunlearnedaxes();
const char* setupmodelname();
void printtwistaxes();

// Mathematics.
void networksinit();

// Foundation: file tests and names as found on disk (empty when not found).
void foundnameA(char* out, std::size_t cap, const char* path);
void foundnameW(char16_t* out, std::size_t cap, const char16_t* wpath);

}  // namespace driver

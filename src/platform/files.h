// Files as Windows offers them: handles opened by UTF-16 paths (CreateFileW, ReadFile, WriteFile,
// CloseHandle, GetLastError) and C streams opened by narrow paths (fopen; the ANSI code page on Windows,
// Shift-JIS on the emulated system).
#pragma once

#include <cstdint>
#include <cstdio>

namespace platform {

using handle = int;
inline constexpr handle kInvalidHandle = -1;

// The Windows error codes the program's messages name.
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorAccessDenied = 5;

// CreateFileW(GENERIC_READ, shared with other readers only, OPEN_EXISTING): runs side by side read one
// file, and nobody writes it while it is open. A directory never opens.
handle createfile_read(const char16_t* wpath);
// CreateFileW(GENERIC_WRITE, shared for a deletion only, CREATE_ALWAYS): an existing file is truncated,
// and an interrupted run can delete its temporary file while it is open (platform/interrupt.h). On the
// emulated system a link of that name is not followed (the open fails).
handle createfile_write(const char16_t* wpath);
bool readfile(handle h, void* buf, std::uint32_t len, std::uint32_t* got);
bool writefile(handle h, const void* buf, std::uint32_t len, std::uint32_t* written);
bool closehandle(handle h);  // false when the close (the final write-back) failed
// The size in bytes of an open file (GetFileSizeEx), or -1 when it has none (not a regular file).
std::int64_t filesize(handle h);
std::int64_t filesize(std::FILE* stream);
int getlasterror();          // of the last failed call above, as a Windows code

// fopen on a narrow path; a '?' in the path (a character the narrow code page could not hold) simply
// fails, and a directory never opens as a file. The emulated system converts the Shift-JIS path to
// UTF-8 first, and a byte without a mapping fails too; it opens for writing ("w" modes) as
// createfile_write does, never through a link.
std::FILE* fopen_narrow(const char* path, const char* mode);

// From here on a write past the system's limit on the size of a file fails as on a full disk, and never
// ends the process (the emulated system ignores SIGXFSZ; Windows has no such limit). Called at start.
void failwritespastlimits();

}  // namespace platform

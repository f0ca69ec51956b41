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
// file, and nobody writes it while it is open. Only a regular file opens, and the open never waits: a
// folder, a pipe or a device is refused (kErrorAccessDenied), see readablefileA/W.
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
// fails, and a directory never opens as a file. For reading it opens a regular file only, as
// createfile_read does. The emulated system converts the Shift-JIS path to UTF-8 first (the bytes
// themselves where the host holds a name so, files-posix.h), and a byte without a mapping names nothing
// else; it opens for writing ("w" modes) as createfile_write does, never through a link.
std::FILE* fopen_narrow(const char* path, const char* mode);

// What a path names for reading, looked at without reading it and without waiting (a pipe waits for a
// writer when it is opened): nothing that opens (none), a regular file with its size, or anything else
// (special: a folder, a pipe, a device such as NUL or /dev/zero, a socket; on the emulated system also a
// name led through the process's own handles, as /dev/stdin is).
enum class filekind { none, regular, special };
struct readablefile {
    filekind kind = filekind::none;
    std::int64_t size = -1;  // of a regular file
};
readablefile readablefileA(const char* path);
readablefile readablefileW(const char16_t* wpath);

// From here on a write past the system's limit on the size of a file fails as on a full disk, and never
// ends the process (the emulated system ignores SIGXFSZ; Windows has no such limit). Called at start.
void failwritespastlimits();

}  // namespace platform

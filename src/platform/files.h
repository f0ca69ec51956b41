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
inline constexpr int kErrorNotReady = 21;               // a read that would wait (emulated)
inline constexpr int kErrorSharingViolation = 32;       // held by another (emulated: a lease)
inline constexpr int kErrorCantResolveFilename = 1921;  // links that lead round for good

// CreateFileW(GENERIC_READ, shared with other readers only, OPEN_EXISTING): runs side by side read one
// file, and nobody writes it while it is open. Only a regular file opens, and neither the open nor a read
// ever waits: a folder, a pipe or a device is refused (kErrorAccessDenied), see readablefileA/W, and a
// read of a file that has nothing to give yet (the emulated system's /proc/kmsg) fails.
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
// createfile_read does, and a read never waits. The emulated system converts the Shift-JIS path to UTF-8 first (the bytes
// themselves where the host holds a name so, files-posix.h), and a byte without a mapping names nothing
// else; it opens for writing ("w" modes) as createfile_write does, never through a link.
std::FILE* fopen_narrow(const char* path, const char* mode);

// What a path names for reading, looked at without reading it and without waiting (a pipe waits for a
// writer when it is opened): nothing (none: no such file, or no such folder on the way), a regular file
// with its size, anything else (special: a folder, a pipe, a device such as NUL or /dev/zero, a socket;
// on the emulated system also a name led through the process's own handles, as /dev/stdin is), or a name
// that does not open for reading for another reason (unreadable, with the error: no read permission 5,
// links that lead round 1921, a file another holds 32, ...).
enum class filekind { none, regular, special, unreadable };
struct readablefile {
    filekind kind = filekind::none;
    std::int64_t size = -1;       // of a regular file, as the system reports it
    int error = 0;                // of an unreadable one
    std::int64_t readbytes = -1;  // readthroughA/W: the bytes read (before a read failed), at most limit + 1;
                                  // -1 when not read
};
readablefile readablefileA(const char* path);
readablefile readablefileW(const char16_t* wpath);
// As readablefileA/W, and a regular file whose reported size is at most limit is read through, without
// waiting, to its end or past limit bytes (a file of the system's that reports no size or too small a
// one, as the emulated system's /proc/self/pagemap, reads on for gigabytes): readbytes tells how many
// were read. A read that fails makes the file unreadable, with the read's error.
readablefile readthroughA(const char* path, std::int64_t limit);
readablefile readthroughW(const char16_t* wpath, std::int64_t limit);

// From here on a write past the system's limit on the size of a file fails as on a full disk, and never
// ends the process (the emulated system ignores SIGXFSZ; Windows has no such limit). Called at start.
void failwritespastlimits();

}  // namespace platform

// File identity and replacement, for writing a file over one that is still to be read.
#pragma once

#include "platform/files.h"

#include <cstdint>
#include <cstdio>

namespace platform {

// True when both paths name one existing file (also through links); a path that cannot be converted or
// does not exist is never the same file.
bool samefileA(const char* a, const char* b);
bool samefileW(const char16_t* a, const char16_t* b);
// Replaces `to` by `from` in one step (MoveFileEx with replace); false on failure. A read-only `to` is
// never replaced, on either system.
bool replacefileA(const char* from, const char* to);
bool replacefileW(const char16_t* from, const char16_t* to);
// Gives `from` the name `to` in one step when no file or folder of that name exists (MoveFileEx without
// replace); false when one does or the move fails. Never replaces anything.
bool renamenewA(const char* from, const char* to);
bool renamenewW(const char16_t* from, const char16_t* to);
// Creates an empty file of that name and closes it, only when nothing of that name exists, not even a
// link that leads nowhere (CREATE_NEW; O_CREAT | O_EXCL | O_NOFOLLOW on the emulated system): the name is
// the caller's from then on, whoever else looks for a free one. `exists` when the name is taken, `failed`
// when the file cannot be made for another reason (a missing folder, no permission, no convertible path).
enum class newfile { created, exists, failed };
newfile createnewA(const char* path);
newfile createnewW(const char16_t* path);
// Deletes a file; false on failure.
bool deletefileA(const char* path);
bool deletefileW(const char16_t* path);

// Whether anything of that path exists (a file, a folder, a link, also one that leads nowhere), found
// without opening it.
bool pathexistsA(const char* path);
bool pathexistsW(const char16_t* path);

// What tells one state of a file from another: the file (volume and index), its size and the time of its
// last write. An open file that is not changed keeps its stamp.
struct filestamp {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::int64_t size = 0;
    std::int64_t written = 0;  // in the system's own units
    bool operator==(const filestamp&) const = default;
};
// The stamp of an open regular file (GetFileInformationByHandle); false when it has none.
bool filestampof(handle h, filestamp& out);
bool filestampof(std::FILE* stream, filestamp& out);

}  // namespace platform

// File identity and replacement, for writing a file over one that is still to be read.
#pragma once

namespace platform {

// True when both paths name one existing file (also through links); a path that cannot be converted or
// does not exist is never the same file.
bool samefileA(const char* a, const char* b);
bool samefileW(const char16_t* a, const char16_t* b);
// Replaces `to` by `from` in one step (MoveFileEx with replace); false on failure.
bool replacefileA(const char* from, const char* to);
bool replacefileW(const char16_t* from, const char16_t* to);
// Deletes a file; false on failure.
bool deletefileA(const char* path);
bool deletefileW(const char16_t* path);

// Whether a file or folder of that path exists; whether it is a folder.
bool pathexistsA(const char* path);
bool pathexistsW(const char16_t* path);
bool isdirectoryA(const char* path);
bool isdirectoryW(const char16_t* path);

}  // namespace platform

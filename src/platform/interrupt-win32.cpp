#include "platform/interrupt.h"

#include "platform/files-win32.h"

#include <string>
#include <windows.h>

namespace platform {

namespace {

// The run's temporary file and whether there is one. The console's handler runs on a thread of its own:
// the lock keeps it from seeing a name half made, or a file that has just taken its final name.
SRWLOCK g_lock = SRWLOCK_INIT;
wchar_t g_temporary[32768];
bool g_hastemporary = false;

// The lock is never given back: the run ends here, and the main thread neither renames nor makes another
// temporary file meanwhile. A file still open for writing is deleted all the same (writes share their
// deletion, files-win32.cpp): its name goes once the process has ended.
BOOL WINAPI onending(DWORD) {
    AcquireSRWLockExclusive(&g_lock);
    if (g_hastemporary) DeleteFileW(g_temporary);
    return FALSE;  // the system's own handler ends the process, as it would have
}

class heldlock {
public:
    heldlock() { AcquireSRWLockExclusive(&g_lock); }
    ~heldlock() { ReleaseSRWLockExclusive(&g_lock); }
    heldlock(const heldlock&) = delete;
    heldlock& operator=(const heldlock&) = delete;
};

// A narrow path converted exactly from the ANSI code page; empty when it names no file.
std::u16string widepath(const char* path) {
    std::u16string wide;
    if (path == nullptr || !sys::widefromnarrow(path, wide)) return {};
    return wide;
}
std::u16string widepath(const char16_t* path) { return path != nullptr ? std::u16string(path) : std::u16string(); }

template <typename Ch>
newfile createtemporary(const Ch* path, newfile (*create)(const Ch*)) {
    const heldlock held;
    const newfile r = create(path);
    if (r == newfile::created) {
        const std::u16string wide = widepath(path);
        g_hastemporary = !wide.empty() && wide.size() < sizeof g_temporary / sizeof g_temporary[0];
        if (g_hastemporary) {
            wide.copy(reinterpret_cast<char16_t*>(g_temporary), wide.size());
            g_temporary[wide.size()] = L'\0';
        }
    }
    return r;
}

template <typename Ch>
bool renametemporary(const Ch* from, const Ch* to, bool (*move)(const Ch*, const Ch*)) {
    const heldlock held;
    const bool moved = move(from, to);
    if (moved) g_hastemporary = false;
    return moved;
}

template <typename Ch>
bool deletetemporary(const Ch* path, bool (*remove)(const Ch*)) {
    const heldlock held;
    g_hastemporary = false;
    return remove(path);
}

}  // namespace

void removetemporaryoninterrupt() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(onending, TRUE);
}

newfile createtemporaryA(const char* path) { return createtemporary(path, createnewA); }
newfile createtemporaryW(const char16_t* path) { return createtemporary(path, createnewW); }

bool renametemporaryA(const char* from, const char* to, bool replace) {
    return renametemporary(from, to, replace ? replacefileA : renamenewA);
}
bool renametemporaryW(const char16_t* from, const char16_t* to, bool replace) {
    return renametemporary(from, to, replace ? replacefileW : renamenewW);
}

bool deletetemporaryA(const char* path) { return deletetemporary(path, deletefileA); }
bool deletetemporaryW(const char16_t* path) { return deletetemporary(path, deletefileW); }

}  // namespace platform

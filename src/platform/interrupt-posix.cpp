#include "platform/interrupt.h"

#include "platform/files-posix.h"
#include "platform/system.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// The run's temporary file as the host names it, and whether there is one. The handler only reads them;
// they change only while the ending signals wait (heldsignals), so it never sees half a name.
char g_temporary[4096];
volatile std::sig_atomic_t g_hastemporary = 0;

// Only what is safe in a signal handler: unlink, tcsetattr (the terminal given back), signal, raise.
void onendingsignal(int sig) {
    if (g_hastemporary != 0) ::unlink(g_temporary);
    sys::restoreterminal();
    ::signal(sig, SIG_DFL);
    ::raise(sig);  // delivered once the handler returns: the run ends as the signal ends it
}

sigset_t endingsignals() {
    sigset_t s;
    sigemptyset(&s);
    for (const int sig : kEndingSignals) sigaddset(&s, sig);
    return s;
}

// The ending signals wait while it lives.
class heldsignals {
public:
    heldsignals() {
        const sigset_t s = endingsignals();
        ::pthread_sigmask(SIG_BLOCK, &s, &old_);
    }
    ~heldsignals() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    heldsignals(const heldsignals&) = delete;
    heldsignals& operator=(const heldsignals&) = delete;

private:
    sigset_t old_;
};

bool hostpath(const char* path, char* out, std::size_t size) { return sys::narrowpath_to_host(path, out, size); }
bool hostpath(const char16_t* path, char* out, std::size_t size) { return sys::widepath_to_host(path, out, size); }

template <typename Ch>
newfile createtemporary(const Ch* path, newfile (*create)(const Ch*)) {
    const heldsignals held;
    const newfile r = create(path);
    if (r == newfile::created) g_hastemporary = hostpath(path, g_temporary, sizeof g_temporary) ? 1 : 0;
    return r;
}

template <typename Ch>
bool renametemporary(const Ch* from, const Ch* to, bool (*move)(const Ch*, const Ch*)) {
    const heldsignals held;
    const bool moved = move(from, to);
    if (moved) g_hastemporary = 0;
    return moved;
}

template <typename Ch>
bool deletetemporary(const Ch* path, bool (*remove)(const Ch*)) {
    const heldsignals held;
    g_hastemporary = 0;
    return remove(path);
}

}  // namespace

void removetemporaryoninterrupt() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (const int sig : kEndingSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        struct sigaction sa {};
        sa.sa_handler = onendingsignal;
        sa.sa_mask = endingsignals();
        ::sigaction(sig, &sa, nullptr);
    }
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

#include "foundation/keypoll.h"

#include "platform/terminal.h"

namespace foundation {

KeyPollState keys;

int pollkey() {
    // Nothing to pump: the emulated system has no window messages. One console event at most.
    const int c = platform::readconsolekey();
    if (c > 0) keys.notedkey = static_cast<signed char>(static_cast<unsigned char>(c));
    return keys.notedkey;
}

int getkey() {
    const int k = keys.notedkey;
    keys.notedkey = 0;
    return k;
}

int takekey() { return pollkey() != 0 ? getkey() : 0; }

}  // namespace foundation

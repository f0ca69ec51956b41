// The console's input side: a non-blocking poll for one key.
//
// On a terminal stdin the terminal is put once into raw, no-echo mode (signals still on, so Ctrl+C ends
// the program) and restored at exit; one byte at most is read per call without waiting. When stdin is
// not a terminal nothing is read. Tests queue keys with scriptkeys; queued keys are taken first.
#pragma once

#include <string>

namespace platform {

// The next key byte (1..255), or -1 when no key is waiting.
int readconsolekey();

// For tests: bytes that readconsolekey returns one per call before it looks at the terminal.
void scriptkeys(const std::string& bytes);
void clearscriptedkeys();

// True when stdin is a terminal.
bool stdinisterminal();

}  // namespace platform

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

// Whether boxes, the dialog and the key poll may talk with the terminal: stdin is a terminal and neither
// the environment (VMDCONV_NONINTERACTIVE set and not "0") nor a test has turned that off.
inline constexpr const char* kNonInteractiveEnv = "VMDCONV_NONINTERACTIVE";
bool interactive();
void setinteractive(bool allowed);  // tests turn it off so that nothing ever waits for a person; off
                                    // also gives a terminal in raw mode back

// Reads one line from the terminal in its normal (echoing, line-buffered) mode, without the newline;
// false at end of input or on an error.
bool readterminalline(std::string& line);

}  // namespace platform

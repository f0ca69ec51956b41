#include "platform/terminal.h"

#include "platform/system.h"
#include "platform/textconv.h"

#include <windows.h>

namespace platform {

void sys::restoreterminal() {}  // the console input is only peeked at: its mode is never changed

// Window messages are pumped first (a long computation keeps the process answering), then one console
// input event is taken: a key pressed with a character is the key.
int sys::readkey() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return -1;
    INPUT_RECORD rec;
    DWORD n = 0;
    if (!PeekConsoleInputA(in, &rec, 1, &n) || n == 0) return -1;
    if (!ReadConsoleInputA(in, &rec, 1, &n) || n == 0) return -1;
    if (rec.EventType != KEY_EVENT || !rec.Event.KeyEvent.bKeyDown) return -1;
    const auto c = static_cast<unsigned char>(rec.Event.KeyEvent.uChar.AsciiChar);
    return c == 0 ? -1 : c;
}

bool stdinisterminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

// A line typed on the console (UTF-16, given back as UTF-8), or read from whatever stdin is.
bool readterminalline(std::string& line) {
    line.clear();
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (stdinisterminal()) {
        std::u16string typed;
        for (;;) {
            wchar_t buf[256];
            DWORD n = 0;
            if (!ReadConsoleW(in, buf, 256, &n, nullptr) || n == 0) break;
            typed.append(reinterpret_cast<const char16_t*>(buf), n);
            if (typed.find(u'\n') != std::u16string::npos || typed.size() > 65536) break;
        }
        const bool any = !typed.empty();
        const std::size_t end = typed.find_first_of(u"\r\n");
        line = utf16_to_utf8(typed.substr(0, end));
        return any;
    }
    for (;;) {
        char c = 0;
        DWORD n = 0;
        if (!ReadFile(in, &c, 1, &n, nullptr) || n == 0) return !line.empty();
        if (c == '\n') return true;
        if (c != '\r') line.push_back(c);
        if (line.size() > 65536) return true;
    }
}

}  // namespace platform

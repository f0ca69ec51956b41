// What the tests need of Windows: the environment and child processes.
#include "support/support.h"

#include "platform/console.h"
#include "platform/textconv.h"

#include <cstdlib>
#include <memory>
#include <windows.h>

namespace testsupport {

namespace {

std::wstring wide(const std::string& utf8) {
    const std::u16string w = platform::utf8_to_utf16(utf8);
    return std::wstring(w.begin(), w.end());
}

// One argument as the C runtime's split (CommandLineToArgvW) gives it back.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring q = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q.push_back(c);
    }
    q.append(backslashes * 2, L'\\');
    q.push_back(L'"');
    return q;
}

std::string textmode(std::string s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
    return out;
}

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

std::FILE* openfile(const std::string& utf8path, const char* mode) {
    return _wfopen(wide(utf8path).c_str(), wide(mode).c_str());
}

// The console reads the environment again at its next write.
void setenv(const char* name, const char* value) {
    _putenv_s(name, value);
    platform::resetconsole();
}

// An empty value removes the variable.
void unsetenv(const char* name) {
    _putenv_s(name, "");
    platform::resetconsole();
}

FileSizeLimit::FileSizeLimit(std::uint64_t) {}
FileSizeLimit::~FileSizeLimit() = default;

std::string programfile(const std::string& name) { return name + ".exe"; }

namespace {

// A program started and not yet waited for, with the files its output goes to.
struct startedprogram {
    HANDLE process = nullptr;
    HANDLE handles[3] = {};  // its stdin, stdout and stderr
    std::unique_ptr<TempDir> io = std::make_unique<TempDir>();
    std::string outp = io->file("stdout.txt"), errp = io->file("stderr.txt");
};

startedprogram start(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                     const std::map<std::string, std::string>& env) {
    startedprogram s;
    std::wstring line = quoted(wide(exe));
    for (const std::string& a : args) line += L" " + quoted(wide(a));

    // The child inherits this process's environment with the variables set for its start.
    std::map<std::string, std::pair<bool, std::wstring>> saved;
    for (const auto& [k, v] : env) {
        wchar_t buf[32768];
        const DWORD n = GetEnvironmentVariableW(wide(k).c_str(), buf, 32768);
        saved[k] = {n > 0 && n < 32768, std::wstring(buf, n > 0 && n < 32768 ? n : 0)};
        SetEnvironmentVariableW(wide(k).c_str(), wide(v).c_str());
    }
    s.handles[0] = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    s.handles[1] = inheritable(wide(s.outp), GENERIC_WRITE, CREATE_ALWAYS);
    s.handles[2] = inheritable(wide(s.errp), GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = s.handles[0];
    si.hStdOutput = s.handles[1];
    si.hStdError = s.handles[2];
    PROCESS_INFORMATION pi{};
    const std::wstring dir = wide(folder);
    if (CreateProcessW(wide(exe).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi)) {
        s.process = pi.hProcess;
        CloseHandle(pi.hThread);
    }
    for (const auto& [k, v] : saved) SetEnvironmentVariableW(wide(k).c_str(), v.first ? v.second.c_str() : nullptr);
    return s;
}

processresult finish(startedprogram& s, const std::map<std::string, std::string>& env, int seconds = 0) {
    processresult r;
    if (s.process != nullptr) {
        if (WaitForSingleObject(s.process, seconds > 0 ? static_cast<DWORD>(seconds) * 1000 : INFINITE) ==
            WAIT_TIMEOUT) {
            r.timedout = true;
            TerminateProcess(s.process, 1);
            WaitForSingleObject(s.process, INFINITE);
        }
        DWORD code = 0;
        GetExitCodeProcess(s.process, &code);
        r.code = static_cast<int>(code);
        CloseHandle(s.process);
    }
    for (const HANDLE h : s.handles) CloseHandle(h);
    // What the console shows: its code page's text (the one the program was told, else the system's).
    const auto cp = env.find(platform::kConsoleCpEnv);
    const int shown = cp != env.end() ? std::atoi(cp->second.c_str()) : platform::consoleoutputcp();
    r.out = textmode(readfile(s.outp));
    if (shown == 932) r.out = platform::sjis_to_utf8(r.out);
    r.err = textmode(readfile(s.errp));
    return r;
}

}  // namespace

processresult runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         const std::map<std::string, std::string>& env) {
    startedprogram s = start(exe, args, folder, env);
    return finish(s, env);
}

std::vector<processresult> runprograms(const std::string& exe, const std::vector<std::vector<std::string>>& argsets,
                                       const std::string& folder, const std::map<std::string, std::string>& env) {
    std::vector<startedprogram> started;
    for (const auto& args : argsets) started.push_back(start(exe, args, folder, env));
    std::vector<processresult> results;
    for (startedprogram& s : started) results.push_back(finish(s, env));
    return results;
}

// No limits here but the time (kChildLimits is false): the program runs as it would without them.
processresult runprogram(const std::string& exe, const std::vector<std::string>& args, const std::string& folder,
                         const std::map<std::string, std::string>& env, const childlimits& limits) {
    startedprogram s = start(exe, args, folder, env);
    return finish(s, env, limits.seconds);
}

}  // namespace testsupport

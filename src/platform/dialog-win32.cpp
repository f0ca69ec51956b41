#include "platform/dialog.h"

#include "platform/system.h"
#include "platform/textconv.h"

#include <windows.h>
#include <commdlg.h>

namespace platform {

namespace {

std::u16string wide(const std::string& utf8) { return utf8_to_utf16(utf8); }
LPCWSTR w(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

std::string currentfolder() {
    wchar_t buf[MAX_PATH + 1];
    const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, buf);
    if (n == 0 || n > MAX_PATH) return ".";
    return utf16_to_utf8(std::u16string(reinterpret_cast<const char16_t*>(buf), n));
}

bool absolute(const std::string& p) {
    return (!p.empty() && (p[0] == '\\' || p[0] == '/')) || (p.size() >= 2 && p[1] == ':');
}

}  // namespace

bool sys::isregularfile(const std::string& pathutf8) {
    const DWORD a = GetFileAttributesW(w(wide(pathutf8)));
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string sys::dialogpath(const openfilerequest& req, const std::string& typedutf8) {
    if (absolute(typedutf8)) return typedutf8;
    std::string dir = req.initialdir.empty() ? currentfolder() : req.initialdir;
    if (!absolute(dir)) dir = currentfolder() + "\\" + dir;
    if (dir.back() != '\\' && dir.back() != '/') dir.push_back('\\');
    return dir + typedutf8;
}

// GetOpenFileNameW with the record of the Windows 98 era (no fields added after it), as the program has
// always filled it.
bool sys::opendialog(const openfilerequest& req, std::string& chosenutf8, unsigned& extendederror) {
    std::u16string filters;
    for (const auto& [text, pattern] : req.filters) {
        filters += wide(text) + u'\0';
        filters += wide(pattern) + u'\0';
    }
    filters += u'\0';
    std::u16string dir = wide(req.initialdir);
    for (char16_t& c : dir)
        if (c == u'/') c = u'\\';
    const std::u16string title = wide(req.title);
    const std::u16string defext = wide(req.defext);
    wchar_t file[MAX_PATH] = {};
    const std::u16string name = wide(req.initialname);
    if (name.size() < MAX_PATH) std::copy(name.begin(), name.end(), file);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    ofn.lpstrFilter = w(filters);
    ofn.nFilterIndex = static_cast<DWORD>(req.filterindex);
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = dir.empty() ? nullptr : w(dir);
    ofn.lpstrTitle = w(title);
    ofn.Flags = req.flags;
    ofn.lpstrDefExt = defext.empty() ? nullptr : w(defext);
    std::fflush(stdout);
    if (!GetOpenFileNameW(&ofn)) {
        extendederror = CommDlgExtendedError();
        return false;
    }
    extendederror = 0;
    chosenutf8 = utf16_to_utf8(reinterpret_cast<const char16_t*>(file));
    return true;
}

}  // namespace platform

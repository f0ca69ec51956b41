#include "foundation/filedialog.h"

#include "foundation/paths.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/textconv.h"

#include <cstring>
#include <string>

namespace foundation {

namespace {

using FilterList = std::vector<std::pair<std::string, std::string>>;

constexpr unsigned kFileMustExistPathMustExist = 0x1800;
constexpr unsigned kBufferTooSmall = 0x3003;

void addimagefilters(FilterList& f) {
    f.push_back({"Image Files  (*.bmp;*.gif;*.avi;*.png;*.psd;*.jpg;*.jpe)", "*.BMP;*.GIF;*.AVI;*.PNG;*.PSD;*.JPG;*.JPE"});
    f.push_back({"BMP Files  (*.bmp)", "*.BMP"});
    f.push_back({"PNG Files  (*.png)", "*.PNG"});
    f.push_back({"PSD Files  (*.psd)", "*.PSD"});
    f.push_back({"JPEG Files  (*.jpg;*.jpe)", "*.JPG;*.JPE"});
    f.push_back({"GIF Files  (*.gif)", "*.GIF"});
    f.push_back({"AVI Files  (*.avi)", "*.AVI"});
}

void addscriptfilters(FilterList& f) {
    f.push_back({"Script Files  (*.txt;*.ini;*.fdw)", "*.TXT;*.INI;*.FDW"});
    f.push_back({"Text Files  (*.txt)", "*.TXT"});
    f.push_back({"INI Files  (*.ini)", "*.INI"});
}

platform::openfilerequest makerequest(int kind) {
    platform::openfilerequest r;
    switch (kind) {
        case 1: addimagefilters(r.filters); break;
        case 2: addscriptfilters(r.filters); break;
        case 3:
            addscriptfilters(r.filters);
            addimagefilters(r.filters);
            break;
        case 4: r.filters.push_back({"MMD Motion File  (*.vmd)", "*.VMD"}); break;
        case 5: r.filters.push_back({"VRM Model File  (*.vrm)", "*.VRM"}); break;
        case 6: r.filters.push_back({"MMD Model File  (*.pmx)", "*.PMX"}); break;
        default: break;
    }
    r.filters.push_back({"All Files  (*.*)", "*.*"});
    if (kind == 4) {
        r.title = "Open MMD Motion File";
        r.defext = "vmd";
    } else {
        switch (kind & 3) {
            case 3: r.title = "Open Source File"; break;
            case 1:
                r.title = "Open Image File";
                r.defext = "bmp";
                break;
            case 2:
                r.title = "Open Script File";
                r.defext = "txt";
                break;
            default:
                r.title = "Open File";
                r.defext = "txt";
                break;
        }
    }
    r.flags = kFileMustExistPathMustExist;
    return r;
}

const char* reasonname(unsigned code) {
    switch (code) {
        case 0xFFFF: return "CDERR_DIALOGFAILURE.\n";
        case 0x0006: return "CDERR_FINDRESFAILURE.\n";
        case 0x0004: return "CDERR_NOHINSTANCE.\n";
        case 0x0002: return "CDERR_INITIALIZATION.\n";
        case 0x000B: return "CDERR_NOHOOK.\n";
        case 0x0008: return "CDERR_LOCKRESFAILURE.\n";
        case 0x0003: return "CDERR_NOTEMPLATE.\n";
        case 0x0007: return "CDERR_LOADRESFAILURE.\n";
        case 0x0001: return "CDERR_STRUCTSIZE.\n";
        case 0x0005: return "CDERR_LOADSTRFAILURE.\n";
        case 0x3003: return "FNERR_BUFFERTOOSMALL.\n";
        case 0x0009: return "CDERR_MEMALLOCFAILURE.\n";
        case 0x3002: return "FNERR_INVALIDFILENAME.\n";
        case 0x000A: return "CDERR_MEMLOCKFAILURE.\n";
        case 0x3001: return "FNERR_SUBCLASSFAILURE.\n";
        default: return nullptr;
    }
}

int reportfailure(unsigned reason) {
    if (reason == 0)
        platform::conputs("\nCanceled File-Open Dialog Box. ");
    else
        platform::conprintf("\nFailed Opening File-Open Dialog Box: %04X ", 0u);
    platform::conprintf("(stat=%04X).\n", reason);
    if (const char* name = reasonname(reason)) platform::conputs(name);
    return -1;
}

// The dialog over UTF-8 pieces of the initial path; the chosen path in UTF-8, or the failure reason.
bool rundialog(int kind, const std::string& dir, const std::string& name, bool vmdext, std::string& chosen,
               unsigned& reason) {
    platform::openfilerequest r = makerequest(kind);
    r.initialdir = dir;
    r.initialname = name;
    r.filterindex = (kind == 4 && vmdext) ? 1 : 0;
    if (platform::getopenfilename(r, chosen)) return true;
    reason = platform::commdlgextendederror();
    return false;
}

}  // namespace

int openfiledlgW(char16_t* out, int kind, const char16_t* initialpath) {
    char16_t dir[kMaxPath], name[kMaxPath], ext[kMaxPath];
    const char16_t* init = initialpath != nullptr ? initialpath : u"";
    getdirW(dir, init);
    cutdirsepW(dir);
    getfnameW(name, init);
    getextW(ext, init);
    std::string chosen;
    unsigned reason = 0;
    if (!rundialog(kind, platform::utf16_to_utf8(dir), platform::utf16_to_utf8(name), prefixcmpiW(ext, u".VMD") == 0 && ext[0] != 0,
                   chosen, reason))
        return reportfailure(reason);
    const std::u16string w = platform::utf8_to_utf16(chosen);
    if (w.size() + 1 > kMaxPath) return reportfailure(kBufferTooSmall);
    if (out != nullptr) {
        std::memcpy(out, w.c_str(), (w.size() + 1) * sizeof(char16_t));
    }
    return 0;
}

int openfiledlgA(char* out, int kind, const char* initialpath) {
    char dir[kMaxPath], name[kMaxPath], ext[kMaxPath];
    const char* init = initialpath != nullptr ? initialpath : "";
    getdirA(dir, init);
    cutdirsepA(dir);
    getfnameA(name, init);
    getextA(ext, init);
    std::string chosen;
    unsigned reason = 0;
    if (!rundialog(kind, platform::sjis_to_utf8(dir), platform::sjis_to_utf8(name), prefixcmpiA(ext, ".VMD") == 0 && ext[0] != 0,
                   chosen, reason))
        return reportfailure(reason);
    const std::string a = platform::utf8_to_sjispath(chosen);
    if (a.size() + 1 > kMaxPath) return reportfailure(kBufferTooSmall);
    if (out != nullptr) std::memcpy(out, a.c_str(), a.size() + 1);
    return 0;
}

}  // namespace foundation

#include "driver/pathbuf.h"

#include "driver/driverstate.h"
#include "foundation/channels.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "platform/console.h"
#include "platform/textconv.h"

#include <cstring>
#include <vector>

namespace driver {

bool copynarrow(char* dst, std::size_t cap, const char* src) {
    const std::size_t n = std::strlen(src);
    if (n + 1 > cap) {
        dst[0] = '\0';
        return false;
    }
    std::memcpy(dst, src, n + 1);
    return true;
}

bool copywide(char16_t* dst, std::size_t cap, const std::u16string& src) {
    if (src.size() + 1 > cap) {
        dst[0] = 0;
        return false;
    }
    std::memcpy(dst, src.data(), src.size() * sizeof(char16_t));
    dst[src.size()] = 0;
    return true;
}

bool copywide(char16_t* dst, std::size_t cap, const char16_t* src) {
    return copywide(dst, cap, widestring(src, 4096));
}

std::u16string widestring(const char16_t* w, std::size_t cap) {
    std::u16string s;
    if (w == nullptr) return s;
    for (std::size_t i = 0; i < cap && w[i] != 0; ++i) s.push_back(w[i]);
    return s;
}

namespace {

// The path as a message shows it: whole up to kMaxPath - 1 bytes, else its first and last bytes around
// " ... ", cut between characters.
std::string shownpath(const std::string& p) {
    if (p.size() < kMaxPath) return p;
    std::vector<std::size_t> starts;  // where each character begins
    for (std::size_t i = 0; i < p.size(); ++i) {
        starts.push_back(i);
        const auto c = static_cast<unsigned char>(p[i]);
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < p.size()) ++i;
    }
    constexpr std::size_t kHead = 128, kTail = 96;
    std::size_t head = 0, tail = p.size();
    for (const std::size_t s : starts) {
        if (s <= kHead) head = s;
        if (s >= p.size() - kTail && tail == p.size()) tail = s;
    }
    return p.substr(0, head) + " ... " + p.substr(tail);
}

}  // namespace

void saypathtoolong(const std::string& narrow, const std::u16string& wide) {
    const std::string shown = shownpath(narrow.empty() ? platform::utf16_to_sjis(wide) : narrow);
    if (foundation::run.japanese())
        platform::conprintf(SJ("パスが長すぎます: %s \n"), shown.c_str());
    else
        platform::conprintf("Path too long: %s \n", shown.c_str());
}

bool canopenA(const char* path) {
    if (path == nullptr || path[0] == '\0' || foundation::rfopenquietA(path) != 0) return false;
    foundation::rfclose();
    return true;
}

bool canopenW(const char16_t* wpath) {
    if (wpath == nullptr || wpath[0] == 0 || foundation::rfopenquietW(wpath) != 0) return false;
    foundation::rfclose();
    return true;
}

void foundnameA(char* out, std::size_t cap, const char* path) {
    out[0] = '\0';
    if (canopenA(path)) foundation::getfnameA(out, path, cap);
}

void foundnameW(char16_t* out, std::size_t cap, const char16_t* wpath) {
    out[0] = 0;
    if (canopenW(wpath)) foundation::getfnameW(out, wpath, cap);
}

namespace {

// The narrow path's answer, or the wide path's when the narrow one names nothing that opens and the wide
// one names something (as the readers try the narrow path first and the wide one after).
template <typename Narrow, typename Wide>
platform::readablefile narrowthenwidelook(const char* path, const char16_t* wpath, Narrow narrow, Wide wide) {
    platform::readablefile r;
    if (path != nullptr && path[0] != '\0') r = narrow(path);
    if ((r.kind == platform::filekind::none || r.kind == platform::filekind::unreadable) && wpath != nullptr &&
        wpath[0] != 0) {
        const platform::readablefile w = wide(wpath);
        if (w.kind != platform::filekind::none) r = w;
    }
    return r;
}

std::string shownname(const programfile& f) { return f.narrow.empty() ? platform::utf16_to_sjis(f.wide) : f.narrow; }

}  // namespace

platform::readablefile readableof(const char* path, const char16_t* wpath) {
    return narrowthenwidelook(path, wpath, platform::readablefileA, platform::readablefileW);
}

setupcheck checksetupfile(const programfile& f) {
    const platform::readablefile r = narrowthenwidelook(
        f.narrow.c_str(), f.wide.c_str(), [](const char* p) { return platform::readthroughA(p, kMaxSetupBytes); },
        [](const char16_t* p) { return platform::readthroughW(p, kMaxSetupBytes); });
    const std::string name = shownname(f);
    const bool jp = foundation::run.japanese();
    switch (r.kind) {
        case platform::filekind::none: return {setupfile::missing, 0};
        case platform::filekind::unreadable: return {setupfile::unreadable, r.error};
        case platform::filekind::special:
            platform::conprintf(
                jp ? SJ("%s は通常のファイルではありません (フォルダ、パイプ、デバイス): 読み込みません. \n")
                   : "%s is not a regular file (a folder, a pipe or a device): not read. \n",
                name.c_str());
            return {setupfile::refused, 0};
        case platform::filekind::regular: break;
    }
    if (r.size > kMaxSetupBytes) {
        platform::conprintf(jp ? SJ("%s は 64 MB を超えています (%lld バイト): 読み込みません. \n")
                               : "%s is larger than 64 MB (%lld bytes): not read. \n",
                            name.c_str(), static_cast<long long>(r.size));
        return {setupfile::refused, 0};
    }
    if (r.readbytes > kMaxSetupBytes) {  // its size said less: a file of the system's that reads on
        platform::conprintf(jp ? SJ("%s は 64 MB を超えています (%lld バイトを超えて読めます): 読み込みません. \n")
                               : "%s is larger than 64 MB (it reads on past %lld bytes): not read. \n",
                            name.c_str(), static_cast<long long>(kMaxSetupBytes));
        return {setupfile::refused, 0};
    }
    return {setupfile::readable, 0};
}

void sayunreadable(const programfile& f, int error, bool atstart) {
    const std::string name = shownname(f);
    if (foundation::run.japanese())
        platform::conprintf(atstart ? SJ("%s を読めません (エラー %d): ファイルを変換しません. \n")
                                    : SJ("%s を読めません (エラー %d): ここで終了します. \n"),
                            name.c_str(), error);
    else
        platform::conprintf(atstart ? "%s cannot be read (error %d): no file is converted. \n"
                                    : "%s cannot be read (error %d): the run stops here. \n",
                            name.c_str(), error);
}

programfile::programfile(const char* name)
    : narrow(std::string(drv.start.programdir) + name),
      wide(widestring(drv.start.programdirW, kMaxPath) + platform::sjis_to_utf16(name)) {}

}  // namespace driver

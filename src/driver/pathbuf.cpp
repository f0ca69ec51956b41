#include "driver/pathbuf.h"

#include "driver/driverstate.h"
#include "foundation/channels.h"
#include "foundation/paths.h"
#include "platform/textconv.h"

#include <cstring>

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

programfile::programfile(const char* name)
    : narrow(std::string(drv.programdir) + name),
      wide(widestring(drv.programdirW, kMaxPath) + platform::sjis_to_utf16(name)) {}

}  // namespace driver

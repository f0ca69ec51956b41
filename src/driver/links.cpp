#include "driver/links.h"

#include "driver/driverstate.h"
#include "driver/outio.h"

#include "foundation/arglist.h"
#include "foundation/channels.h"
#include "foundation/paths.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/textconv.h"

#include <cstring>

namespace driver {


std::u16string widestring(const char16_t* w, std::size_t cap) {
    std::u16string s;
    if (w == nullptr) return s;
    for (std::size_t i = 0; i < cap && w[i] != 0; ++i) s.push_back(w[i]);
    return s;
}

std::u16string sjistowide(const char* sjis) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(sjis);
    while (*p != 0) {
        unsigned code = *p;
        if (platform::isdbcslead(*p) && p[1] != 0) {
            code = (static_cast<unsigned>(p[0]) << 8) | p[1];
            p += 2;
        } else {
            ++p;
        }
        const char32_t cp = platform::sjis_to_codepoint(code);
        if (cp == 0) {
            out.push_back(u'?');
        } else if (cp > 0xFFFF) {
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string widetosjis(const char16_t* w) {
    return platform::utf8_to_sjis(platform::utf16_to_utf8(widestring(w)));
}

std::string utf8tosjis(const std::string& utf8) { return platform::utf8_to_sjis(utf8); }

std::string widetoutf8(const char16_t* w) { return platform::utf16_to_utf8(widestring(w)); }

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

// The run's argument lists are foundation::arglistA and arglistW; these read and grow them.
void clearargs() { foundation::args.reset(); }

bool addargA(const char* sjis) { return foundation::addargA(foundation::arglistA, sjis) == 0; }
bool addargW(const char16_t* w) { return foundation::addargW(foundation::arglistW, w) == 0; }

int argcountA() { return foundation::arglistA.count; }
int argcountW() { return foundation::arglistW.count; }
const char* argA(int i) { return i >= 0 && i < argcountA() ? foundation::arglistA.argv[i] : ""; }
const char16_t* argW(int i) { return i >= 0 && i < argcountW() ? foundation::arglistW.argv[i] : u""; }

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

const char* vmdmodelname() { return motion::mot.vmdmodelname; }

void foundnameA(char* out, std::size_t cap, const char* path) {
    out[0] = '\0';
    if (canopenA(path)) foundation::getfnameA(out, path, cap);
}

void foundnameW(char16_t* out, std::size_t cap, const char16_t* wpath) {
    out[0] = 0;
    if (canopenW(wpath)) foundation::getfnameW(out, wpath, cap);
}


}  // namespace driver

namespace driver {

void resetdriver() {
    drv.reset();
    clearargs();
    platform::clearboxes();
}

}  // namespace driver

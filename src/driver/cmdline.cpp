#include "driver/cmdline.h"

#include "config/optionset.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "foundation/arglist.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/fileid.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace driver {

using foundation::opt;
using platform::conprintf;
using platform::conputs;

long cmdstrtol(const char*& cur) {
    const char* p = cur;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (v <= static_cast<long long>(INT32_MAX) + 1) v = v * 10 + (*p - '0');
    }
    cur = p;
    if (neg) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    return static_cast<long>(v);
}

double cmdstrtod(const char*& cur) {
    const char* p = cur;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    std::string num;
    if (*p == '+' || *p == '-') num.push_back(*p++);
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        num.push_back(*p++);
        digits = true;
    }
    if (*p == '.') {
        num.push_back(*p++);
        while (*p >= '0' && *p <= '9') {
            num.push_back(*p++);
            digits = true;
        }
    }
    if (!digits) return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        std::string ex = "e";
        if (*q == '+' || *q == '-') ex.push_back(*q++);
        if (*q >= '0' && *q <= '9') {
            while (*q >= '0' && *q <= '9') ex.push_back(*q++);
            num += ex;
            p = q;
        }
    }
    cur = p;
    return std::strtod(num.c_str(), nullptr);  // the program never changes the C locale
}

namespace {

const config::optiondesc* findkeyword(const std::string& word) {
    return config::findoption(word.c_str(), config::optsource::cmdline);
}

bool continues(const std::string& prefix) { return config::keywordcontinues(prefix, config::optsource::cmdline); }

// The prefix as the messages write it: "k" and "name" in lower case.
std::string shown(const std::string& word) {
    std::string s = word;
    if (s.rfind("NAME", 0) == 0) {
        s.replace(0, 4, "name");
    } else if (s.rfind("NAM", 0) == 0 || s.rfind("NA", 0) == 0) {
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    } else if (s.size() >= 2 && s[0] == 'K' && std::strchr("LMRS", s[1]) != nullptr) {
        s[0] = 'k';
    }
    return "-" + s;
}

bool inlist(const std::string& w, std::initializer_list<const char*> list) {
    for (const char* l : list)
        if (w == l) return true;
    return false;
}

// The message of a dead end inside a keyword (the byte c did not fit).
void deadend(const std::string& p, unsigned char c, bool rescan) {
    if (inlist(p, {"AE", "AT", "SL", "SO", "SOR", "W", "WA", "WAI", "WAIS", "WAIST", "WAISTD", "WT"})) return;
    if (rescan && inlist(p, {"E", "KS", "KSL", "L", "MX", "MXG", "MXGT", "MXL", "MXLI", "MXLIK", "MXM", "MXMT", "MXS",
                             "MXT", "NA", "NAM", "P", "RM"}))
        return;
    if (p == "E") return (void)conputs("-EH: syntax error. \n");
    if (p == "NA" || p == "NAM") return (void)conputs("-na: syntax error. \n");
    if (p == "NAMELT" || p == "NAMERT") return (void)conprintf("%s: syntax error \n", shown(p).c_str());
    if (p == "P" || p == "RM") return (void)conprintf("Illegal option %s. \n", shown(p).c_str());
    if (inlist(p, {"LB", "LBC", "LBCT", "LBCTR", "LBCTRD"}))
        return (void)conprintf("%s%c: syntax error. \n", shown(p).c_str(), c);
    if (p.rfind("PC", 0) == 0 || p.rfind("RE", 0) == 0)
        return (void)conprintf("Illegal option %s%c. \n", shown(p).c_str(), c);
    conprintf("%s: syntax error. \n", shown(p).c_str());
}

void optionerror(unsigned char c) {
    conprintf("\nOption error: <%c> %02X", c, static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c))));
}

using config::optiondesc;
using config::valuekind;
constexpr config::optsource kCmd = config::optsource::cmdline;

const config::sourcecolumn& column(const optiondesc& d) { return d.src[static_cast<int>(kCmd)]; }

void store(const optiondesc& d, const config::optionvalue& v) { config::storeoption(d, kCmd, v); }

void readframelist(const optiondesc& d, const char*& cur, bool rescan) {
    for (;;) {
        if (*cur == ',') {
            ++cur;
            continue;
        }
        if (*cur < '0' || *cur > '9') break;
        const long f = cmdstrtol(cur);
        if (!rescan) config::appendresetframe(d, static_cast<std::int32_t>(f));
    }
}

// A name text: quoted or bare; returns the bytes read (the closing quote consumed). With limit > 0 a quoted
// text stops after that many bytes, leaving the cursor on the next one.
std::string readname(const char*& cur, std::size_t limit) {
    std::string s;
    if (*cur == '\'' || *cur == '"') {
        const char q = *cur++;
        while (*cur != '\0' && *cur != q) {
            if (limit > 0 && s.size() >= limit) return s;
            s.push_back(*cur++);
        }
        if (*cur == q) ++cur;
        return s;
    }
    while (*cur != '\0' && *cur != ' ') s.push_back(*cur++);
    return s;
}

void readfnfix(const optiondesc& d, const char*& cur, bool rescan) {
    if (*cur == '=') ++cur;
    const bool quoted = *cur == '\'' || *cur == '"';
    std::string s = readname(cur, rescan ? 32 : 0);
    if (!rescan) return;
    if (!quoted && s.size() > 32) s.resize(32);
    config::optionvalue v;
    v.present = true;
    v.text = s.c_str();
    store(d, v);
}

// The bounded kinds: a number whose first byte is tested, in a range; factors and fraction switches may
// go without one.
void readrange(const optiondesc& d, const char*& cur, bool rescan) {
    const config::sourcecolumn& col = column(d);
    const unsigned char c = static_cast<unsigned char>(*cur);
    const bool optional = d.kind == valuekind::factor || d.kind == valuekind::fracswitch;
    const bool fits = (c >= '0' && c <= '9') || c == '.' || (c == '-' && !col.fractionfirst);
    if (!fits) {
        if (optional) {
            if (!rescan) store(d, config::optionvalue{});
            return;
        }
        if (rescan && col.rescanquietfirst) return;
        config::printnonumber(d, kCmd, c);
        return;
    }
    config::optionvalue v;
    v.present = true;
    v.number = cmdstrtod(cur);
    if (!rescan) {
        store(d, v);
        return;
    }
    // The re-scan stores nothing; it repeats the out-of-range text of the keywords that are not quiet.
    if (col.rescanquietrange || (v.number >= col.lo && v.number <= col.hi)) return;
    if (col.outofrange != nullptr) conprintf(col.outofrange, v.number);
    if (col.outofrange2 != nullptr) conprintf(col.outofrange2, v.number);
}

// Reads the value of a keyword at the cursor by the command line's grammar of its kind. The first pass
// stores it; the re-scan only reads over it (and stores -FNFIX).
void readvalue(const optiondesc& d, const char*& cur, bool rescan) {
    if (d.kind != valuekind::filename && d.kind != valuekind::ignored && *cur == '=') ++cur;
    config::optionvalue v;
    switch (d.kind) {
        case valuekind::flt:
            v.present = true;
            v.number = cmdstrtod(cur);
            if (!rescan) store(d, v);
            break;
        case valuekind::bounded:
        case valuekind::fraction:
        case valuekind::factor:
        case valuekind::fracswitch: readrange(d, cur, rescan); break;
        case valuekind::smallint:
        case valuekind::frame:
            v.present = true;
            v.integer = cmdstrtol(cur);
            if (!rescan) store(d, v);
            break;
        case valuekind::ignored:  // -EC: "=", then a digit or one more "="; nothing stored
            if (*cur == '=') ++cur;
            [[fallthrough]];
        case valuekind::digit:
            if (*cur >= '0' && *cur <= '9') {
                v.present = true;
                v.integer = *cur++ - '0';
            } else if (column(d).extraequals && *cur == '=') {
                ++cur;
            }
            if (!rescan && d.kind == valuekind::digit) store(d, v);
            break;
        case valuekind::sw:
            if (!rescan) store(d, v);
            break;
        case valuekind::name: {
            const std::string text = readname(cur, 0);
            v.present = true;
            v.text = text.c_str();
            if (!rescan) store(d, v);
            break;
        }
        case valuekind::framelist: readframelist(d, cur, rescan); break;
        case valuekind::filename: readfnfix(d, cur, rescan); break;
        case valuekind::dropint: (void)cmdstrtol(cur); break;
    }
}

unsigned char up(char c) { return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

void scanoptionargument(const char* arg, bool rescan) {
    const char* cur = arg;
    while (*cur != '\0') {
        const unsigned char c = up(*cur);
        if (c == '-' || c == '/') {
            ++cur;
            continue;
        }
        if (c > 0x7F || std::strchr("ACDEFGHIKLMNPRSTUWY", c) == nullptr || c == 0) {
            optionerror(static_cast<unsigned char>(*cur));
            ++cur;
            continue;
        }
        // Walk the keyword tree letter by letter.
        std::string prefix(1, static_cast<char>(c));
        ++cur;
        for (;;) {
            const unsigned char n = up(*cur);
            if (n != 0 && continues(prefix + static_cast<char>(n))) {
                prefix.push_back(static_cast<char>(n));
                ++cur;
                continue;
            }
            if (const optiondesc* d = findkeyword(prefix)) {
                readvalue(*d, cur, rescan);
                break;
            }
            if (rescan && (prefix == "KL" || prefix == "KR")) {
                // The re-scan tests the byte as if it stood right after "-k".
                const char* alts = prefix == "KL" ? "MRS" : "S";
                if (n != 0 && std::strchr(alts, n) != nullptr) {
                    prefix = std::string("K") + static_cast<char>(n);
                    ++cur;
                    continue;
                }
                if (n == 'I') ++cur;
                if (*cur == '=') ++cur;
                break;
            }
            deadend(prefix, static_cast<unsigned char>(*cur), rescan);
            break;
        }
    }
}

void skipoptions(const char* arg) { scanoptionargument(arg, true); }

bool isoptionarg(int i) {
    using foundation::arglistA;
    using foundation::arglistW;
    const char* a = arglistA.argv[i];
    if (a[0] == '-') return true;
    if (a[0] != '/') return false;
    const std::u16string w = i < arglistW.count ? widestring(arglistW.argv[i], 4096) : std::u16string();
    if (w.empty() || w[0] != u'/') return true;
    if (platform::pathexistsW(w.c_str())) return false;
    const std::size_t last = w.find_last_of(u'/');
    return last == 0 || !platform::isdirectoryW(w.substr(0, last).c_str());
}

void parseoptions() {
    using foundation::arglistA;
    using foundation::arglistW;
    for (int i = 1; i < arglistA.count; ++i) {
        const char* a = arglistA.argv[i];
        if (isoptionarg(i)) {
            scanoptionargument(a, false);
            continue;
        }
        // A path too long for the conversion loop's buffers is a file that cannot be opened, here too.
        const bool haswide = i < arglistW.count;
        const char16_t* w = haswide ? arglistW.argv[i] : u"";
        const bool fitsA = std::strlen(a) < kMaxPath;
        const bool fitsW = haswide && widestring(w, kMaxPath).size() < kMaxPath;
        if (fitsA && canopenA(a)) {
            conputs(" -- correctly opened in ANSI or UTF-8. \n");
        } else {
            conputs(" -- could not open in ANSI or UTF-8. (***) \n");
            if (fitsW && canopenW(w))
                conputs(" -- correctly opened in UTF-16. \n");
            else
                conputs(" -- could not open in UTF-16. (***) \n");
        }
        foundnameA(drv.dispname, kMaxPath, fitsA ? a : "");
        // The wide twin too, for the wide box of a run whose narrow paths failed.
        if (haswide) foundnameW(drv.dispnameW, kMaxPath, fitsW ? w : u"");
    }
}

}  // namespace driver

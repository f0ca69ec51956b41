#include "driver/cmdline.h"

#include "config/optionset.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "foundation/arglist.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/fileid.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace driver {

using foundation::kMaxPath;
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

// The three ways an option argument is scanned: the first pass stores and echoes; the per-file re-scan
// stores only -FNFIX and repeats some messages; the trial (is an argument that begins with '/' options?)
// follows the first pass's grammar, stores and prints nothing, and notes whether a message would appear.
enum class pass : std::uint8_t { first, rescan, trial };

struct scanner {
    pass mode;
    bool message = false;  // trial: a message would have been printed

    bool rescan() const { return mode == pass::rescan; }
    bool stores() const { return mode == pass::first; }
    // A message of the first pass or the re-scan; the trial only notes it.
    void say(const std::string& text) {
        if (text.empty()) return;
        if (mode == pass::trial)
            message = true;
        else
            conputs(text.c_str());
    }
};

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The byte that did not fit, as a message shows it: nothing for the end of the argument.
std::string metbyte(unsigned char c) { return c == 0 ? std::string() : std::string(1, static_cast<char>(c)); }

// The message of a dead end inside a keyword (the byte c did not fit); empty for a silent one.
std::string deadend(const std::string& p, unsigned char c, bool rescan) {
    if (inlist(p, {"AE", "AT", "SL", "SO", "SOR", "W", "WA", "WAI", "WAIS", "WAIST", "WAISTD", "WT"})) return {};
    if (rescan && inlist(p, {"E", "KS", "KSL", "L", "MX", "MXG", "MXGT", "MXL", "MXLI", "MXLIK", "MXM", "MXMT", "MXS",
                             "MXT", "NA", "NAM", "P", "RM"}))
        return {};
    if (p == "E") return "-EH: syntax error. \n";
    if (p == "NA" || p == "NAM") return "-na: syntax error. \n";
    if (p == "NAMELT" || p == "NAMERT") return shown(p) + ": syntax error \n";
    if (p == "P" || p == "RM") return "Illegal option " + shown(p) + ". \n";
    if (inlist(p, {"LB", "LBC", "LBCT", "LBCTR", "LBCTRD"})) return shown(p) + metbyte(c) + ": syntax error. \n";
    if (p.rfind("PC", 0) == 0 || p.rfind("RE", 0) == 0) return "Illegal option " + shown(p) + metbyte(c) + ". \n";
    return shown(p) + ": syntax error. \n";
}

std::string optionerror(unsigned char c) {
    return format("\nOption error: <%c> %02X", c, static_cast<unsigned>(static_cast<int>(static_cast<signed char>(c))));
}

using config::optiondesc;
using config::valuekind;
constexpr config::optsource kCmd = config::optsource::cmdline;

const config::sourcecolumn& column(const optiondesc& d) { return d.src[static_cast<int>(kCmd)]; }

// Stores a value read by the first pass; the trial only notes whether the store would print a message.
void store(scanner& sc, const optiondesc& d, const config::optionvalue& v) {
    if (sc.stores())
        config::storeoption(d, kCmd, v);
    else if (sc.mode == pass::trial && !config::acceptsvalue(d, kCmd, v))
        sc.message = true;
}

void readframelist(scanner& sc, const optiondesc& d, const char*& cur) {
    for (;;) {
        if (*cur == ',') {
            ++cur;
            continue;
        }
        if (*cur < '0' || *cur > '9') break;
        const long f = cmdstrtol(cur);
        if (sc.stores()) config::appendresetframe(d, static_cast<std::int32_t>(f));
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

// -FNFIX: read over by the first pass, stored by the re-scan.
void readfnfix(scanner& sc, const optiondesc& d, const char*& cur) {
    if (*cur == '=') ++cur;
    const bool quoted = *cur == '\'' || *cur == '"';
    std::string s = readname(cur, sc.rescan() ? 32 : 0);
    if (!sc.rescan()) return;
    const std::string given = s;
    if (!quoted && s.size() > 32) s.resize(32);
    config::optionvalue v;
    v.present = true;
    v.text = s.c_str();
    config::storeoption(d, kCmd, v);
    // The echo names the file the 32 characters make; a bare name's characters left out are said too (a
    // quoted name is read no further than its 32nd character).
    if (given.size() > s.size())
        conprintf(" FixedOutputFileName: \"%s\" is longer than 32 characters; the first 32 are used. \n", given.c_str());
}

// The bounded kinds: a number whose first byte is tested, in a range; factors and fraction switches may
// go without one.
void readrange(scanner& sc, const optiondesc& d, const char*& cur) {
    const config::sourcecolumn& col = column(d);
    const unsigned char c = static_cast<unsigned char>(*cur);
    const bool optional = d.kind == valuekind::factor || d.kind == valuekind::fracswitch;
    const bool fits = (c >= '0' && c <= '9') || c == '.' || (c == '-' && !col.fractionfirst);
    if (!fits) {
        if (optional) {
            store(sc, d, config::optionvalue{});
            return;
        }
        if (sc.rescan() && col.rescanquietfirst) return;
        sc.say(config::nonumbermessage(d, kCmd, c));
        return;
    }
    config::optionvalue v;
    v.present = true;
    v.number = cmdstrtod(cur);
    if (!sc.rescan()) {
        store(sc, d, v);
        return;
    }
    // The re-scan stores nothing; it repeats the out-of-range text of the keywords that are not quiet.
    if (col.rescanquietrange || (v.number >= col.lo && v.number <= col.hi)) return;
    if (col.outofrange != nullptr) conprintf(col.outofrange, v.number);
    if (col.outofrange2 != nullptr) conprintf(col.outofrange2, v.number);
}

// Reads the value of a keyword at the cursor by the command line's grammar of its kind.
void readvalue(scanner& sc, const optiondesc& d, const char*& cur) {
    if (d.kind != valuekind::filename && d.kind != valuekind::ignored && *cur == '=') ++cur;
    config::optionvalue v;
    switch (d.kind) {
        case valuekind::flt: {
            const char* start = cur;
            v.number = cmdstrtod(cur);
            if (cur == start && column(d).nonumber != nullptr) {
                // No number: a keyword that has a text for it stores nothing and says so (once).
                if (!sc.rescan()) sc.say(column(d).nonumber);
                break;
            }
            v.present = true;
            store(sc, d, v);
            break;
        }
        case valuekind::bounded:
        case valuekind::fraction:
        case valuekind::factor:
        case valuekind::fracswitch: readrange(sc, d, cur); break;
        case valuekind::smallint:
        case valuekind::frame:
            v.present = true;
            v.integer = cmdstrtol(cur);
            store(sc, d, v);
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
            if (d.kind == valuekind::digit) store(sc, d, v);
            break;
        case valuekind::sw: store(sc, d, v); break;
        case valuekind::name: {
            const std::string text = readname(cur, 0);
            v.present = true;
            v.text = text.c_str();
            store(sc, d, v);
            break;
        }
        case valuekind::framelist: readframelist(sc, d, cur); break;
        case valuekind::filename: readfnfix(sc, d, cur); break;
        case valuekind::dropint: (void)cmdstrtol(cur); break;
    }
}

unsigned char up(char c) { return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c))); }

void scan(scanner& sc, const char* arg) {
    const char* cur = arg;
    while (*cur != '\0') {
        const unsigned char c = up(*cur);
        if (c == '-' || c == '/') {
            ++cur;
            continue;
        }
        if (c > 0x7F || std::strchr("ACDEFGHIKLMNPRSTUWY", c) == nullptr || c == 0) {
            sc.say(optionerror(static_cast<unsigned char>(*cur)));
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
                readvalue(sc, *d, cur);
                break;
            }
            if (sc.rescan() && (prefix == "KL" || prefix == "KR")) {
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
            sc.say(deadend(prefix, static_cast<unsigned char>(*cur), sc.rescan()));
            break;
        }
    }
}

}  // namespace

void scanoptionargument(const char* arg, bool rescan) {
    scanner sc{rescan ? pass::rescan : pass::first};
    scan(sc, arg);
}

bool readsasoptions(const char* arg) {
    scanner sc{pass::trial};
    scan(sc, arg);
    return !sc.message;
}

void skipoptions(const char* arg) { scanoptionargument(arg, true); }

bool isoptionarg(int i) {
    using foundation::arglistA;
    using foundation::arglistW;
    const char* a = arglistA.argv[i];
    if (a[0] == '-') return true;
    if (a[0] != '/') return false;
    // Absolute paths begin with '/' here: such an argument holds options only when it names nothing that
    // exists and reads as options from end to end without a message. "/" alone does nothing.
    if (a[1] == '\0') return true;
    const std::u16string w = i < arglistW.count ? widestring(arglistW.argv[i], 4096) : std::u16string();
    const bool exists = w.empty() ? platform::pathexistsA(a) : platform::pathexistsW(w.c_str());
    return !exists && readsasoptions(a);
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
        foundnameA(drv.last.dispname, kMaxPath, fitsA ? a : "");
        // The wide twin too, for the wide box of a run whose narrow paths failed.
        if (haswide) foundnameW(drv.last.dispnameW, kMaxPath, fitsW ? w : u"");
    }
}

}  // namespace driver

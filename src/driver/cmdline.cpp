#include "driver/cmdline.h"

#include "driver/driverstate.h"
#include "driver/links.h"
#include "driver/outio.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "config/optionset.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "platform/fileid.h"
#include "platform/textconv.h"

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

enum class K : std::uint8_t {
    flt,        // any number, unchecked
    range,      // a bounded float, fraction, factor or fraction switch: with a first-byte test
    smallint,   // low 8 bits of an integer
    integer,    // int32
    digit,      // one optional digit
    sw,         // nothing more
    name,       // a bone-name text
    framelist,  // -RESETL, -RESETR, -RESET
    fnfix,      // read over in the first pass, stored by the re-scan
    ignoredEC,  // -EC: "=", then a digit or one more "="
    ignoredU,   // -U: an optional "="
    dropint,    // -N: a number read and dropped
};

// The keyword tree of the command line: every keyword with the grammar of its value. What a keyword stores
// and echoes, its ranges and its messages are the option set's (config::storeoption, command-line column).
struct kw {
    const char* word;  // upper case, without the dash
    K kind;
    std::uint8_t flags = 0;
};

constexpr std::uint8_t kQuietRange = 1;  // the re-scan repeats no out-of-range text
constexpr std::uint8_t kQuietFirst = 2;  // the re-scan repeats no first-byte text
constexpr std::uint8_t kExtraEq = 4;     // without a digit one more "=" is skipped

constexpr std::uint8_t kQuiet = kQuietRange | kQuietFirst;

const kw kKeywords[] = {
    {"D", K::smallint}, {"ND", K::digit, kExtraEq}, {"Y", K::sw}, {"R", K::sw}, {"SORT", K::sw}, {"FNFIX", K::fnfix},
    {"C", K::sw}, {"CHK", K::digit}, {"CA", K::sw}, {"MNREP", K::digit}, {"RETRY360", K::digit},
    {"NN", K::digit, kExtraEq}, {"EC", K::ignoredEC}, {"N", K::dropint},
    {"F", K::integer}, {"T", K::integer}, {"S", K::integer},
    {"ALLK", K::flt}, {"ALLKX", K::flt}, {"ALLKY", K::flt}, {"ALLKZ", K::flt},
    {"ADDCX", K::flt}, {"ADDCY", K::flt}, {"ADDCZ", K::flt}, {"KA", K::digit}, {"AS", K::digit},
    {"A", K::flt}, {"EA", K::flt}, {"EAP", K::flt}, {"FL", K::smallint}, {"TA", K::flt}, {"TR", K::flt},
    {"SA", K::flt}, {"SR", K::flt}, {"AI", K::digit}, {"AK", K::sw}, {"K", K::sw}, {"KI", K::sw},
    {"ATE", K::digit}, {"WTE", K::digit}, {"EH", K::flt}, {"EHA", K::flt}, {"AEH", K::flt}, {"AEHA", K::flt},
    {"SLV", K::digit}, {"KSLV", K::range, kQuiet},
    {"M", K::smallint}, {"LA", K::digit}, {"LH", K::digit}, {"LW", K::digit}, {"RA", K::digit}, {"RH", K::digit},
    {"RW", K::digit}, {"KLA", K::range, kQuiet}, {"KLH", K::range, kQuiet}, {"KLW", K::range, kQuiet},
    {"KRA", K::range, kQuiet}, {"KRH", K::range, kQuiet}, {"KRW", K::range, kQuiet}, {"NS", K::sw},
    {"UL", K::sw}, {"ULA", K::sw}, {"ULH", K::sw}, {"ULL", K::sw}, {"ULR", K::sw}, {"ULLA", K::sw},
    {"ULLH", K::sw}, {"ULRA", K::sw}, {"ULRH", K::sw}, {"U", K::ignoredU},
    {"MXUB2", K::digit}, {"MXUBT", K::digit}, {"MXUB3", K::digit}, {"MXNEK", K::digit},
    {"MXGTC", K::range, kQuietRange}, {"MXGTCX", K::range, kQuiet}, {"MXGTCY", K::range, kQuiet},
    {"MXGTCZ", K::range, kQuiet}, {"MXGTM", K::range, kQuietRange}, {"MXGTMX", K::range, kQuiet},
    {"MXGTMY", K::range, kQuiet}, {"MXGTMZ", K::range, kQuiet}, {"MXLBTC", K::range}, {"MXPLBTC", K::range},
    {"MXMTC", K::range, kQuietRange}, {"MXWSTC", K::range}, {"MXLIKP", K::range, kQuietRange},
    {"MXSP", K::range, kQuietRange}, {"MXTZ", K::range, kQuietRange}, {"KMPTMP", K::range, kQuietRange},
    {"RMX", K::digit}, {"RMXL", K::digit}, {"RMXR", K::digit}, {"RMXLA", K::digit}, {"RMXLH", K::digit},
    {"RMXRA", K::digit}, {"RMXRH", K::digit}, {"RENUB2", K::digit},
    {"CENTERH", K::range, kQuiet}, {"HEELH", K::range}, {"NECKDH", K::range}, {"GRVDH", K::range},
    {"UBDH", K::range}, {"LBCTRDH", K::range, kQuietRange}, {"LBCTRDZ", K::range, kQuietRange},
    {"WAISTDH", K::range}, {"WAISTDZ", K::range}, {"IKFZL", K::range}, {"IKFZLP", K::range}, {"IKFZT", K::range},
    {"RESETL", K::framelist}, {"RESETR", K::framelist}, {"RESET", K::framelist},
    {"PC", K::digit, kExtraEq}, {"FCAP", K::digit},
    {"PCLSL", K::digit, kExtraEq}, {"PCLUA", K::digit, kExtraEq}, {"PCLLA", K::digit, kExtraEq},
    {"PCLW", K::digit, kExtraEq}, {"PCRSL", K::digit, kExtraEq}, {"PCRUA", K::digit, kExtraEq},
    {"PCRLA", K::digit, kExtraEq}, {"PCRW", K::digit, kExtraEq}, {"PCLUL", K::digit, kExtraEq},
    {"PCLLL", K::digit, kExtraEq}, {"PCLF", K::digit, kExtraEq}, {"PCRUL", K::digit, kExtraEq},
    {"PCRLL", K::digit, kExtraEq}, {"PCRF", K::digit, kExtraEq}, {"PCFLT", K::digit, kExtraEq},
    {"PCFLI", K::digit, kExtraEq}, {"PCFLM", K::digit, kExtraEq}, {"PCFLR", K::digit, kExtraEq},
    {"PCFLL", K::digit, kExtraEq}, {"PCFRT", K::digit, kExtraEq}, {"PCFRI", K::digit, kExtraEq},
    {"PCFRM", K::digit, kExtraEq}, {"PCFRR", K::digit, kExtraEq}, {"PCFRL", K::digit, kExtraEq},
    {"PCLTZ", K::digit, kExtraEq}, {"PCRTZ", K::digit, kExtraEq}, {"FPCTZ", K::digit},
    {"FLTZRX", K::range, kQuiet}, {"FLTZRY", K::range}, {"FLTZRZ", K::range}, {"FRTZRX", K::range},
    {"FRTZRY", K::range}, {"FRTZRZ", K::range}, {"PCPATZY", K::range}, {"PCPATZZ", K::range},
    {"PCVATZY", K::range}, {"PCVATZZ", K::range}, {"PCVAA", K::range, kQuietRange},
    {"PCVAAS", K::range, kQuietRange}, {"PCVAAT", K::range, kQuietRange},
    {"NAMECC", K::name}, {"NAMEMT", K::name}, {"NAMEC", K::name}, {"NAMEGV", K::name}, {"NAMELB", K::name},
    {"NAMELT0", K::name}, {"NAMELT1", K::name}, {"NAMELT2", K::name}, {"NAMERT0", K::name}, {"NAMERT1", K::name},
    {"NAMERT2", K::name}, {"NAMELS", K::name}, {"NAMERS", K::name}, {"NAMELSP", K::name}, {"NAMERSP", K::name},
    {"NAMELA", K::name}, {"NAMELAT", K::name}, {"NAMELE", K::name}, {"NAMELHT", K::name}, {"NAMELWT", K::name},
    {"NAMELW", K::name}, {"NAMERA", K::name}, {"NAMERAT", K::name}, {"NAMERE", K::name}, {"NAMERHT", K::name},
    {"NAMERWT", K::name}, {"NAMERW", K::name}, {"NAMELUL", K::name}, {"NAMELLL", K::name}, {"NAMELF", K::name},
    {"NAMERUL", K::name}, {"NAMERLL", K::name}, {"NAMERF", K::name},
    {"NAMELAK", K::name}, {"NAMELAKJ", K::name}, {"NAMELAKE", K::name}, {"NAMERAK", K::name},
    {"NAMERAKJ", K::name}, {"NAMERAKE", K::name}, {"NAMELLK", K::name}, {"NAMELLKJ", K::name},
    {"NAMELLKE", K::name}, {"NAMERLK", K::name}, {"NAMERLKJ", K::name}, {"NAMERLKE", K::name},
    {"NAMELLKP", K::name}, {"NAMELLKPJ", K::name}, {"NAMELLKPE", K::name}, {"NAMERLKP", K::name},
    {"NAMERLKPJ", K::name}, {"NAMERLKPE", K::name},
};

const kw* findkeyword(const std::string& word) {
    for (const kw& k : kKeywords)
        if (word == k.word) return &k;
    return nullptr;
}

bool continues(const std::string& prefix) {
    for (const kw& k : kKeywords)
        if (std::strncmp(k.word, prefix.c_str(), prefix.size()) == 0) return true;
    return false;
}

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

// The option set's descriptor of a keyword as the command line knows it.
const config::optiondesc* descof(const kw& k) { return config::findoption(k.word, config::optsource::cmdline); }

void store(const kw& k, const config::optionvalue& v) {
    if (const config::optiondesc* d = descof(k)) config::storeoption(*d, config::optsource::cmdline, v);
}

void readframelist(const kw& k, const char*& cur, bool rescan) {
    const config::optiondesc* d = descof(k);
    for (;;) {
        if (*cur == ',') {
            ++cur;
            continue;
        }
        if (*cur < '0' || *cur > '9') break;
        const long f = cmdstrtol(cur);
        if (!rescan && d != nullptr) config::appendresetframe(*d, static_cast<std::int32_t>(f));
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

void readfnfix(const kw& k, const char*& cur, bool rescan) {
    if (*cur == '=') ++cur;
    const bool quoted = *cur == '\'' || *cur == '"';
    std::string s = readname(cur, rescan ? 32 : 0);
    if (!rescan) return;
    if (!quoted && s.size() > 32) s.resize(32);
    config::optionvalue v;
    v.present = true;
    v.text = s.c_str();
    store(k, v);
}

void readrange(const kw& k, const char*& cur, bool rescan) {
    const config::optiondesc* d = descof(k);
    if (d == nullptr) return;
    const config::sourcecolumn& col = d->src[static_cast<int>(config::optsource::cmdline)];
    const unsigned char c = static_cast<unsigned char>(*cur);
    const bool optional = d->kind == config::valuekind::factor || d->kind == config::valuekind::fracswitch;
    const bool fits = (c >= '0' && c <= '9') || c == '.' || (c == '-' && !col.fractionfirst);
    if (!fits) {
        if (optional) {
            if (!rescan) config::storeoption(*d, config::optsource::cmdline, config::optionvalue{});
            return;
        }
        if (rescan && (k.flags & kQuietFirst) != 0) return;
        config::printnonumber(*d, config::optsource::cmdline, c);
        return;
    }
    config::optionvalue v;
    v.present = true;
    v.number = cmdstrtod(cur);
    if (!rescan) {
        config::storeoption(*d, config::optsource::cmdline, v);
        return;
    }
    // The re-scan stores nothing; it repeats the out-of-range text of the keywords that are not quiet.
    if ((k.flags & kQuietRange) != 0 || (v.number >= col.lo && v.number <= col.hi)) return;
    if (col.outofrange != nullptr) conprintf(col.outofrange, v.number);
    if (col.outofrange2 != nullptr) conprintf(col.outofrange2, v.number);
}

void readvalue(const kw& k, const char*& cur, bool rescan) {
    if (k.kind != K::fnfix && k.kind != K::ignoredEC && *cur == '=') ++cur;
    config::optionvalue v;
    switch (k.kind) {
        case K::flt:
            v.present = true;
            v.number = cmdstrtod(cur);
            if (!rescan) store(k, v);
            break;
        case K::range: readrange(k, cur, rescan); break;
        case K::smallint:
        case K::integer:
            v.present = true;
            v.integer = cmdstrtol(cur);
            if (!rescan) store(k, v);
            break;
        case K::digit:
            if (*cur >= '0' && *cur <= '9') {
                v.present = true;
                v.integer = *cur++ - '0';
            } else if ((k.flags & kExtraEq) != 0 && *cur == '=') {
                ++cur;
            }
            if (!rescan) store(k, v);
            break;
        case K::sw:
            if (!rescan) store(k, v);
            break;
        case K::name: {
            const std::string text = readname(cur, 0);
            v.present = true;
            v.text = text.c_str();
            if (!rescan) store(k, v);
            break;
        }
        case K::framelist: readframelist(k, cur, rescan); break;
        case K::fnfix: readfnfix(k, cur, rescan); break;
        case K::ignoredEC:
            if (*cur == '=') ++cur;
            if (*cur >= '0' && *cur <= '9')
                ++cur;
            else if (*cur == '=')
                ++cur;
            break;
        case K::ignoredU: break;
        case K::dropint: (void)cmdstrtol(cur); break;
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
            if (const kw* k = findkeyword(prefix)) {
                readvalue(*k, cur, rescan);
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
    const char* a = argA(i);
    if (a[0] == '-') return true;
    if (a[0] != '/') return false;
    const std::u16string w = i < argcountW() ? widestring(argW(i), 4096) : std::u16string();
    if (w.empty() || w[0] != u'/') return true;
    if (platform::pathexistsW(w.c_str())) return false;
    const std::size_t last = w.find_last_of(u'/');
    return last == 0 || !platform::isdirectoryW(w.substr(0, last).c_str());
}

void parseoptions() {
    const int n = argcountA();
    for (int i = 1; i < n; ++i) {
        const char* a = argA(i);
        if (isoptionarg(i)) {
            scanoptionargument(a, false);
            continue;
        }
        // A path too long for the conversion loop's buffers is a file that cannot be opened, here too.
        const bool fitsA = std::strlen(a) < static_cast<std::size_t>(kPathMax);
        const bool fitsW = i < argcountW() && widestring(argW(i), kPathMax).size() < static_cast<std::size_t>(kPathMax);
        if (fitsA && canopenA(a)) {
            conputs(" -- correctly opened in ANSI or UTF-8. \n");
        } else {
            conputs(" -- could not open in ANSI or UTF-8. (***) \n");
            if (fitsW && canopenW(argW(i)))
                conputs(" -- correctly opened in UTF-16. \n");
            else
                conputs(" -- could not open in UTF-16. (***) \n");
        }
        foundnameA(drv.dispname, kPathMax, fitsA ? a : "");
        // The wide twin too, for the wide box of a run whose narrow paths failed.
        if (i < argcountW()) foundnameW(drv.dispnameW, kPathMax, fitsW ? argW(i) : u"");
    }
}

}  // namespace driver

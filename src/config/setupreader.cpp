#include "config/setupreader.h"

#include "config/optionset.h"
#include "foundation/encoding.h"
#include "foundation/tokenstream.h"
#include "platform/console.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace config {

using namespace foundation;
using platform::conprintf;
using platform::conputs;

namespace {

constexpr int kCommentMax = 255;
constexpr int kNameBuf = 17;      // 16 bytes of a bone name and the NUL
constexpr int kFileNameBuf = 33;  // 32 bytes of -FNFIX and the NUL

std::string upper(const char* s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// How a prefix that is not a keyword is reported when the walk stops there.
enum class deadkind { recognised, syntax, bracketsyntax, charsyntax, illegal, silent };

struct deadend {
    const char* shown;  // the prefix as the message spells it
    deadkind kind;
};

const deadend kDeadEnds[] = {
    {"AD", deadkind::recognised}, {"ADD", deadkind::recognised}, {"ADDC", deadkind::recognised},
    {"AL", deadkind::recognised}, {"ALL", deadkind::recognised}, {"E", deadkind::recognised},
    {"FC", deadkind::recognised}, {"FCA", deadkind::recognised}, {"FLT", deadkind::recognised},
    {"FLTZ", deadkind::recognised}, {"FLTZR", deadkind::recognised}, {"FN", deadkind::recognised},
    {"FNF", deadkind::recognised}, {"FNFI", deadkind::recognised}, {"FP", deadkind::recognised},
    {"FPC", deadkind::recognised}, {"FPCT", deadkind::recognised}, {"FR", deadkind::recognised},
    {"FRT", deadkind::recognised}, {"FRTZ", deadkind::recognised}, {"FRTZR", deadkind::recognised},
    {"G", deadkind::recognised}, {"H", deadkind::recognised}, {"I", deadkind::recognised},
    {"K", deadkind::recognised}, {"L", deadkind::recognised}, {"MN", deadkind::recognised},
    {"MNR", deadkind::recognised}, {"MNRE", deadkind::recognised}, {"MX", deadkind::recognised},
    {"MXG", deadkind::recognised}, {"MXGT", deadkind::recognised}, {"MXL", deadkind::recognised},
    {"MXLB", deadkind::recognised}, {"MXLBT", deadkind::recognised}, {"MXLI", deadkind::recognised},
    {"MXLIK", deadkind::recognised}, {"MXM", deadkind::recognised}, {"MXMT", deadkind::recognised},
    {"MXN", deadkind::recognised}, {"MXNE", deadkind::recognised}, {"MXP", deadkind::recognised},
    {"MXPL", deadkind::recognised}, {"MXPLB", deadkind::recognised}, {"MXPLBT", deadkind::recognised},
    {"MXS", deadkind::recognised}, {"MXT", deadkind::recognised}, {"MXU", deadkind::recognised},
    {"MXUB", deadkind::recognised}, {"MXW", deadkind::recognised}, {"MXWS", deadkind::recognised},
    {"MXWST", deadkind::recognised}, {"N", deadkind::recognised}, {"na", deadkind::recognised},
    {"nam", deadkind::recognised}, {"name", deadkind::recognised}, {"nameG", deadkind::recognised},
    {"nameL", deadkind::recognised}, {"nameLH", deadkind::recognised}, {"nameLL", deadkind::recognised},
    {"nameLT", deadkind::recognised}, {"nameLU", deadkind::recognised}, {"nameM", deadkind::recognised},
    {"nameR", deadkind::recognised}, {"nameRH", deadkind::recognised}, {"nameRL", deadkind::recognised},
    {"nameRT", deadkind::recognised}, {"nameRU", deadkind::recognised}, {"P", deadkind::recognised},
    {"PCF", deadkind::recognised}, {"PCFL", deadkind::recognised}, {"PCFR", deadkind::recognised},
    {"PCL", deadkind::recognised}, {"PCLL", deadkind::recognised}, {"PCLS", deadkind::recognised},
    {"PCLT", deadkind::recognised}, {"PCLU", deadkind::recognised}, {"PCP", deadkind::recognised},
    {"PCPA", deadkind::recognised}, {"PCPAT", deadkind::recognised}, {"PCPATZ", deadkind::recognised},
    {"PCR", deadkind::recognised}, {"PCRL", deadkind::recognised}, {"PCRS", deadkind::recognised},
    {"PCRT", deadkind::recognised}, {"PCRU", deadkind::recognised}, {"PCV", deadkind::recognised},
    {"PCVA", deadkind::recognised}, {"PCVAT", deadkind::recognised}, {"PCVATZ", deadkind::recognised},
    {"RE", deadkind::recognised}, {"REN", deadkind::recognised}, {"RENU", deadkind::recognised},
    {"RENUB", deadkind::recognised}, {"RES", deadkind::recognised}, {"RESE", deadkind::recognised},
    {"RET", deadkind::recognised}, {"RETR", deadkind::recognised}, {"RETRY", deadkind::recognised},
    {"RETRY3", deadkind::recognised}, {"RETRY36", deadkind::recognised}, {"SL", deadkind::recognised},
    {"CE", deadkind::syntax}, {"CEN", deadkind::syntax}, {"CENT", deadkind::syntax}, {"CENTE", deadkind::syntax},
    {"CENTER", deadkind::syntax}, {"GR", deadkind::syntax}, {"GRV", deadkind::syntax}, {"GRVD", deadkind::syntax},
    {"HE", deadkind::syntax}, {"HEE", deadkind::syntax}, {"HEEL", deadkind::syntax}, {"kL", deadkind::syntax},
    {"kM", deadkind::syntax}, {"kMP", deadkind::syntax}, {"kMPT", deadkind::syntax}, {"kMPTM", deadkind::syntax},
    {"kR", deadkind::syntax}, {"kS", deadkind::syntax}, {"kSL", deadkind::syntax}, {"NE", deadkind::syntax},
    {"NEC", deadkind::syntax}, {"NECK", deadkind::syntax}, {"NECKD", deadkind::syntax}, {"UB", deadkind::syntax},
    {"UBD", deadkind::syntax}, {"WA", deadkind::syntax}, {"WAI", deadkind::syntax}, {"WAIS", deadkind::syntax},
    {"WAIST", deadkind::syntax}, {"WAISTD", deadkind::syntax},
    {"IK", deadkind::bracketsyntax}, {"IKF", deadkind::bracketsyntax}, {"IKFZ", deadkind::bracketsyntax},
    {"LB", deadkind::charsyntax}, {"LBC", deadkind::charsyntax}, {"LBCT", deadkind::charsyntax},
    {"LBCTR", deadkind::charsyntax}, {"LBCTRD", deadkind::charsyntax},
    {"RM", deadkind::illegal},
    {"AE", deadkind::silent}, {"AT", deadkind::silent}, {"CH", deadkind::silent}, {"EH", deadkind::silent},
    {"SO", deadkind::silent}, {"SOR", deadkind::silent}, {"U", deadkind::silent}, {"W", deadkind::silent},
    {"WT", deadkind::silent},
};

// The walk stopped at a prefix that is not a keyword; c (the look-ahead) stays in the stream.
void reportdeadend(const std::string& prefix, int c) {
    for (const deadend& d : kDeadEnds) {
        if (upper(d.shown) != prefix) continue;
        switch (d.kind) {
            case deadkind::recognised: tfcomplain("  Option -%s[%c]: could not be recognized. \n", d.shown, c); return;
            case deadkind::syntax: tfcomplain("-%s: syntax error. \n", d.shown); return;
            case deadkind::bracketsyntax: tfcomplain("-%s[%c]: syntax error. \n", d.shown, c); return;
            case deadkind::charsyntax: tfcomplain("-%s%c: syntax error. \n", d.shown, c); return;
            case deadkind::illegal: tfcomplain("Illegal option -%s. \n", d.shown); return;
            case deadkind::silent: return;
        }
    }
    tfcomplain("  Option -%s[%c]: could not be recognized. \n", prefix.c_str(), c);
}

bool isdigitc(int c) { return c >= '0' && c <= '9'; }

bool isalnumc(int c) { return isdigitc(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool startskeyword(int c) {
    if (c < 0 || c > 0x7F) return false;
    const int u = std::toupper(c);
    return u != 0 && std::strchr("ACDEFGHIKLMNPRSTUW", u) != nullptr;
}

void skipcomment() {
    for (int i = 0; i < kCommentMax; ++i) {
        const int c = tfgetc();
        if (c < 0 || c == '\r' || c == '\n') break;
    }
}

void readframelist(const optiondesc& d) {
    for (;;) {
        const int c = tfpeekc();
        if (c == ',') {
            tfgetc();
            continue;
        }
        if (!isdigitc(c)) return;
        std::int32_t frame = 0;
        if (tfgetlong(&frame) != 0) {
            tfcomplain("-%s: frameno (long integer) retriving error. \n", d.keyword);
            return;
        }
        appendresetframe(d, frame);
    }
}

// Reads the float of a float kind and stores it. false: it could not be read (the keyword's message is
// printed and the reading of the file ends).
bool readnumber(const optiondesc& d, optionvalue& v) {
    float f = 0.0f;
    if (tfgetfloat(&f) != 0) {
        conputs(d.readerror);
        return false;
    }
    v.present = true;
    v.number = static_cast<double>(f);
    storeoption(d, optsource::file, v);
    return true;
}

// Reads the value of a recognised keyword and stores it. false: the reading of the file ends here.
bool readvalue(const optiondesc& d, bool utf8) {
    constexpr optsource kFile = optsource::file;
    optionvalue v;
    v.fileutf8 = utf8;

    if (d.kind == valuekind::name) {
        if (tfpeekc() != '=') {
            tfcomplain("  Option -%s[%c]: could not be recognized. \n", d.keyword, tfpeekc());
            return true;
        }
        tfgetc();
        char buf[kNameBuf] = {};
        tfgetquoted(buf, kNameBuf);
        v.present = buf[0] != 0;
        v.text = buf;
        return storeoption(d, kFile, v) == storeresult::stored;
    }

    bool equals = false;
    if (!d.noequals && tfpeekc() == '=') {
        tfgetc();
        equals = true;
    }
    if (!d.neverblanks && (!d.blanksafterequals || equals) && d.kind != valuekind::sw) tfskipspace();

    const sourcecolumn& col = d.src[static_cast<int>(kFile)];
    switch (d.kind) {
        case valuekind::sw: storeoption(d, kFile, v); return true;
        case valuekind::digit:
        case valuekind::ignored:
            if (isdigitc(tfpeekc())) {
                v.present = true;
                v.integer = tfgetc() - '0';
            }
            if (d.kind == valuekind::digit) storeoption(d, kFile, v);
            return true;
        case valuekind::flt: return readnumber(d, v);
        case valuekind::bounded:
        case valuekind::fraction:
        case valuekind::factor:
        case valuekind::fracswitch: {
            const int c = tfpeekc();
            const bool begins = isdigitc(c) || c == '.' || (c == '-' && !col.fractionfirst);
            if (!begins) {
                if (d.kind == valuekind::factor || d.kind == valuekind::fracswitch)
                    storeoption(d, kFile, v);
                else if (const std::string m = nonumbermessage(d, kFile, c); !m.empty())
                    tfcomplain("%s", m.c_str());
                return true;
            }
            return readnumber(d, v);
        }
        case valuekind::smallint:
        case valuekind::frame:
        case valuekind::dropint: {
            const int first = tfpeekc();
            std::int32_t n = 0;
            const int r = d.kind == valuekind::frame ? tfgetlong(&n) : tfgetint(&n);
            if (r != 0) {
                conputs(d.readerror);
                return false;
            }
            if (d.kind == valuekind::dropint) {
                tfcomplain("  Option -%s[%c]: could not be recognized. \n", d.keyword, first);
                return true;
            }
            v.present = true;
            v.integer = n;
            storeoption(d, kFile, v);
            return true;
        }
        case valuekind::framelist: readframelist(d); return true;
        case valuekind::filename: {
            char buf[kFileNameBuf] = {};
            tfgetquoted(buf, kFileNameBuf);
            v.present = buf[0] != 0;
            v.text = buf;
            return storeoption(d, kFile, v) == storeresult::stored;
        }
        case valuekind::name: return true;  // handled above
    }
    return true;
}

// After a dash or slash: walks the keyword letters greedily and reads the value of the keyword found.
bool readkeyword(bool utf8) {
    std::string prefix(1, static_cast<char>(std::toupper(tfgetc())));
    for (;;) {
        const int c = tfpeekc();
        if (isalnumc(c)) {
            const std::string next = prefix + static_cast<char>(std::toupper(c));
            if (keywordcontinues(next, optsource::file)) {
                prefix = next;
                tfgetc();
                continue;
            }
        }
        if (const optiondesc* d = findoption(prefix.c_str(), optsource::file)) return readvalue(*d, utf8);
        reportdeadend(prefix, c);
        return true;
    }
}

}  // namespace

void readsetupstream(bool utf8) {
    for (;;) {
        const int c = tfpeekc();
        if (c < 0) return;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            tfgetc();
        } else if (c == '#') {
            tfgetc();
            skipcomment();
        } else if (c == '-' || c == '/') {
            tfgetc();
            const int n = tfpeekc();
            if (n < 0) return;
            if (n == '/') {
                tfgetc();
                skipcomment();
            } else if (startskeyword(n)) {
                if (!readkeyword(utf8)) return;
            } else {
                tfcomplain("  Option -[%c]: could not be recognized. \n", n);
                tfgetc();
            }
        } else {
            tfcomplain("Error reading setup file at ('%c') (%02X) at line %ld. \n", c, static_cast<unsigned>(c),
                       static_cast<long>(tflineno()));
            tfgetc();
        }
    }
}

int readsetupfile(const char* path, const char16_t* wpath, std::uint8_t wide) {
    const bool w = wide != 0;
    if ((w ? tfexistsW(wpath) : tfexistsA(path)) != 0) return -1;
    const std::uint8_t check = w ? chkifutf8W(wpath) : chkifutf8A(path);
    const bool utf8 = static_cast<std::int8_t>(check) > 2;
    conputs(utf8 ? " -- (UTF-8 setup reading ...) \n" : " -- (SJIS setup reading ...) \n");
    const int r = w ? tfopenW(wpath) : tfopenA(path);
    if (r != 0) return r;
    tfsetnolead(utf8);
    readsetupstream(utf8);
    tfclose();
    return 0;
}

int readsetupfileA(const char* path) { return readsetupfile(path, u"", 0); }

int readsetupfileW(const char16_t* wpath) { return readsetupfile("", wpath, 0xFF); }

}  // namespace config

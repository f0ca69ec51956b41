#include "editing/macro.h"

#include "editing/keyinserts.h"
#include "foundation/encoding.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "motion/bzblock.h"
#include "motion/motionstate.h"
#include "motion/vmdrecords.h"
#include "platform/cnumber.h"
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace editing {

using foundation::run;
using motion::mot;
using motion::vmdbonekey;
using motion::vmdmorphkey;
using platform::conprintf;
using platform::conputs;

namespace {

constexpr int kLineMax = 253;            // bytes of a script line
constexpr int kLineBuf = kLineMax + 2;   // what the line reader needs for them
constexpr std::size_t kNameBytes = 15;   // significant bytes of a key name
constexpr std::int32_t kAllFrom = -1;    // the range without a from part
constexpr std::int32_t kAllTo = 999999;  // ... and without a to part

// ---------------------------------------------------------------------------------------------------
// The two stores as the commands see them: keys in list order, their count, and the count that an
// insertion must stay below.

template <typename K>
struct keystore {
    K* keys;
    std::int32_t& count;
    std::int64_t limit;
    const char* label;   // "Bone" / "Morph" in the not-found messages
    const char* plural;  // "bone keys" / "morphs" in the result messages
    // Slots for n keys (below the limit), the keys kept: false, after the allocation message, when the
    // memory cannot be had. keys may move.
    bool (*reserve)(keystore& s, std::int64_t n);
};

// Slots for n keys in a store through its own make, its keys taken again (they may have moved); the
// allocation line when the memory cannot be had.
template <typename K>
bool reserveslots(keystore<K>& s, std::int64_t n, bool (*make)(std::int64_t), const motion::rawarray<K>& store) {
    const bool ok = make(n);
    if (!ok) motion::allocationfailed(n * static_cast<std::int64_t>(sizeof(K)));
    s.keys = store.get();
    return ok;
}

keystore<vmdbonekey> bonestore() {
    if (!mot.AllVmdBones) mot.maxalloc = mot.bonecapacity = 0;
    mot.actualnumdat = std::clamp(mot.actualnumdat, 0, std::max(mot.bonecapacity, 0));
    // At most maxalloc - 2 keys after an insertion; the store makes the slots as they are needed.
    return {mot.AllVmdBones.get(), mot.actualnumdat, static_cast<std::int64_t>(mot.maxalloc) - 1, "Bone",
            "bone keys", [](keystore<vmdbonekey>& s, std::int64_t n) {
                return reserveslots(s, n, motion::reservebones, mot.AllVmdBones);
            }};
}

keystore<vmdmorphkey> morphstore() {
    const std::int32_t cap = macromorphcapacity();
    mot.maxmorphframes = std::clamp(mot.maxmorphframes, 0, cap);
    // At most one key below the store's limit after an insertion; the store makes the slots as they are
    // needed.
    return {mot.AllVmdMorphs.get(), mot.maxmorphframes, cap, "Morph", "morphs",
            [](keystore<vmdmorphkey>& s, std::int64_t n) {
                return reserveslots(s, n, motion::reservemorphs, mot.AllVmdMorphs);
            }};
}

// A key's name (its first 15 bytes up to a zero byte) equals the script's name byte for byte.
template <typename K>
bool named(const K& k, const std::string& name) {
    return name.size() <= kNameBytes && strnlen(k.name, kNameBytes) == name.size() &&
           std::memcmp(k.name, name.data(), name.size()) == 0;
}

// A name as it is written into keys: at most 15 bytes, without a lone lead byte at the end, ended by
// zero bytes.
struct keyname {
    char text[16] = {};
    explicit keyname(const std::string& name) {
        std::memcpy(text, name.data(), std::min(name.size(), kNameBytes));
        foundation::sjiscutlastlead(text);
    }
    std::string str() const { return text; }
};

// The key's name for printing (the name field need not hold a zero byte).
template <typename K>
std::string shown(const K& k) {
    return std::string(k.name, strnlen(k.name, sizeof k.name));
}

// ---------------------------------------------------------------------------------------------------
// Reading a line.

bool isblank(char c) { return c == ' ' || c == '\t'; }
bool isdigit(char c) { return c >= '0' && c <= '9'; }

const char* skipblanks(const char* p) {
    while (isblank(*p)) ++p;
    return p;
}

bool startswith(const char* p, const char* word) { return std::strncmp(p, word, std::strlen(word)) == 0; }

bool iscomment(const char* p) { return startswith(p, "//"); }

// Script text as the console shows it: Shift-JIS on a Japanese console, UTF-8 on a 65001 console.
std::string fordisplay(const char* s) {
    if (run.japanese() || run.conoutcp != 65001) return s;
    std::string out(3 * std::strlen(s) + 1, '\0');
    foundation::sjis2utf8str(out.data(), s);
    out.resize(std::strlen(out.c_str()));
    return out;
}

void syntax(const char* rest) { conprintf("Syntax: %s \n", fordisplay(rest).c_str()); }

// A line that starts with no command: ignored when empty or when it starts with a blank, a tab, a line
// end or 0x1E; otherwise shown.
void unrecognised(const char* p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0x1E) return;
    conprintf("%02X(%c) ", c, c);
    syntax(p);
}

// Kind letter b or m after blanks; 0 (with p at the byte found) for anything else.
char readkind(const char*& p) {
    p = skipblanks(p);
    if (*p == 'b' || *p == 'm') return *p++;
    return 0;
}

enum class nameread { ok, empty, unclosed };

// A name after blanks: in double quotes (up to the next quote on the line, which is consumed), or bare
// (up to a blank or tab, which is consumed, or to the end of the line).
nameread readname(const char*& p, const char* line, std::string& name) {
    p = skipblanks(p);
    if (*p == '"') {
        const char* begin = p + 1;
        const char* end = std::strchr(begin, '"');
        if (end == nullptr) {
            // The line from two bytes before the name.
            conprintf("Err: string end not detected: %s \n", begin - line >= 2 ? begin - 2 : line);
            p = begin + std::strlen(begin);
            return nameread::unclosed;
        }
        name.assign(begin, end);
        p = end + 1;
    } else {
        const char* begin = p;
        while (*p != 0 && !isblank(*p)) ++p;
        name.assign(begin, p);
        if (*p != 0) ++p;
    }
    return name.empty() ? nameread::empty : nameread::ok;
}

enum class numread { ok, missing, refused };

// Numbers are read inside the command's echo line: a refusal ends that line and gets one of its own.
void refusednumber(const char* message) {
    conputs("\n");
    conputs(message);
}

// A decimal integer after blanks: an optional sign and at least one digit, within 32 bits. A number
// that goes on as a real one (1.5, 1e5) is none. Refused numbers get their message here; p moves only
// past a number read.
numread readint(const char*& p, std::int32_t& value) {
    const char* q = skipblanks(p);
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!isdigit(*q)) return numread::missing;
    std::int64_t v = 0;
    bool toolarge = false;
    for (; isdigit(*q); ++q) {
        if (v > INT32_MAX) {
            toolarge = true;  // stop accumulating; the digits are still consumed
            continue;
        }
        v = v * 10 + (*q - '0');
    }
    if (*q == '.' || ((*q == 'e' || *q == 'E') && (isdigit(q[1]) || q[1] == '+' || q[1] == '-')))
        return numread::missing;
    if (negative) v = -v;
    if (toolarge || v > INT32_MAX || v < INT32_MIN) {
        refusednumber("Integer(long) too Large. \n");
        return numread::refused;
    }
    value = static_cast<std::int32_t>(v);
    p = q;
    return numread::ok;
}

// A real number after blanks, in plain decimal notation: an optional sign, digits with an optional
// point (at least one digit), an optional exponent. No inf, nan or hexadecimal. A number beyond the
// float32 range is refused.
numread readreal(const char*& p, float& value) {
    const char* q = skipblanks(p);
    const char* begin = q;
    if (*q == '+' || *q == '-') ++q;
    bool digit = false;
    for (; isdigit(*q); ++q) digit = true;
    if (*q == '.')
        for (++q; isdigit(*q); ++q) digit = true;
    if (!digit) return numread::missing;
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (isdigit(*e)) {
            while (isdigit(*e)) ++e;
            q = e;
        }
    }
    const std::string text(begin, q);
    const float v = static_cast<float>(platform::strtod_c(text.c_str()));
    if (!std::isfinite(v)) {
        refusednumber("Real number too Large. \n");
        return numread::refused;
    }
    value = v;
    p = q;
    return numread::ok;
}

// A position value: a real number no larger than the positions any scale and offset the options take can
// carry out of the program finitely.
numread readposition(const char*& p, float& value) {
    const char* at = p;
    float v = 0.0f;
    const numread r = readreal(p, v);
    if (r != numread::ok) return r;
    if (std::fabs(v) > static_cast<float>(foundation::kMaxGivenPosition)) {
        refusednumber("Real number too Large. \n");
        p = at;
        return numread::refused;
    }
    value = v;
    return r;
}

// A number the command needs: a missing one is a syntax error, shown from `from`.
bool needint(const char*& p, std::int32_t& value, const char* from) {
    const numread r = readint(p, value);
    if (r == numread::missing) syntax(from);
    return r == numread::ok;
}

bool needreal(const char*& p, float& value, const char* from) {
    const numread r = readreal(p, value);
    if (r == numread::missing) syntax(from);
    return r == numread::ok;
}

struct framerange {
    std::int32_t from = kAllFrom;
    std::int32_t to = kAllTo;
    bool hasfrom = false;
    bool hasto = false;
    bool holds(std::int32_t frame) const { return from <= frame && frame <= to; }
};

// What may follow a complete command: blanks (ideographic spaces too), then the end of the line or a
// comment. Anything else is a syntax error, so that a mistyped range or a stray word never leaves the
// command reaching every frame. False after the message.
bool commandend(const char* p) {
    for (;;) {
        if (isblank(*p))
            ++p;
        else if (static_cast<unsigned char>(p[0]) == 0x81 && p[1] == 0x40)
            p += 2;
        else
            break;
    }
    if (*p == 0 || iscomment(p)) return true;
    syntax(p);
    return false;
}

// The optional range, "from" or "fr" and a number, then optionally "to" and a number (both words in
// lowercase), and the end of the command after it. False after the message.
bool readrange(const char*& p, framerange& r) {
    const char* q = skipblanks(p);
    const char* word = q;
    if (startswith(q, "fr")) {
        q += startswith(q, "from") ? 4 : 2;
        if (!needint(q, r.from, word)) return false;
        r.hasfrom = true;
        const char* t = skipblanks(q);
        if (startswith(t, "to")) {
            q = t + 2;
            if (!needint(q, r.to, t)) return false;
            r.hasto = true;
        }
    }
    if (!commandend(q)) return false;
    p = q;
    return true;
}

// ---------------------------------------------------------------------------------------------------
// The operations on a store, in place.

template <typename K>
void copykeys(keystore<K> s, const std::string& name, const keyname& newname, const framerange& r) {
    std::int32_t matches = 0;
    for (std::int32_t i = 0; i < s.count; ++i)
        if (named(s.keys[i], name) && r.holds(s.keys[i].frame)) ++matches;
    if (matches == 0) {
        conprintf("*** %s name \"%s\" not found in copy. \n", s.label, name.c_str());
        return;
    }
    const std::int64_t total = static_cast<std::int64_t>(s.count) + matches;
    if (total >= s.limit) {
        conprintf("*** Over the limit of maximum number of %s %d. \n", s.plural, static_cast<int>(total));
        return;
    }
    if (!s.reserve(s, total)) return;
    // One backward pass: every key moves up by the number of matches before it, each copy right after
    // its original.
    std::int64_t j = total - 1;
    for (std::int32_t i = s.count - 1; i >= 0; --i) {
        if (named(s.keys[i], name) && r.holds(s.keys[i].frame)) {
            K copy = s.keys[i];
            std::memcpy(copy.name, newname.text, sizeof copy.name);
            s.keys[j--] = copy;
        }
        s.keys[j--] = s.keys[i];
    }
    s.count = static_cast<std::int32_t>(total);
    conprintf("    => %d %s copied and inserted. (=> %d) \n", matches, s.plural, s.count);
}

void reportdeleted(const vmdbonekey& k, std::int32_t index) {
    if (foundation::opt.Info_displayLevel < 2) return;
    const float len = std::sqrt(k.pos[0] * k.pos[0] + k.pos[1] * k.pos[1] + k.pos[2] * k.pos[2]);
    const float w = std::min(std::fabs(k.rot.w), 1.0f);
    conprintf("Bone block %ld ", static_cast<long>(index));
    conprintf("  frame time = %ld ", static_cast<long>(k.frame));
    conprintf(" bone name = %s ", shown(k).c_str());
    conprintf(" |pos|= %g ", static_cast<double>(len));
    conprintf(" rot= %5.1f ", static_cast<double>(std::acos(w) * 57.29578f));
    conputs(" => (del) \n");
}

void reportdeleted(const vmdmorphkey&, std::int32_t) {}

template <typename K>
void deletekeys(keystore<K> s, const std::string& name, const framerange& r) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < s.count; ++i) {
        if (named(s.keys[i], name) && r.holds(s.keys[i].frame))
            reportdeleted(s.keys[i], i);
        else
            s.keys[kept++] = s.keys[i];
    }
    const std::int32_t dropped = s.count - kept;
    s.count = kept;
    if (dropped > 0)
        conprintf("    => %d %s deleted. (=> %d) \n", dropped, s.plural, s.count);
    else
        conprintf("*** %s name \"%s\" not found in del. \n", s.label, name.c_str());
}

template <typename K>
void renamekeys(keystore<K> s, const std::string& name, const keyname& newname, const framerange& r) {
    std::int32_t renamed = 0;
    for (std::int32_t i = 0; i < s.count; ++i) {
        if (named(s.keys[i], name) && r.holds(s.keys[i].frame)) {
            std::memcpy(s.keys[i].name, newname.text, sizeof s.keys[i].name);
            ++renamed;
        }
    }
    if (renamed > 0)
        conprintf("    => %d %s \"%s\" renamed to \"%s\". (=> %d) \n", renamed, s.plural, name.c_str(), newname.text,
                  s.count);
    else
        conprintf("*** %s name \"%s\" not found in ren. \n", s.label, name.c_str());
}

// ---------------------------------------------------------------------------------------------------
// The commands. Each gets the rest of the line after its keyword.

// copy, del and ren share the kinds, the names, the echoes and the range.
enum class listcmd { copy, del, ren };

void listcommand(listcmd cmd, const char* p, const char* line) {
    const char* word = cmd == listcmd::copy ? "copy" : cmd == listcmd::del ? "del" : "ren";
    char kind = readkind(p);
    if (kind == 0) {
        if (cmd == listcmd::ren)
            conprintf("Syntax: ren%s \n", fordisplay(p).c_str());
        else
            conprintf("Syntax: %s %s \n", word, fordisplay(p).c_str());
        return;
    }
    std::string name;
    nameread n = readname(p, line, name);
    if (n == nameread::unclosed) return;
    if (n == nameread::empty) {
        if (cmd != listcmd::del) {
            conprintf("*** Empty name refused in %s. \n", word);
            return;
        }
        // An empty bone name lets del take a morph name after it.
        if (kind == 'b' && readkind(p) == 'm') {
            kind = 'm';
            n = readname(p, line, name);
            if (n == nameread::unclosed) return;
        }
        if (n != nameread::ok) {
            conprintf("Syntax: del %s \n", fordisplay(p).c_str());
            return;
        }
    }
    std::string newname;
    if (cmd == listcmd::del) {
        conprintf(" del %c\"%s\" ", kind, name.c_str());
    } else {
        if (cmd == listcmd::copy) conprintf(" copy %c\"%s\" ", kind, name.c_str());
        const char* at = skipblanks(p);
        if (readkind(p) != kind) {
            conprintf("Syntax: %s %c\"%s\" %s \n", word, kind, name.c_str(), fordisplay(at).c_str());
            return;
        }
        const nameread m = readname(p, line, newname);
        if (m == nameread::unclosed) return;
        conprintf(" %s %c\"%s\" %c\"%s\" ", word, kind, name.c_str(), kind, keyname(newname).text);
        if (m == nameread::empty) {
            conprintf("\n*** Empty new name refused in %s. \n", word);
            return;
        }
    }
    framerange r;
    if (!readrange(p, r)) return;
    if (r.hasfrom) conprintf(" from %ld ", static_cast<long>(r.from));
    if (r.hasto) conprintf(" to %ld ", static_cast<long>(r.to));
    conputs("\n");

    const keyname cut(newname);
    switch (cmd) {
        case listcmd::copy:
            kind == 'b' ? copykeys(bonestore(), name, cut, r) : copykeys(morphstore(), name, cut, r);
            break;
        case listcmd::del:
            kind == 'b' ? deletekeys(bonestore(), name, r) : deletekeys(morphstore(), name, r);
            break;
        case listcmd::ren:
            kind == 'b' ? renamekeys(bonestore(), name, cut, r) : renamekeys(morphstore(), name, cut, r);
            break;
    }
}

// After the operands of inskey: "to" and the target frame, or nothing; then the end of the command.
// Anything else would leave the target frame unread. False after the message.
bool readtarget(const char*& p, std::int32_t& frame, bool blankfirst) {
    const char* t = skipblanks(p);
    if (startswith(t, "to")) {
        const char* q = t + 2;
        if (!needint(q, frame, t)) return false;
        conprintf(blankfirst ? " to %ld " : "to %ld ", static_cast<long>(frame));
        p = q;
    }
    return commandend(p);
}

bool refusedframe(std::int32_t frame) {
    if (frame >= 0) return false;
    conprintf("*** Negative frame %ld refused in inskey. \n", static_cast<long>(frame));
    return true;
}

// The values of one key group: numbers separated by blanks or by a comma; a value followed by anything
// else ends the group with its remaining values unchanged. Then the closer, when it follows. False after
// a message.
template <typename T, typename Echo>
bool readgroup(const char*& p, std::type_identity_t<std::span<T>> values, char closer,
               numread (*read)(const char*&, T&), Echo echo, bool& closed) {
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i) {
        const char* at = skipblanks(p);
        const numread r = read(p, values[i]);
        if (r == numread::missing) syntax(at);
        if (r != numread::ok) return false;
        echo(i, values[i]);
        if (i == n - 1) break;
        const char* q = p;
        while (isblank(*q)) ++q;
        const bool comma = *q == ',';
        if (comma) q = skipblanks(q + 1);
        if (q == p) break;
        const char c = *q;
        if (!comma && !(isdigit(c) || c == '+' || c == '-' || c == '.')) break;
        p = q;
    }
    const char* q = skipblanks(p);
    closed = *q == closer;
    if (closed) p = q + 1;
    return true;
}

struct bonekeyvalues {
    float pos[3] = {0, 0, 0};
    float rot[4] = {0, 0, 0, 1};
    std::int32_t crv[4][4] = {{20, 20, 107, 107}, {20, 20, 107, 107}, {20, 20, 107, 107}, {20, 20, 107, 107}};
};

int curveof(char c) {
    switch (c) {
        case 'X': case 'x': return motion::kCurveX;
        case 'Y': case 'y': return motion::kCurveY;
        case 'Z': case 'z': return motion::kCurveZ;
        case 'R': case 'r': return motion::kCurveR;
        default: return -1;
    }
}

// The key groups of the bone form, in any order and number. False after a message.
bool readgroups(const char*& p, bonekeyvalues& v) {
    for (;;) {
        p = skipblanks(p);
        bool closed = false;
        if (*p == '<') {
            ++p;
            conputs(" pos<");
            auto echo = [](int i, float x) {
                if (x == 0.0f)
                    conputs(i < 2 ? "0 " : "0");
                else
                    conprintf(i < 2 ? "%g " : "%g", static_cast<double>(x));
            };
            if (!readgroup(p, v.pos, '>', readposition, echo, closed)) return false;
            if (closed) conputs(">");
        } else if (*p == '(') {
            ++p;
            conputs(" rot(");
            auto echo = [](int i, float x) {
                if (i < 3 && x == 0.0f)
                    conputs("0 ");
                else if (i < 3)
                    conprintf("%5.2f ", static_cast<double>(x));
                else if (x == 1.0f)
                    conputs("1");
                else
                    conprintf("%5.2f", static_cast<double>(x));
            };
            if (!readgroup(p, v.rot, ')', readreal, echo, closed)) return false;
            if (closed) conputs(")");
        } else if (*p == '[' && (p[1] == ' ' || isdigit(p[1]))) {
            ++p;
            conputs(" crv[");
            std::int32_t c[4] = {};
            // Each value read goes to the four curves alike.
            auto echo = [&v](int i, std::int32_t x) {
                for (auto& curve : v.crv) curve[i] = x;
                conprintf(i < 3 ? "%d " : "%d", static_cast<int>(x));
            };
            if (!readgroup(p, c, ']', readint, echo, closed)) return false;
            if (closed) conputs("]");
        } else if (*p == '[' && curveof(p[1]) >= 0) {
            const int curve = curveof(p[1]);
            conprintf(" crv[%c", "XYZR"[curve]);  // the letter in capitals, whatever case was typed
            p += 2;
            auto echo = [](int i, std::int32_t x) { conprintf(i < 3 ? "%3d " : "%3d", static_cast<int>(x)); };
            if (!readgroup(p, v.crv[curve], ']', readint, echo, closed)) return false;
            if (closed) conputs("]");
        } else {
            return true;
        }
    }
}

// The rotation of the new key from the given x, y, z and the sign of the fourth value. x, y, z longer
// than 1 are brought to length 1 (w 0), so that the key stays a unit rotation.
mathematics::quat inskeyrotation(const float given[4]) {
    const double sum = static_cast<double>(given[0]) * given[0] + static_cast<double>(given[1]) * given[1] +
                       static_cast<double>(given[2]) * given[2];
    const float s = static_cast<float>(1.0 - sum);
    mathematics::quat q{given[0], given[1], given[2], 0.0f};
    if (s < 0.0f) {
        const double len = std::sqrt(sum);
        q.x = static_cast<float>(given[0] / len);
        q.y = static_cast<float>(given[1] / len);
        q.z = static_cast<float>(given[2] / len);
        conprintf("    (rotation x, y, z longer than 1: normalised to (%g, %g, %g, 0)) \n", static_cast<double>(q.x),
                  static_cast<double>(q.y), static_cast<double>(q.z));
    } else if (s > 0.0f) {
        q.w = std::sqrt(s);
        if (given[3] < 0.0f) q.w = -q.w;
    }
    return q;
}

void setcurves(std::uint8_t* bz, const bonekeyvalues& v) {
    const auto& c = v.crv;
    using motion::kCurveR;
    using motion::kCurveX;
    using motion::kCurveY;
    using motion::kCurveZ;
    motion::vmdsetbezierall(bz, c[kCurveX][0], c[kCurveY][0], c[kCurveZ][0], c[kCurveR][0], c[kCurveX][1],
                            c[kCurveY][1], c[kCurveZ][1], c[kCurveR][1], c[kCurveX][2], c[kCurveY][2],
                            c[kCurveZ][2], c[kCurveR][2], c[kCurveX][3], c[kCurveY][3], c[kCurveZ][3],
                            c[kCurveR][3]);
}

// The keys inskey lines insert, kept aside until a command that reads the stores otherwise comes (or the
// script ends): a long run of inskey lines costs the list's length once, not once a line.
struct pendinginserts {
    keyinserts<vmdbonekey> bones;
    keyinserts<vmdmorphkey> morphs;
};

// The stores take the keys inserted so far, in their places.
void takeinserts(pendinginserts& p) {
    if (p.bones.active()) {
        const keystore<vmdbonekey> s = bonestore();
        const std::int32_t n = p.bones.count();
        p.bones.end(s.keys);
        mot.actualnumdat = n;
    }
    if (p.morphs.active()) {
        const keystore<vmdmorphkey> s = morphstore();
        const std::int32_t n = p.morphs.count();
        p.morphs.end(s.keys);
        mot.maxmorphframes = n;
    }
}

motion::namekey keyof(const std::string& name) {
    motion::namekey k;
    motion::namekey::of(name.c_str(), name.size(), k);
    return k;
}

void inskeybone(const std::string& name, std::int32_t frame, const bonekeyvalues& v, keyinserts<vmdbonekey>& ins) {
    for (const auto& curve : v.crv)
        for (const std::int32_t x : curve)
            if (x < 0 || x > 127) {
                conprintf("*** Curve value %d outside 0..127 refused in inskey. \n", static_cast<int>(x));
                return;
            }
    const mathematics::quat rot = inskeyrotation(v.rot);
    keystore<vmdbonekey> s = bonestore();
    if (!ins.active()) ins.begin(s.keys, s.count);
    const motion::namekey key = keyof(name);
    const int rewritten = ins.onframe(s.keys, key, frame, [&](vmdbonekey& k) {
        std::copy(v.pos, v.pos + 3, k.pos);
        k.rot = rot;
        setcurves(k.bz, v);
    });
    if (rewritten > 0) {
        conprintf("    => bone \"%s\" already found for frame=%d. \n", name.c_str(), static_cast<int>(frame));
        return;
    }
    const std::int32_t count = ins.count();
    if (static_cast<std::int64_t>(count) + 1 >= s.limit) {
        conprintf("*** Over the limit of maximum number of bones %d. \n", static_cast<int>(mot.maxalloc + 1LL));
        return;
    }
    if (!s.reserve(s, static_cast<std::int64_t>(count) + 1)) return;
    const auto at = ins.placeof(s.keys, key, frame);
    vmdbonekey k{};
    // The block of the key it follows, or of the list's first key when it goes first.
    if (at.neighbour != nullptr) std::memcpy(k.bz, at.neighbour->bz, sizeof k.bz);
    std::memcpy(k.name, keyname(name).text, sizeof k.name);
    k.frame = frame;
    std::copy(v.pos, v.pos + 3, k.pos);
    k.rot = rot;
    setcurves(k.bz, v);
    ins.insert(key, at, k);
    conprintf("    => %d bone key \"%s\" inserted to frame=%d. (=> %d) \n", 1, name.c_str(), static_cast<int>(frame),
              ins.count());
}

void inskeymorph(const std::string& name, std::int32_t frame, float value, keyinserts<vmdmorphkey>& ins) {
    keystore<vmdmorphkey> s = morphstore();
    if (!ins.active()) ins.begin(s.keys, s.count);
    const motion::namekey key = keyof(name);
    const int rewritten = ins.onframe(s.keys, key, frame, [&](vmdmorphkey& k) { k.value = value; });
    if (rewritten > 0) {
        conprintf("    => morph \"%s\" already found for frame=%d. \n", name.c_str(), static_cast<int>(frame));
        conprintf("       rewrited to %g. \n", static_cast<double>(value));
        return;
    }
    const std::int32_t count = ins.count();
    if (static_cast<std::int64_t>(count) + 1 >= s.limit) {
        conprintf("*** Over the limit of maximum number of morphs %d. \n", count + 1);
        return;
    }
    if (!s.reserve(s, static_cast<std::int64_t>(count) + 1)) return;
    vmdmorphkey k{};
    std::memcpy(k.name, keyname(name).text, sizeof k.name);
    k.frame = frame;
    k.value = value;
    ins.insert(key, ins.placeof(s.keys, key, frame), k);
    conprintf("    => %d morph key \"%s\" inserted to frame=%d. (=> %d) \n", 1, name.c_str(), static_cast<int>(frame),
              ins.count());
}

void inskey(const char* p, const char* line, pendinginserts& ins) {
    const char kind = readkind(p);
    if (kind == 0) {
        conprintf("Syntax: inskey %s \n", fordisplay(p).c_str());
        return;
    }
    std::string name;
    const nameread n = readname(p, line, name);
    if (n == nameread::unclosed) return;
    if (n == nameread::empty) {
        conprintf("Syntax: inskey%s \n", p);
        return;
    }
    name = keyname(name).str();
    conprintf(" inskey %c\"%s\" ", kind, name.c_str());
    p = skipblanks(p);
    if (*p != '=') {
        conprintf("Syntax: inskey %c\"%s\" %s \n", kind, name.c_str(), fordisplay(p).c_str());
        return;
    }
    ++p;
    std::int32_t frame = 0;
    if (kind == 'b') {
        conputs("=");
        bonekeyvalues v;
        if (!readgroups(p, v)) return;
        if (!readtarget(p, frame, true)) return;
        conputs("\n");
        if (refusedframe(frame)) return;
        inskeybone(name, frame, v, ins.bones);
    } else {
        float value = 0;
        if (!needreal(p, value, p - 1)) return;
        conprintf("%c %g ", '=', static_cast<double>(value));
        if (!readtarget(p, frame, false)) return;
        conputs("\n");
        if (refusedframe(frame)) return;
        inskeymorph(name, frame, value, ins.morphs);
    }
}

// The morph-value operators: their characters and the text of their result line.
struct morphop {
    const char* token;
    const char* before;  // the result text around the value
    const char* after;
};
constexpr morphop kOps[] = {
    {"_=", "bottom-limited to ", ". "}, {"~=", "top-limited to ", ". "}, {"*=", "multiplied by ", ". "},
    {"/=", "divided by ", ". "},        {"+=", "increased by ", ". "},   {"-=", "decreased by ", ". "},
    {"=", "set to new value (", ") "},
};

double applyop(char op, double old, double v) {
    switch (op) {
        case '_': return v > old ? v : old;
        case '~': return v < old ? v : old;
        case '*': return old * v;
        case '/': return old / v;
        case '+': return old + v;
        case '-': return old - v;
        default: return v;
    }
}

void morphvalue(const char* p, const char* line) {
    std::string name;
    const nameread n = readname(p, line, name);
    if (n == nameread::unclosed) return;
    if (n == nameread::ok) conprintf(" m\"%s\" ", name.c_str());
    p = skipblanks(p);
    const morphop* op = nullptr;
    for (const morphop& o : kOps)
        if (startswith(p, o.token)) {
            op = &o;
            break;
        }
    if (n != nameread::ok || op == nullptr) {
        conprintf("Syntax: m%s \n", fordisplay(p).c_str());
        unrecognised(p);
        return;
    }
    const char* opat = p;
    p += std::strlen(op->token);
    float value = 0;
    if (!needreal(p, value, opat)) return;
    if (op->token[1] == 0)
        conprintf("%c %g ", op->token[0], static_cast<double>(value));
    else
        conprintf("%c%c %g ", op->token[0], op->token[1], static_cast<double>(value));
    framerange r;
    if (!readrange(p, r)) return;
    if (r.hasfrom) conprintf("from %ld ", static_cast<long>(r.from));
    if (r.hasto) conprintf("to %ld ", static_cast<long>(r.to));
    conputs("\n");

    keystore<vmdmorphkey> s = morphstore();
    const char o = op->token[0];
    // Every result is checked before any key changes: a value that would not be finite refuses the line.
    for (std::int32_t i = 0; i < s.count; ++i) {
        const vmdmorphkey& k = s.keys[i];
        if (!named(k, name) || !r.holds(k.frame)) continue;
        if (!std::isfinite(static_cast<float>(applyop(o, k.value, value)))) {
            conprintf("*** Morph value at frame %ld would not be finite: no morph value changed. \n",
                      static_cast<long>(k.frame));
            return;
        }
    }
    std::int32_t found = 0, changed = 0;
    for (std::int32_t i = 0; i < s.count; ++i) {
        vmdmorphkey& k = s.keys[i];
        if (!named(k, name)) continue;
        ++found;
        if (!r.holds(k.frame)) continue;
        const float old = k.value;
        k.value = static_cast<float>(applyop(o, old, value));
        if (o == '=' || std::fabs(static_cast<double>(k.value) - old) > 1e-6) {
            conprintf("   frame time = %ld ", static_cast<long>(k.frame));
            conprintf("  morph name = %s ", shown(k).c_str());
            conprintf("  value = %g ", static_cast<double>(old));
            conprintf(" => %g ", static_cast<double>(k.value));
            conputs("\n");
            ++changed;
        }
    }
    if (found == 0) {
        conprintf("*** Morph name \"%s\" not found. \n", name.c_str());
    } else if (changed == 0) {
        conputs("    => no morph value changed. \n");
    } else {
        conprintf("    => %d morph values ", changed);
        conprintf("%s%g%s", op->before, static_cast<double>(value), op->after);
        conprintf("(=> %ld) ", static_cast<long>(s.count));
        conputs("\n");
    }
}

// A line made ready: trailing blanks and line ends removed (a tab stays), leading blanks, tabs and
// ideographic spaces skipped.
const char* prepare(std::string& text) {
    std::size_t n = text.size();
    while (n > 1 && (text[n - 1] == ' ' || text[n - 1] == '\r' || text[n - 1] == '\n')) --n;
    text.resize(n);
    const char* p = text.c_str();
    for (;;) {
        if (*p == ' ' || *p == '\t')
            ++p;
        else if (static_cast<unsigned char>(p[0]) == 0x81 && p[1] == 0x40)
            p += 2;
        else
            return p;
    }
}

void execute(std::string text, pendinginserts& ins) {
    const char* p = prepare(text);
    const char* line = text.c_str();
    if (iscomment(p)) return;
    if (foundation::strheadcmpi(p, "inskey") == 0) {
        inskey(p + 6, line, ins);
        return;
    }
    const bool copy = foundation::strheadcmpi(p, "copy") == 0, del = foundation::strheadcmpi(p, "del") == 0;
    const bool ren = foundation::strheadcmpi(p, "ren") == 0, value = !copy && !del && !ren && *p == 'm';
    if (!copy && !del && !ren && !value) {
        unrecognised(p);
        return;
    }
    takeinserts(ins);  // the other commands read the stores as they stand
    if (copy)
        listcommand(listcmd::copy, p + 4, line);
    else if (del)
        listcommand(listcmd::del, p + 3, line);
    else if (ren)
        listcommand(listcmd::ren, p + 3, line);
    else
        morphvalue(p + 1, line);
}

// A line of the script in Shift-JIS.
std::string toshiftjis(const char* raw, std::size_t len, macroencoding enc) {
    if (enc == macroencoding::sjis) return std::string(raw, len);
    std::string src(raw, len);
    std::string out(len + 1, '\0');  // never longer than its source
    foundation::utf82sjisstr(out.data(), src.c_str());
    out.resize(std::strlen(out.c_str()));
    return out;
}

void dumpmorphs() {
    const keystore<vmdmorphkey> s = morphstore();
    conprintf("=== Original morph data: (%ld) === \n", static_cast<long>(s.count));
    for (std::int32_t i = 0; i < s.count; ++i) {
        const vmdmorphkey& k = s.keys[i];
        const std::string name = shown(k);
        conprintf("   frame time = %ld ", static_cast<long>(k.frame));
        conprintf("  morph name = %s ", name.c_str());
        for (std::size_t b = name.size(); b < 8; ++b) conputs(" ");
        conprintf("  value = %g ", static_cast<double>(k.value));
        conputs("\n");
    }
    conprintf("=== Original morph data (end) (total %ld) === \n", static_cast<long>(s.count));
}

// The body of a run on the open token stream: every line to the end of the file, then the close.
void runstream(macroencoding enc) {
    if (enc == macroencoding::utf8) foundation::tfsetnolead(true);
    if (foundation::opt.Info_displayLevel >= 1) dumpmorphs();
    conputs("Commands: \n");
    pendinginserts ins;
    bool first = true;
    for (;;) {
        const int lineno = foundation::tflineno();
        char raw[kLineBuf + 1] = {};
        const int n = foundation::tfgetline(raw, kLineBuf);
        // The line reader does not mark the end of the file: a read that gives nothing there is the end.
        if (n <= 0) {
            if (foundation::tfpeekc() < 0) break;
            first = false;
            continue;
        }
        const bool longer =
            n >= kLineMax && !foundation::tfislineend(foundation::tstream.lastc) && foundation::tfpeekc() >= 0;
        const char* text = raw;
        std::size_t len = static_cast<std::size_t>(n);
        if (first && len >= 3 && std::memcmp(raw, "\xEF\xBB\xBF", 3) == 0) {  // a UTF-8 byte-order mark
            text += 3;
            len -= 3;
        }
        first = false;
        // Zero bytes alone are what a UTF-16 line end leaves between line ends: no line of their own, so
        // each line of such a script reports its zero byte once.
        if (!longer && std::all_of(text, text + len, [](char c) { return c == 0; })) continue;
        if (!longer && std::memchr(text, 0, len) != nullptr) {
            // What follows a zero byte would be lost: a range after it could not narrow the command.
            conprintf("*** Line %d holds a zero byte: not executed. \n", lineno);
            continue;
        }
        if (longer) {
            // Its rest is skipped, and the line is not run: a command cut short could reach more keys
            // than it names. A comment stays a comment.
            while (!foundation::tfislineend(foundation::tstream.lastc) && foundation::tfpeekc() >= 0) {
                char rest[kLineBuf + 1];
                foundation::tfgetline(rest, kLineBuf);
            }
            std::string head = toshiftjis(text, len, enc);
            if (!iscomment(prepare(head)))
                conprintf("*** Line %d is longer than %d bytes: not executed. \n", lineno, kLineMax);
            continue;
        }
        execute(toshiftjis(text, len, enc), ins);
    }
    takeinserts(ins);
    foundation::tfclose();
}

}  // namespace

std::int32_t macromorphcapacity() { return motion::morphstorecapacity(); }

int macrorun(const char* path, const char16_t* wpath, std::uint8_t wide) {
    if (path == nullptr) path = "";
    if (wpath == nullptr) wpath = u"";
    conprintf("Checking : %s \n", path);
    const bool w = wide != 0;
    macroencoding enc = macroencoding::utf8;
    if ((w ? foundation::chkifutf8W(wpath) : foundation::chkifutf8A(path)) == 0) {
        const auto flags = static_cast<std::int8_t>(w ? foundation::chkifsjisW(wpath) : foundation::chkifsjisA(path));
        if (flags >= 3) enc = macroencoding::sjis;
    }
    conprintf(enc == macroencoding::sjis ? "Reading (SJIS) : %s \n" : "Reading (UTF-8): %s \n", path);
    if ((w ? foundation::tfopenW(wpath) : foundation::tfopenA(path)) != 0) return -1;
    runstream(enc);
    return 0;
}

int macrorunA(const char* path) { return macrorun(path, u"", 0); }

int macrorunW(const char16_t* wpath) { return macrorun("", wpath, 0xFF); }

int macrorunmem(const void* data, std::size_t len, macroencoding enc) {
    if (foundation::tfopenmem(data, len) != 0) return -1;
    runstream(enc);
    return 0;
}

}  // namespace editing

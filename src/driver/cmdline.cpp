#include "driver/cmdline.h"

#include "driver/driverstate.h"
#include "driver/links.h"
#include "driver/outio.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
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
    range,      // range float with a first-byte test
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

// What a range float does when its first byte cannot start a number.
enum class FF : std::uint8_t { illegal, syntax, bytesyntax, illegalopt, storeone, nothing };

struct kw {
    const char* word;  // upper case, without the dash
    K kind;
    double lo = 0.0, hi = 0.0;  // range floats
    int nodigit = 0;            // digit options: the value stored without a digit
    FF ff = FF::illegal;
    void (*apply)(double v, bool nodigit) = nullptr;  // store and echo
    std::uint8_t flags = 0;
};

constexpr std::uint8_t kKRatio = 1;      // first byte only a digit or '.'
constexpr std::uint8_t kQuietRange = 2;  // the re-scan repeats no out-of-range text
constexpr std::uint8_t kQuietFirst = 4;  // the re-scan repeats no first-byte text
constexpr std::uint8_t kExtraEq = 8;     // without a digit one more "=" is skipped

template <typename T>
void put(T& field, double v) {
    field = static_cast<T>(v);
}

int sb(double v) { return static_cast<int>(static_cast<std::int8_t>(static_cast<int>(v))); }

void setalias(int ch, int slot, const char* text) {
    char* dst = motion::channel(ch).alias[slot];
    std::memset(dst, 0, sizeof motion::channel(ch).alias[slot]);
    std::size_t n = std::strlen(text);
    if (n > 16) {
        n = 16;
        // A double-byte character cut by the limit is dropped whole.
        std::size_t i = 0;
        while (i < n) i += platform::isdbcslead(static_cast<unsigned char>(text[i])) ? 2 : 1;
        if (i > n) n -= 1;
    }
    std::memcpy(dst, text, n);
}

bool validutf8(const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p != 0) {
        int extra = 0;
        if (*p < 0x80) extra = 0;
        else if ((*p & 0xE0) == 0xC0 && *p >= 0xC2) extra = 1;
        else if ((*p & 0xF0) == 0xE0) extra = 2;
        else if ((*p & 0xF8) == 0xF0 && *p <= 0xF4) extra = 3;
        else return false;
        ++p;
        for (int i = 0; i < extra; ++i, ++p)
            if ((*p & 0xC0) != 0x80) return false;
    }
    return true;
}

// The text of the name keyword being stored (set just before apply is called).
std::string g_name;

void namealias(int ch, const char* label) {
    setalias(ch, 0, g_name.c_str());
    conprintf("%s=\"%s\" \n", label, motion::channel(ch).alias[0]);
}

// An IK stem: English alias unchanged, Japanese alias converted from UTF-8 when it is valid UTF-8.
void ikboth(int ch, const char* label) {
    setalias(ch, 1, g_name.c_str());
    if (validutf8(g_name.c_str()))
        setalias(ch, 0, platform::utf8_to_sjis(g_name).c_str());
    else
        setalias(ch, 0, g_name.c_str());
    conprintf("%s=\"%s\" \n", label, motion::channel(ch).alias[1]);
}

void ikone(int ch, int slot, const char* label) {
    setalias(ch, slot, g_name.c_str());
    conprintf("%s=\"%s\" \n", label, motion::channel(ch).alias[slot]);
}

void lowermode(float k, std::uint8_t& mode) {
    if (k == 0.0f && static_cast<std::int8_t>(mode) >= 2) mode = 1;
}

#define D(expr) [](double v, bool nd) { (void)v; (void)nd; expr; }

using namespace motion;

const kw kKeywords[] = {
    // Run control and display.
    {"D", K::smallint, 0, 0, 0, FF::illegal, D(put(opt.Info_displayLevel, static_cast<std::int8_t>(static_cast<long>(v)));
        conprintf("Info.displayLevel = %ld. \n", static_cast<long>(opt.Info_displayLevel)))},
    {"ND", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.Displaying_dialogue, v);
        if (nd) conputs("Displaying.dialogue = OFF. \n");
        else if (v > 0) conprintf("Displaying.dialogue = partially OFF (Level %d). \n", sb(v));
        else conprintf("Displaying.dialogue = ON (Level %d). \n", sb(v))), kExtraEq},
    {"Y", K::sw, 0, 0, 0xFF, FF::illegal, D(put(opt.forceyes, 0xFF);
        conputs("Force selecting YES in a dialogue and continue. \n"))},
    {"R", K::sw, 0, 0, 0xFF, FF::illegal, D(put(opt.VMDpose_learningmode, 0xFF); conputs("VMDpose.learningmode = ON. \n"))},
    {"SORT", K::sw, 0, 0, 0xFF, FF::illegal, D(put(opt.Sort, 0xFF); conprintf("Sort = ON (%d) \n", sb(opt.Sort)))},
    {"FNFIX", K::fnfix},
    {"C", K::sw, 0, 0, 1, FF::illegal, D(put(opt.Checkmode, 1); conputs("VMDfile.checkmode = ON. \n"))},
    {"CHK", K::digit, 0, 0, 1, FF::illegal, D(put(opt.Checkmode, v); conprintf("Checkmode = %d \n", sb(v)))},
    {"CA", K::sw, 0, 0, 0xFF, FF::illegal, D(put(opt.Check_angle, 0xFF); conputs("Check.angle = ON \n"))},
    {"MNREP", K::digit, 0, 0, 1, FF::illegal, D(put(opt.ModelNameReplace, v); conprintf("ModelNameReplace = %d \n", sb(v)))},
    {"RETRY360", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.EnableRetry360, v); conprintf("EnableRetry360 = %d \n", sb(v)))},
    {"NN", K::digit, 0, 0, 1, FF::illegal, D(put(opt.NeuralNet, v);
        if (v == 0) conputs("NeuralNet = OFF. \n"); else conprintf("NeuralNet = ON (Level %d). \n", sb(v))), kExtraEq},
    {"EC", K::ignoredEC},
    {"N", K::dropint},
    // Frame range and output scaling.
    {"F", K::integer, 0, 0, 0, FF::illegal, D(put(opt.conv_from_Frame, v);
        conprintf("  conv from Frame = %ld. \n", static_cast<long>(opt.conv_from_Frame)))},
    {"T", K::integer, 0, 0, 0, FF::illegal, D(put(opt.conv_to_Frame, v);
        conprintf("  conv to   Frame = %ld. \n", static_cast<long>(opt.conv_to_Frame)))},
    {"S", K::integer, 0, 0, 0, FF::illegal, D(put(opt.conv_to_Frame, v))},
    {"ALLK", K::flt, 0, 0, 0, FF::illegal, D(put(opt.AllKX, v); put(opt.AllKY, v); put(opt.AllKZ, v); put(opt.AllKGiven, 0xFF);
        conprintf("AllK = %g \n", static_cast<double>(opt.AllKX)))},
    {"ALLKX", K::flt, 0, 0, 0, FF::illegal, D(put(opt.AllKX, v); put(opt.AllKGiven, 0xFF); conprintf("AllKX = %g \n", static_cast<double>(opt.AllKX)))},
    {"ALLKY", K::flt, 0, 0, 0, FF::illegal, D(put(opt.AllKY, v); put(opt.AllKGiven, 0xFF); conprintf("AllKY = %g \n", static_cast<double>(opt.AllKY)))},
    {"ALLKZ", K::flt, 0, 0, 0, FF::illegal, D(put(opt.AllKZ, v); put(opt.AllKGiven, 0xFF); conprintf("AllKZ = %g \n", static_cast<double>(opt.AllKZ)))},
    {"ADDCX", K::flt, 0, 0, 0, FF::illegal, D(put(opt.AddCenterX, v); conprintf("AddCenterX = %g \n", static_cast<double>(opt.AddCenterX)))},
    {"ADDCY", K::flt, 0, 0, 0, FF::illegal, D(put(opt.AddCenterY, v); conprintf("AddCenterY = %g \n", static_cast<double>(opt.AddCenterY)))},
    {"ADDCZ", K::flt, 0, 0, 0, FF::illegal, D(put(opt.AddCenterZ, v); conprintf("AddCenterZ = %g \n", static_cast<double>(opt.AddCenterZ)))},
    {"KA", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.KeepAngle, v); conprintf("KeepAngle = %d \n", sb(v)))},
    {"AS", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.AutoSetup, v); conprintf("AutoSetup = %d \n", sb(v)))},
    // Accuracy, key insertion and fitting.
    {"A", K::flt, 0, 0, 0, FF::illegal, D(put(opt.ErrorAdmittance, v); conprintf("Accuracy = %g \n", static_cast<double>(opt.ErrorAdmittance)))},
    {"EA", K::flt, 0, 0, 0, FF::illegal, D(put(opt.ErrorAdmittance, v); conprintf("ErrorAdmittance = %g \n", static_cast<double>(opt.ErrorAdmittance)))},
    {"EAP", K::flt, 0, 0, 0, FF::illegal, D(put(opt.ErrorAdmittancePosition, v);
        conprintf("ErrorAdmittancePosition = %g \n", static_cast<double>(opt.ErrorAdmittancePosition)))},
    {"FL", K::smallint, 0, 0, 0, FF::illegal, D(put(opt.Fitting_level, static_cast<std::int8_t>(static_cast<long>(v)));
        conprintf("Fitting.level = %d \n", static_cast<int>(opt.Fitting_level)))},
    {"TA", K::flt, 0, 0, 0, FF::illegal, D(put(opt.TwistAngleStepAdmittance, v);
        conprintf("TwistAngleStepAdmittance = %g \n", static_cast<double>(opt.TwistAngleStepAdmittance)))},
    {"TR", K::flt, 0, 0, 0, FF::illegal, D(put(opt.TwistAngleRatioAdmittance, v);
        conprintf("TwistAngleRatioAdmittance = %g \n", static_cast<double>(opt.TwistAngleRatioAdmittance)))},
    {"SA", K::flt, 0, 0, 0, FF::illegal, D(put(opt.SumAngleStepAdmittance, v);
        conprintf("SumAngleStepAdmittance = %g \n", static_cast<double>(opt.SumAngleStepAdmittance)))},
    {"SR", K::flt, 0, 0, 0, FF::illegal, D(put(opt.SumAngleRatioAdmittance, v);
        conprintf("SumAngleRatioAdmittance = %g \n", static_cast<double>(opt.SumAngleRatioAdmittance)))},
    {"AI", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.Keyframe_autoinsert, v);
        if (nd) conputs("Keyframe.autoinsert = ON \n"); else conprintf("Keyframe.autoinsert = %d \n", sb(v)))},
    {"AK", K::sw, 0, 0, 0xFF, FF::illegal, D(put(opt.Keyframe_autoinsert, 0xFF); conputs("Keyframe.autoinsert = ON \n"))},
    {"K", K::sw, 0, 0, 0xFF, FF::illegal, D(put(opt.Keyframe_autoinsert, 0xFF); conputs("Keyframe.autoinsert = ON \n"))},
    {"KI", K::sw, 0, 0, 0xFF, FF::illegal, D(put(opt.Keyframe_autoinsert, 0xFF); conputs("Keyframe.autoinsert = ON \n"))},
    {"ATE", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.ArmToElbow_autocorrect, v);
        if (nd) conputs("ArmToElbow.autocorrect = ON \n"); else conprintf("ArmToElbow.autocorrect = %d \n", sb(v)))},
    {"WTE", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.WristToElbow_autocorrect, v);
        if (nd) conputs("WristToElbow.autocorrect = ON \n"); else conprintf("WristToElbow.autocorrect = %d \n", sb(v)))},
    {"EH", K::flt, 0, 0, 0, FF::illegal, D(put(opt.ElbowHingeAngle, v); conprintf("ElbowHingeAngle = %g \n", static_cast<double>(opt.ElbowHingeAngle)))},
    {"EHA", K::flt, 0, 0, 0, FF::illegal, D(put(opt.ElbowHingeAngle, v); conprintf("ElbowHingeAngle = %g \n", static_cast<double>(opt.ElbowHingeAngle)))},
    {"AEH", K::flt, 0, 0, 0, FF::illegal, D(put(opt.ElbowHingeAngle, v); conprintf("ElbowHingeAngle = %g \n", static_cast<double>(opt.ElbowHingeAngle)))},
    {"AEHA", K::flt, 0, 0, 0, FF::illegal, D(put(opt.ElbowHingeAngle, v); conprintf("ElbowHingeAngle = %g \n", static_cast<double>(opt.ElbowHingeAngle)))},
    {"SLV", K::digit, 0, 0, 2, FF::illegal, D(put(opt.Sleeve_mode, v); conprintf("Sleeve mode = %d \n", sb(v)))},
    {"KSLV", K::range, 0, 1, 0, FF::illegal, D(put(opt.kSLV, v); conprintf("kSLV = %g \n", static_cast<double>(opt.kSLV))), kKRatio | kQuietRange | kQuietFirst},
    // Twist separation per arm.
    {"M", K::smallint, 0, 0, 0, FF::illegal, D(put(opt.Conv_mode, static_cast<std::uint8_t>(static_cast<long>(v)));
        conprintf("Conv.mode = %ld. \n", static_cast<long>(static_cast<std::int8_t>(opt.Conv_mode))))},
    {"LA", K::digit, 0, 0, 3, FF::illegal, D(put(opt.LeftArm_mode, v); conprintf("LeftArm mode = %d \n", sb(v)))},
    {"LH", K::digit, 0, 0, 3, FF::illegal, D(put(opt.LeftHand_mode, v); conprintf("LeftHand mode = %d \n", sb(v)))},
    {"LW", K::digit, 0, 0, 3, FF::illegal, D(put(opt.LeftWrist_mode, v); conprintf("LeftWrist mode = %d \n", sb(v)))},
    {"RA", K::digit, 0, 0, 3, FF::illegal, D(put(opt.RightArm_mode, v); conprintf("RightArm mode = %d \n", sb(v)))},
    {"RH", K::digit, 0, 0, 3, FF::illegal, D(put(opt.RightHand_mode, v); conprintf("RightHand mode = %d \n", sb(v)))},
    {"RW", K::digit, 0, 0, 3, FF::illegal, D(put(opt.RightWrist_mode, v); conprintf("RightWrist mode = %d \n", sb(v)))},
    {"KLA", K::range, 0, 1, 0, FF::illegal, D(put(opt.kLA, v); conprintf("kLA = %g \n", static_cast<double>(opt.kLA));
        lowermode(opt.kLA, opt.LeftArm_mode)), kKRatio | kQuietRange | kQuietFirst},
    {"KLH", K::range, 0, 1, 0, FF::illegal, D(put(opt.kLH, v); conprintf("kLH = %g \n", static_cast<double>(opt.kLH));
        lowermode(opt.kLH, opt.LeftHand_mode)), kKRatio | kQuietRange | kQuietFirst},
    {"KLW", K::range, 0, 1, 0, FF::illegal, D(put(opt.kLW, v); conprintf("kLW = %g \n", static_cast<double>(opt.kLW));
        lowermode(opt.kLW, opt.LeftWrist_mode)), kKRatio | kQuietRange | kQuietFirst},
    {"KRA", K::range, 0, 1, 0, FF::illegal, D(put(opt.kRA, v); conprintf("kRA = %g \n", static_cast<double>(opt.kRA));
        lowermode(opt.kRA, opt.RightArm_mode)), kKRatio | kQuietRange | kQuietFirst},
    {"KRH", K::range, 0, 1, 0, FF::illegal, D(put(opt.kRH, v); conprintf("kRH = %g \n", static_cast<double>(opt.kRH));
        lowermode(opt.kRH, opt.RightHand_mode)), kKRatio | kQuietRange | kQuietFirst},
    {"KRW", K::range, 0, 1, 0, FF::illegal, D(put(opt.kRW, v); conprintf("kRW = %g \n", static_cast<double>(opt.kRW));
        lowermode(opt.kRW, opt.RightWrist_mode)), kKRatio | kQuietRange | kQuietFirst},
    {"NS", K::sw, 0, 0, 0, FF::illegal, D(put(opt.Twist_motionSeparation, 0); conputs("Twist-motionSeparation. = OFF \n"))},
    {"UL", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitLeftArm, 0xFF); put(opt.UnlimitLeftHand, 0xFF); put(opt.UnlimitRightArm, 0xFF);
        put(opt.UnlimitRightHand, 0xFF); conputs("UnLimit (All) = ON \n"))},
    {"ULA", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitLeftArm, 0xFF); put(opt.UnlimitRightArm, 0xFF);
        conputs("UnLimitArm (Left and Right) = ON \n"))},
    {"ULH", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitLeftHand, 0xFF); put(opt.UnlimitRightHand, 0xFF);
        conputs("UnLimitHand (Left and Right) = ON \n"))},
    {"ULL", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitLeftArm, 0xFF); put(opt.UnlimitLeftHand, 0xFF);
        conputs("UnLimitLeft (Arm and Hand) = ON \n"))},
    {"ULR", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitRightArm, 0xFF); put(opt.UnlimitRightHand, 0xFF);
        conputs("UnLimitRight (Arm and Hand) = ON \n"))},
    {"ULLA", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitLeftArm, 0xFF); conputs("UnLimitLeftArm = ON \n"))},
    {"ULLH", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitLeftHand, 0xFF); conputs("UnLimitLeftHand = ON \n"))},
    {"ULRA", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitRightArm, 0xFF); conputs("UnLimitRightArm = ON \n"))},
    {"ULRH", K::sw, 0, 0, 0, FF::illegal, D(put(opt.UnlimitRightHand, 0xFF); conputs("UnLimitRightHand = ON \n"))},
    {"U", K::ignoredU},
    // Mixing of auxiliary bones.
    {"MXUB2", K::digit, 0, 0, 1, FF::illegal, D(put(opt.MixUpperBody2ToUpperBody, v); conprintf("MixUpperBody2ToUpperBody = %d \n", sb(v)))},
    {"MXUBT", K::digit, 0, 0, 1, FF::illegal, D(put(opt.MixUpperBody2ToUpperBody, v); conprintf("MixUpperBody2ToUpperBody = %d \n", sb(v)))},
    {"MXUB3", K::digit, 0, 0, 1, FF::illegal, D(put(opt.MixUpperBody3ToUpperBody, v); conprintf("MixUpperBody3ToUpperBody = %d \n", sb(v)))},
    {"MXNEK", K::digit, 0, 0, 1, FF::illegal, D(put(opt.MixNeckToHead, v); conprintf("MixNeckToHead = %d \n", sb(v)))},
    {"MXGTC", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixGrooveToCenterX, v); put(opt.MixGrooveToCenterY, v); put(opt.MixGrooveToCenterZ, v);
        put(opt.MixGrooveToCenterGiven, 0xFF); conprintf("MixGrooveToCenter = %g \n", static_cast<double>(opt.MixGrooveToCenterX))), kQuietRange},
    {"MXGTCX", K::range, -10, 10, 0, FF::illegal, D(put(opt.MixGrooveToCenterX, v); put(opt.MixGrooveToCenterGiven, 0xFF);
        conprintf("MixGrooveToCenterX = %g \n", static_cast<double>(opt.MixGrooveToCenterX))), kQuietRange | kQuietFirst},
    {"MXGTCY", K::range, -10, 10, 0, FF::illegal, D(put(opt.MixGrooveToCenterY, v); put(opt.MixGrooveToCenterGiven, 0xFF);
        conprintf("MixGrooveToCenterY = %g \n", static_cast<double>(opt.MixGrooveToCenterY))), kQuietRange | kQuietFirst},
    {"MXGTCZ", K::range, -10, 10, 0, FF::illegal, D(put(opt.MixGrooveToCenterZ, v); put(opt.MixGrooveToCenterGiven, 0xFF);
        conprintf("MixGrooveToCenterZ = %g \n", static_cast<double>(opt.MixGrooveToCenterZ))), kQuietRange | kQuietFirst},
    {"MXGTM", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixGrooveToMotherX, v); put(opt.MixGrooveToMotherY, v); put(opt.MixGrooveToMotherZ, v);
        put(opt.MixGrooveToMotherGiven, 0xFF); conprintf("MixGrooveToMother = %g \n", static_cast<double>(opt.MixGrooveToMotherX))), kQuietRange},
    {"MXGTMX", K::range, -10, 10, 0, FF::illegal, D(put(opt.MixGrooveToMotherX, v); put(opt.MixGrooveToMotherGiven, 0xFF);
        conprintf("MixGrooveToMotherX = %g \n", static_cast<double>(opt.MixGrooveToMotherX))), kQuietRange | kQuietFirst},
    {"MXGTMY", K::range, -10, 10, 0, FF::illegal, D(put(opt.MixGrooveToMotherY, v); put(opt.MixGrooveToMotherGiven, 0xFF);
        conprintf("MixGrooveToMotherY = %g \n", static_cast<double>(opt.MixGrooveToMotherY))), kQuietRange | kQuietFirst},
    {"MXGTMZ", K::range, -10, 10, 0, FF::illegal, D(put(opt.MixGrooveToMotherZ, v); put(opt.MixGrooveToMotherGiven, 0xFF);
        conprintf("MixGrooveToMotherZ = %g \n", static_cast<double>(opt.MixGrooveToMotherZ))), kQuietRange | kQuietFirst},
    {"MXLBTC", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixLowerBodyToCenter, v);
        conprintf("MixLowerBodyToCenter = %g \n", static_cast<double>(opt.MixLowerBodyToCenter)))},
    {"MXPLBTC", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixPartialLowerBodyToCenter, v);
        conprintf("MixPartialLowerBodyToCenter = %g \n", static_cast<double>(opt.MixPartialLowerBodyToCenter)))},
    {"MXMTC", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixMotherToCenter, v);
        conprintf("MixMotherToCenter = %g \n", static_cast<double>(opt.MixMotherToCenter))), kQuietRange},
    {"MXWSTC", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixWaistToCenter, v);
        conprintf("MixWaistToCenter = %g \n", static_cast<double>(opt.MixWaistToCenter)))},
    {"MXLIKP", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixLegIKParentToLegIK, v);
        conprintf("MixLegIKParentToLegIK = %g \n", static_cast<double>(opt.MixLegIKParentToLegIK))), kQuietRange},
    {"MXSP", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixShoulderP, v); conprintf("MixShoulderP = %g \n", static_cast<double>(opt.MixShoulderP))), kQuietRange},
    {"MXTZ", K::range, -10, 10, 0, FF::storeone, D(put(opt.MixThumbZero, v); conprintf("MixThumbZero = %g \n", static_cast<double>(opt.MixThumbZero))), kQuietRange},
    {"KMPTMP", K::range, -19.9, 19.9, 0, FF::syntax, D(put(opt.mixkmodelportiontmp, v);
        conprintf("mixkmodelportiontmp = %g \n", static_cast<double>(opt.mixkmodelportiontmp))), kQuietRange},
    {"RMX", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.RemixLeftArm, v); put(opt.RemixLeftHand, v); put(opt.RemixRightArm, v); put(opt.RemixRightHand, v);
        conprintf("RemixLeftArm = %d \n", sb(v)); conprintf("RemixLeftHand = %d \n", sb(v));
        conprintf("RemixRightArm = %d \n", sb(v)); conprintf("RemixRightHand = %d \n", sb(v)))},
    {"RMXL", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.RemixLeftArm, v); put(opt.RemixLeftHand, v);
        conprintf("RemixLeftArm = %d \n", sb(v)); conprintf("RemixLeftHand = %d \n", sb(v)))},
    {"RMXR", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.RemixRightArm, v); put(opt.RemixRightHand, v);
        conprintf("RemixRightArm = %d \n", sb(v)); conprintf("RemixRightHand = %d \n", sb(v)))},
    {"RMXLA", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.RemixLeftArm, v); conprintf("RemixLeftArm = %d \n", sb(v)))},
    {"RMXLH", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.RemixLeftHand, v); conprintf("RemixLeftHand = %d \n", sb(v)))},
    {"RMXRA", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.RemixRightArm, v); conprintf("RemixRightArm = %d \n", sb(v)))},
    {"RMXRH", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.RemixRightHand, v); conprintf("RemixRightHand = %d \n", sb(v)))},
    {"RENUB2", K::digit, 0, 0, 1, FF::illegal, D(put(opt.RenameUpperBody2, v); conprintf("RenameUpperBody2 = %d \n", sb(v)))},
    // Body heights and leg IK.
    {"CENTERH", K::range, -20, 199, 0, FF::syntax, D(put(opt.CenterHeight, v); put(opt.CenterHeightGiven, 0xFF);
        conprintf("CenterHeight = %g \n", static_cast<double>(opt.CenterHeight))), kQuietRange | kQuietFirst},
    {"HEELH", K::range, -20, 199, 0, FF::illegal, D(put(opt.HeelHeight, v); put(opt.HeelHeightGiven, 0xFF);
        conprintf("HeelHeight = %g \n", static_cast<double>(opt.HeelHeight)))},
    {"NECKDH", K::range, -20, 199, 0, FF::illegal, D(put(opt.HeadNeckDH, v); put(opt.HeadNeckDHGiven, 0xFF);
        conprintf("HeadNeckDH = %g \n", static_cast<double>(opt.HeadNeckDH)))},
    {"GRVDH", K::range, -20, 199, 0, FF::illegal, D(put(opt.GrooveCenterDH, v); put(opt.GrooveCenterDHGiven, 0xFF);
        conprintf("GrooveCenterDH = %g \n", static_cast<double>(opt.GrooveCenterDH)))},
    {"UBDH", K::range, -100, 100, 0, FF::illegal, D(put(opt.UpperBodyDH, v); put(opt.UpperBodyDHGiven, 0xFF);
        conprintf("UpperBodyDH = %g \n", static_cast<double>(opt.UpperBodyDH)))},
    {"LBCTRDH", K::range, -99.9, 99.9, 0, FF::bytesyntax, D(put(opt.lowerbodycenterdh, v); put(opt.lowerbodycenterdhGiven, 0xFF);
        conprintf("lowerbodycenterdh = %g \n", static_cast<double>(opt.lowerbodycenterdh))), kQuietRange},
    {"LBCTRDZ", K::range, -99.9, 99.9, 0, FF::bytesyntax, D(put(opt.lowerbodycenterdz, v); put(opt.lowerbodycenterdzGiven, 0xFF);
        conprintf("lowerbodycenterdz = %g \n", static_cast<double>(opt.lowerbodycenterdz))), kQuietRange},
    {"WAISTDH", K::range, -199, 199, 0, FF::nothing, D(put(opt.WaistCenterDH, v); put(opt.WaistCenterDHGiven, 0xFF);
        conprintf("WaistCenterDH = %g \n", static_cast<double>(opt.WaistCenterDH)))},
    {"WAISTDZ", K::range, -199, 199, 0, FF::nothing, D(put(opt.WaistCenterDZ, v); put(opt.WaistCenterDZGiven, 0xFF);
        conprintf("WaistCenterDZ = %g \n", static_cast<double>(opt.WaistCenterDZ)))},
    {"IKFZL", K::range, -20, 199, 0, FF::storeone, D(put(opt.IKForceZeroLeg, v >= 0.5 ? 1 : 0);
        conprintf("IKForceZeroLeg = %d \n", static_cast<int>(opt.IKForceZeroLeg)))},
    {"IKFZLP", K::range, -20, 199, 0, FF::storeone, D(put(opt.IKForceZeroLegParent, v >= 0.5 ? 1 : 0);
        conprintf("IKForceZeroLegParent = %d \n", static_cast<int>(opt.IKForceZeroLegParent)))},
    {"IKFZT", K::range, -20, 199, 0, FF::storeone, D(put(opt.IKForceZeroToe, v >= 0.5 ? 1 : 0);
        conprintf("IKForceZeroToe = %d \n", static_cast<int>(opt.IKForceZeroToe)))},
    // Frame lists.
    {"RESETL", K::framelist},
    {"RESETR", K::framelist},
    {"RESET", K::framelist},
    // Pose correction.
    {"PC", K::digit, 0, 0, 1, FF::illegal, D(put(opt.PoseCorrection, v); conprintf("PoseCorrection = %d \n", sb(v))), kExtraEq},
    {"FCAP", K::digit, 0, 0, 0xFF, FF::illegal, D(put(opt.FULLCAPTURE_mode, v); conprintf("FULLCAPTURE mode = %d \n", sb(v)))},
#define PCSW(W, F, L) {W, K::digit, 0, 0, 1, FF::illegal, D(put(opt.F, v); conprintf(L " = %d \n", sb(v))), kExtraEq}
    PCSW("PCLSL", PoseCorrectionLeftShoulder, "PoseCorrectionLeftShoulder"),
    PCSW("PCLUA", PoseCorrectionLeftUpperArm, "PoseCorrectionLeftUpperArm"),
    PCSW("PCLLA", PoseCorrectionLeftLowerArm, "PoseCorrectionLeftLowerArm"),
    PCSW("PCLW", PoseCorrectionLeftWrist, "PoseCorrectionLeftWrist"),
    PCSW("PCRSL", PoseCorrectionRightShoulder, "PoseCorrectionRightShoulder"),
    PCSW("PCRUA", PoseCorrectionRightUpperArm, "PoseCorrectionRightUpperArm"),
    PCSW("PCRLA", PoseCorrectionRightLowerArm, "PoseCorrectionRightLowerArm"),
    PCSW("PCRW", PoseCorrectionRightWrist, "PoseCorrectionRightWrist"),
    PCSW("PCLUL", PoseCorrectionLeftUpperLeg, "PoseCorrectionLeftUpperLeg"),
    PCSW("PCLLL", PoseCorrectionLeftLowerLeg, "PoseCorrectionLeftLowerLeg"),
    PCSW("PCLF", PoseCorrectionLeftFoot, "PoseCorrectionLeftFoot"),
    PCSW("PCRUL", PoseCorrectionRightUpperLeg, "PoseCorrectionRightUpperLeg"),
    PCSW("PCRLL", PoseCorrectionRightLowerLeg, "PoseCorrectionRightLowerLeg"),
    PCSW("PCRF", PoseCorrectionRightFoot, "PoseCorrectionRightFoot"),
    PCSW("PCFLT", PoseCorrectionFingerLeftThumb, "PoseCorrectionFingerLeftThumb"),
    PCSW("PCFLI", PoseCorrectionFingerLeftIndex, "PoseCorrectionFingerLeftIndex"),
    PCSW("PCFLM", PoseCorrectionFingerLeftMiddle, "PoseCorrectionFingerLeftMiddle"),
    PCSW("PCFLR", PoseCorrectionFingerLeftRing, "PoseCorrectionFingerLeftRing"),
    PCSW("PCFLL", PoseCorrectionFingerLeftLittle, "PoseCorrectionFingerLeftLittle"),
    PCSW("PCFRT", PoseCorrectionFingerRightThumb, "PoseCorrectionFingerRightThumb"),
    PCSW("PCFRI", PoseCorrectionFingerRightIndex, "PoseCorrectionFingerRightIndex"),
    PCSW("PCFRM", PoseCorrectionFingerRightMiddle, "PoseCorrectionFingerRightMiddle"),
    PCSW("PCFRR", PoseCorrectionFingerRightRing, "PoseCorrectionFingerRightRing"),
    PCSW("PCFRL", PoseCorrectionFingerRightLittle, "PoseCorrectionFingerRightLittle"),
    PCSW("PCLTZ", PoseCorrectionLeftThumbZero, "PoseCorrectionLeftThumbZero"),
    PCSW("PCRTZ", PoseCorrectionRightThumbZero, "PoseCorrectionRightThumbZero"),
#undef PCSW
    {"FPCTZ", K::digit, 0, 0, 1, FF::illegal, D(put(opt.ForceThumbZeroCnv, v); conprintf("ForceThumbZeroCnv = %d \n", sb(v)))},
#define ANG(W, F, L, LO, HI, FFK, FL) {W, K::range, LO, HI, 0, FFK, D(put(opt.F, v); conprintf(L " = %g \n", static_cast<double>(opt.F))), FL}
    ANG("FLTZRX", ForceLeftThumbZeroAddRotX, "ForceLeftThumbZeroAddRotX", -180, 180, FF::syntax, kQuietRange | kQuietFirst),
    ANG("FLTZRY", ForceLeftThumbZeroAddRotY, "ForceLeftThumbZeroAddRotY", -180, 180, FF::syntax, 0),
    ANG("FLTZRZ", ForceLeftThumbZeroAddRotZ, "ForceLeftThumbZeroAddRotZ", -180, 180, FF::syntax, 0),
    ANG("FRTZRX", ForceRightThumbZeroAddRotX, "ForceRightThumbZeroAddRotX", -180, 180, FF::syntax, 0),
    ANG("FRTZRY", ForceRightThumbZeroAddRotY, "ForceRightThumbZeroAddRotY", -180, 180, FF::syntax, 0),
    ANG("FRTZRZ", ForceRightThumbZeroAddRotZ, "ForceRightThumbZeroAddRotZ", -180, 180, FF::syntax, 0),
    ANG("PCPATZY", PoseCorrectionPMXAngleThumbZeroY, "PoseCorrectionPMXAngleThumbZeroY", -10, 10, FF::syntax, 0),
    ANG("PCPATZZ", PoseCorrectionPMXAngleThumbZeroZ, "PoseCorrectionPMXAngleThumbZeroZ", -10, 10, FF::syntax, 0),
    ANG("PCVATZY", PoseCorrectionVRMAngleThumbZeroY, "PoseCorrectionVRMAngleThumbZeroY", -10, 10, FF::syntax, 0),
    ANG("PCVATZZ", PoseCorrectionVRMAngleThumbZeroZ, "PoseCorrectionVRMAngleThumbZeroZ", -10, 10, FF::syntax, 0),
#undef ANG
    {"PCVAA", K::range, -10, 10, 0, FF::illegalopt, D(put(opt.PoseCorrectionVRMArmAngleSrc[0], v); put(opt.PoseCorrectionVRMArmAngleSrc[1], v);
        put(opt.PoseCorrectionVRMArmAngleTrg[0], v); put(opt.PoseCorrectionVRMArmAngleTrg[1], v);
        conprintf("PoseCorrectionVRMArmAngle = %g \n", static_cast<double>(opt.PoseCorrectionVRMArmAngleSrc[0]))), kQuietRange},
    {"PCVAAS", K::range, -10, 10, 0, FF::illegalopt, D(put(opt.PoseCorrectionVRMArmAngleSrc[0], v); put(opt.PoseCorrectionVRMArmAngleSrc[1], v);
        conprintf("PoseCorrectionVRMArmAngle(Src) = %g \n", static_cast<double>(opt.PoseCorrectionVRMArmAngleSrc[0]))), kQuietRange},
    {"PCVAAT", K::range, -10, 10, 0, FF::illegalopt, D(put(opt.PoseCorrectionVRMArmAngleTrg[0], v); put(opt.PoseCorrectionVRMArmAngleTrg[1], v);
        conprintf("PoseCorrectionVRMArmAngle(Trg) = %g \n", static_cast<double>(opt.PoseCorrectionVRMArmAngleTrg[0]))), kQuietRange},
    // Bone names.
#define NM(W, CH, L) {W, K::name, 0, 0, 0, FF::illegal, D(namealias(CH, L))}
    NM("NAMECC", CtrlCenter, "nameCC"), NM("NAMEMT", MotherCenter, "nameMT"), NM("NAMEC", CenterBone, "nameC"),
    NM("NAMEGV", GrooveBone, "nameGV"), NM("NAMELB", LowerBody, "nameLB"),
    NM("NAMELT0", LeftThumb0, "nameLT0"), NM("NAMELT1", LeftThumb1, "nameLT1"), NM("NAMELT2", LeftThumb2, "nameLT2"),
    NM("NAMERT0", RightThumb0, "nameRT0"), NM("NAMERT1", RightThumb1, "nameRT1"), NM("NAMERT2", RightThumb2, "nameRT2"),
    NM("NAMELS", LeftShoulder, "nameLS"), NM("NAMERS", RightShoulder, "nameRS"),
    NM("NAMELSP", LeftShoulderP, "nameLSP"), NM("NAMERSP", RightShoulderP, "nameRSP"),
    NM("NAMELA", LeftArm, "nameLA"), NM("NAMELAT", LeftArmTwist, "nameLAT"), NM("NAMELE", LeftElbow, "nameLE"),
    NM("NAMELHT", LeftHandTwist, "nameLWT"), NM("NAMELWT", LeftHandTwist, "nameLWT"), NM("NAMELW", LeftWrist, "nameLW"),
    NM("NAMERA", RightArm, "nameRA"), NM("NAMERAT", RightArmTwist, "nameRAT"), NM("NAMERE", RightElbow, "nameRE"),
    NM("NAMERHT", RightHandTwist, "nameRWT"), NM("NAMERWT", RightHandTwist, "nameRWT"), NM("NAMERW", RightWrist, "nameRW"),
    NM("NAMELUL", LeftUpperLeg, "nameLUL"), NM("NAMELLL", LeftLowerLeg, "nameLLL"), NM("NAMELF", LeftFoot, "nameLF"),
    NM("NAMERUL", RightUpperLeg, "nameRUL"), NM("NAMERLL", RightLowerLeg, "nameRLL"), NM("NAMERF", RightFoot, "nameRF"),
#undef NM
#define IK(W, CH, L)                                                                  \
    {W, K::name, 0, 0, 0, FF::illegal, D(ikboth(CH, L))},                             \
        {W "J", K::name, 0, 0, 0, FF::illegal, D(ikone(CH, 0, L "J"))},               \
        {W "E", K::name, 0, 0, 0, FF::illegal, D(ikone(CH, 1, L "E"))}
    IK("NAMELAK", LeftArmIK, "nameLAK"), IK("NAMERAK", RightArmIK, "nameRAK"),
    IK("NAMELLK", LeftLegIK, "nameLLK"), IK("NAMERLK", RightLegIK, "nameRLK"),
    IK("NAMELLKP", LeftLegIKp, "nameLLKP"), IK("NAMERLKP", RightLegIKp, "nameRLKP"),
#undef IK
};

#undef D

constexpr int kKeywordCount = static_cast<int>(sizeof kKeywords / sizeof kKeywords[0]);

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

struct framelists {
    std::int32_t* l;
    std::int32_t* lcount;
    std::int32_t* r;
    std::int32_t* rcount;
};

void readframelist(const kw& k, const char*& cur, bool rescan) {
    const bool left = std::strcmp(k.word, "RESETL") == 0;
    const bool right = std::strcmp(k.word, "RESETR") == 0;
    for (;;) {
        if (*cur == ',') {
            ++cur;
            continue;
        }
        if (*cur < '0' || *cur > '9') break;
        const long f = cmdstrtol(cur);
        if (rescan) continue;
        std::int32_t& lc = opt.PoseEstimationResetCountL;
        std::int32_t& rc = opt.PoseEstimationResetCountR;
        if (left) {
            if (lc >= 63) {
                conprintf("Too many -RESETL frame assignments (%d>%d). \n", static_cast<int>(lc), 63);
                continue;
            }
            opt.PoseEstimationResetL[lc++] = static_cast<std::int32_t>(f);
            conprintf("PoseEstimationReset(L) = %d \n", static_cast<int>(f));
        } else if (right) {
            if (rc >= 63) {
                conprintf("Too many -RESETR frame assignments (%d>%d). \n", static_cast<int>(rc), 63);
                continue;
            }
            opt.PoseEstimationResetR[rc++] = static_cast<std::int32_t>(f);
            conprintf("PoseEstimationReset(R) = %d \n", static_cast<int>(f));
        } else {
            if (lc >= 63 || rc >= 63) {
                conprintf("Too many -RESET frame assignments (%d,%d)>%d. \n", static_cast<int>(lc), static_cast<int>(rc), 63);
                continue;
            }
            opt.PoseEstimationResetL[lc++] = static_cast<std::int32_t>(f);
            opt.PoseEstimationResetR[rc++] = static_cast<std::int32_t>(f);
            conprintf("PoseEstimationReset(L/R) = %d \n", static_cast<int>(f));
        }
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

void readfnfix(const char*& cur, bool rescan) {
    if (*cur == '=') ++cur;
    const bool quoted = *cur == '\'' || *cur == '"';
    std::string s = readname(cur, rescan ? 32 : 0);
    if (!rescan) return;
    if (!quoted && s.size() > 32) s.resize(32);
    copynarrow(opt.FixedOutputFileName, 33, s.c_str());
    conprintf(" FixedOutputFileName = \"%s.vmd\" \n", opt.FixedOutputFileName);
}

void readrange(const kw& k, const char*& cur, bool rescan) {
    const unsigned char c = static_cast<unsigned char>(*cur);
    const bool fits = (c >= '0' && c <= '9') || c == '.' || (c == '-' && (k.flags & kKRatio) == 0);
    const std::string name = shown(k.word);
    if (!fits) {
        if (rescan && (k.flags & kQuietFirst) != 0) return;
        switch (k.ff) {
            case FF::illegal: conprintf("%s: illegal value. \n", name.c_str()); break;
            case FF::syntax: conprintf("%s: syntax error. \n", name.c_str()); break;
            case FF::bytesyntax: conprintf("%s%c: syntax error. \n", name.c_str(), c); break;
            case FF::illegalopt: conprintf("Illegal option %s%c. \n", name.c_str(), c); break;
            case FF::storeone:
                if (!rescan) k.apply(1.0, true);
                break;
            case FF::nothing: break;
        }
        return;
    }
    const double v = cmdstrtod(cur);
    if (v >= k.lo && v <= k.hi) {
        if (!rescan) k.apply(v, false);
        return;
    }
    if (rescan && (k.flags & kQuietRange) != 0) return;
    if (std::strcmp(k.word, "KMPTMP") == 0) conprintf("Err: mixkmodelportiontmp out of range %g (-19-+19). \n", v);
    if (std::strcmp(k.word, "LBCTRDH") == 0) conprintf("Err: lowerbodycenterdh out of range %g (-99-+99). \n", v);
    if (std::strcmp(k.word, "LBCTRDZ") == 0) conprintf("Err: lowerbodycenterdz out of range %g (-99-+99). \n", v);
    conprintf("%s: illegal value %g. \n", name.c_str(), v);
}

void readvalue(const kw& k, const char*& cur, bool rescan) {
    if (k.kind != K::fnfix && k.kind != K::ignoredEC && *cur == '=') ++cur;
    switch (k.kind) {
        case K::flt: {
            const double v = cmdstrtod(cur);
            if (!rescan) k.apply(v, false);
            break;
        }
        case K::range: readrange(k, cur, rescan); break;
        case K::smallint:
        case K::integer: {
            const long v = cmdstrtol(cur);
            if (!rescan) k.apply(static_cast<double>(v), false);
            break;
        }
        case K::digit: {
            if (*cur >= '0' && *cur <= '9') {
                const int v = *cur++ - '0';
                if (!rescan) k.apply(v, false);
            } else {
                if ((k.flags & kExtraEq) != 0 && *cur == '=') ++cur;
                if (!rescan) k.apply(k.nodigit, true);
            }
            break;
        }
        case K::sw:
            if (!rescan) k.apply(0, false);
            break;
        case K::name:
            g_name = readname(cur, 0);
            if (!rescan) k.apply(0, false);
            break;
        case K::framelist: readframelist(k, cur, rescan); break;
        case K::fnfix: readfnfix(cur, rescan); break;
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
        if (canopenA(a)) {
            conputs(" -- correctly opened in ANSI or UTF-8. \n");
        } else {
            conputs(" -- could not open in ANSI or UTF-8. (***) \n");
            if (i < argcountW() && canopenW(argW(i)))
                conputs(" -- correctly opened in UTF-16. \n");
            else
                conputs(" -- could not open in UTF-16. (***) \n");
        }
        foundnameA(drv.dispname, kPathMax, a);
    }
}

}  // namespace driver

#include "config/optionset.h"

#include "foundation/encoding.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

namespace config {

using foundation::opt;
using foundation::vmdoptions;
using platform::conprintf;
using platform::conputs;

namespace {

#define OF(field) static_cast<std::uint16_t>(offsetof(vmdoptions, field))

constexpr settingref u8f(std::uint16_t o, const char* e = nullptr) { return {fieldtype::u8, o, e}; }
constexpr settingref i8f(std::uint16_t o) { return {fieldtype::i8, o, nullptr}; }
constexpr settingref i32f(std::uint16_t o) { return {fieldtype::i32, o, nullptr}; }
constexpr settingref f32f(std::uint16_t o) { return {fieldtype::f32, o, nullptr}; }

// Builds one descriptor; the two source columns start alike and the modifiers set where they differ.
struct B {
    optiondesc d;
    int nset = 0;
    B(const char* kw, valuekind k, const char* echo = nullptr) {
        d.keyword = kw;
        d.kind = k;
        d.src[0].echo = d.src[1].echo = echo;
    }
    B& s(settingref r) {
        d.set[nset++] = r;
        return *this;
    }
    B& given(std::uint16_t o) {
        d.given = static_cast<std::int16_t>(o);
        return *this;
    }
    B& nd(std::uint8_t v) {
        d.nodigit = v;
        return *this;
    }
    B& range(double lo, double hi) {
        d.src[0].lo = d.src[1].lo = lo;
        d.src[0].hi = d.src[1].hi = hi;
        return *this;
    }
    B& cmdrange(double lo, double hi) {
        d.src[1].lo = lo;
        d.src[1].hi = hi;
        return *this;
    }
    B& fracfirst() {
        d.src[0].fractionfirst = d.src[1].fractionfirst = true;
        return *this;
    }
    B& sw(int file, int cmd) {
        d.src[0].switchvalue = file;
        d.src[1].switchvalue = cmd;
        return *this;
    }
    B& cmdecho(const char* e) {
        d.src[1].echo = e;
        return *this;
    }
    // A message that differs between the option files and the command line.
    B& bysource(const char* sourcecolumn::*m, const char* file, const char* cmd) {
        d.src[0].*m = file;
        d.src[1].*m = cmd;
        return *this;
    }
    B& nodigitecho(const char* file, const char* cmd) { return bysource(&sourcecolumn::echonodigit, file, cmd); }
    B& nonum(const char* file, const char* cmd) { return bysource(&sourcecolumn::nonumber, file, cmd); }
    B& oor(const char* file, const char* cmd) { return bysource(&sourcecolumn::outofrange, file, cmd); }
    B& oor2(const char* file, const char* cmd) { return bysource(&sourcecolumn::outofrange2, file, cmd); }
    // Command-line grammar: one more "=" skipped after a digit keyword without a digit; the re-scan
    // quiet about a value out of range, or also about one that does not begin a number.
    B& cmdextraeq() {
        d.src[1].extraequals = true;
        return *this;
    }
    B& cmdquietrange() {
        d.src[1].rescanquietrange = true;
        return *this;
    }
    B& cmdquiet() {
        d.src[1].rescanquietrange = d.src[1].rescanquietfirst = true;
        return *this;
    }
    B& fileonly() {
        d.src[1].known = false;
        return *this;
    }
    B& cmdonly() {
        d.src[0].known = false;
        return *this;
    }
    B& noeq() {
        d.noequals = true;
        return *this;
    }
    B& blanksaftereq() {
        d.blanksafterequals = true;
        return *this;
    }
    B& noblanks() {
        d.neverblanks = true;
        return *this;
    }
    B& readerr(const char* m) {
        d.readerror = m;
        return *this;
    }
    B& lowers(std::uint16_t o) {
        d.lowers = static_cast<std::int16_t>(o);
        return *this;
    }
    B& each() {
        d.echoeach = true;
        return *this;
    }
    B& zero(const char* e) {
        d.echozero = e;
        return *this;
    }
    B& bone(namekind k, int ch, const char* empty) {
        d.nk = k;
        d.channel = ch;
        d.emptyname = empty;
        return *this;
    }
};

// Texts made from a keyword at start (default messages); kept for the whole run.
std::deque<std::string>& textpool() {
    static std::deque<std::string> pool;
    return pool;
}

const char* made(const std::string& s) {
    textpool().push_back(s);
    return textpool().back().c_str();
}

bool isbounded(valuekind k) {
    return k == valuekind::bounded || k == valuekind::fraction || k == valuekind::factor || k == valuekind::fracswitch;
}

// Fills the messages that follow the keyword's spelling when the table leaves them out.
void complete(optiondesc& d) {
    const std::string kw = std::string("-") + d.keyword;
    if (d.readerror == nullptr) {
        if (d.kind == valuekind::flt) d.readerror = made(kw + ": first parameter (floating point) retriving error. \n");
        if (isbounded(d.kind)) d.readerror = made(kw + ": parameter retriving error. \n");
    }
    for (sourcecolumn& c : d.src) {
        if (!isbounded(d.kind) && d.kind != valuekind::flt) continue;
        if (c.outofrange == nullptr) c.outofrange = made(kw + ": illegal value %g. \n");
    }
    if (isbounded(d.kind)) {
        if (d.src[0].nonumber == nullptr) d.src[0].nonumber = made(kw + ": syntax error. \n");
        if (d.src[1].nonumber == nullptr) d.src[1].nonumber = made(kw + ": illegal value. \n");
    }
}

const char* const kEmpty = "";  // a message that prints nothing

std::vector<optiondesc> buildtable() {
    using V = valuekind;
    using motion::channelid;
    std::vector<optiondesc> t;
    auto add = [&t](const B& b) { t.push_back(b.d); };

    // Run control and display.
    add(B("D", V::smallint, "Info.displayLevel = %ld. \n").s(i8f(OF(Info_displayLevel)))
            .readerr("-D: first parameter (integer) retriving error. \n"));
    add(B("ND", V::digit, "Displaying.dialogue = partially OFF (Level %d). \n").cmdextraeq().s(u8f(OF(Displaying_dialogue))).nd(0xFF)
            .zero("Displaying.dialogue = ON (Level %d). \n")
            .nodigitecho("Displaying.dialogue = OFF. \n", "Displaying.dialogue = OFF. \n").noblanks());
    add(B("Y", V::sw, "Force selecting YES in a dialogue and continue. \n").s(u8f(OF(forceyes))).cmdonly());
    add(B("R", V::sw, "VMDpose.learningmode = ON. \n").s(u8f(OF(VMDpose_learningmode))).noeq());
    add(B("SORT", V::sw, "Sort = ON (%d) \n").s(u8f(OF(Sort))));
    add(B("FNFIX", V::filename, " FixedOutputFileName = \"%s.vmd\" \n"));
    add(B("C", V::sw, "VMDfile.checkmode = ON. \n").s(u8f(OF(Checkmode))).sw(0xFF, 1).noeq());
    add(B("CHK", V::digit, "Checkmode = %d \n").s(u8f(OF(Checkmode))).nd(1));
    add(B("CA", V::sw, "Check.angle = ON \n").s(u8f(OF(Check_angle))));
    add(B("MNREP", V::digit, "ModelNameReplace = %d \n").s(u8f(OF(ModelNameReplace))).nd(1));
    add(B("RETRY360", V::digit, "EnableRetry360 = %d \n").s(u8f(OF(EnableRetry360))).nd(0xFF));
    add(B("NN", V::digit, "NeuralNet = ON (Level %d). \n").cmdextraeq().s(u8f(OF(NeuralNet))).nd(1).zero("NeuralNet = OFF. \n").noblanks());
    add(B("EC", V::ignored).cmdextraeq().noblanks());
    add(B("N", V::dropint).cmdonly());
    add(B("U", V::sw).cmdonly());  // an optional "=" and nothing stored

    // Frame range and output scaling.
    add(B("F", V::frame, "  conv from Frame = %ld. \n").s(i32f(OF(conv_from_Frame)))
            .readerr("-F: first parameter (long integer) retriving error. \n"));
    add(B("T", V::frame, "  conv to   Frame = %ld. \n").s(i32f(OF(conv_to_Frame)))
            .readerr("-T: first parameter (long integer) retriving error. \n"));
    add(B("S", V::dropint).fileonly().readerr("-S: first parameter (long integer) retriving error. \n"));
    add(B("S", V::frame).s(i32f(OF(conv_to_Frame))).cmdonly());
    // Scales and offsets whose products with a position could leave the float range are refused. The
    // scales take no value from a missing number on the command line: a scale of 0 would zero every
    // position.
    constexpr double K = foundation::kMaxPositionScale, C = foundation::kMaxCentreOffset;
    add(B("ALLK", V::flt, "AllK = %g \n").s(f32f(OF(AllKX))).s(f32f(OF(AllKY))).s(f32f(OF(AllKZ))).given(OF(AllKGiven))
            .range(-K, K).nonum(nullptr, "-ALLK: no number given, nothing changed. \n"));
    add(B("ALLKX", V::flt, "AllKX = %g \n").s(f32f(OF(AllKX))).given(OF(AllKGiven)).range(-K, K)
            .nonum(nullptr, "-ALLKX: no number given, nothing changed. \n"));
    add(B("ALLKY", V::flt, "AllKY = %g \n").s(f32f(OF(AllKY))).given(OF(AllKGiven)).range(-K, K)
            .nonum(nullptr, "-ALLKY: no number given, nothing changed. \n"));
    add(B("ALLKZ", V::flt, "AllKZ = %g \n").s(f32f(OF(AllKZ))).given(OF(AllKGiven)).range(-K, K)
            .nonum(nullptr, "-ALLKZ: no number given, nothing changed. \n"));
    add(B("ADDCX", V::flt, "AddCenterX = %g \n").s(f32f(OF(AddCenterX))).range(-C, C));
    add(B("ADDCY", V::flt, "AddCenterY = %g \n").s(f32f(OF(AddCenterY))).range(-C, C));
    add(B("ADDCZ", V::flt, "AddCenterZ = %g \n").s(f32f(OF(AddCenterZ))).range(-C, C));
    add(B("KA", V::digit, "KeepAngle = %d \n").s(u8f(OF(KeepAngle))).nd(0xFF));
    add(B("AS", V::digit, "AutoSetup = %d \n").s(u8f(OF(AutoSetup))).nd(0xFF));

    // Accuracy, key insertion and fitting.
    add(B("A", V::flt, "Accuracy = %g (deg) \n").s(f32f(OF(ErrorAdmittance))).cmdecho("Accuracy = %g \n"));
    add(B("EA", V::flt, "ErrorAdmittance = %g \n").s(f32f(OF(ErrorAdmittance))));
    add(B("EAP", V::flt, "ErrorAdmittancePosition = %g \n").s(f32f(OF(ErrorAdmittancePosition))));
    add(B("FL", V::smallint, "Fitting.level = %d \n").s(i8f(OF(Fitting_level)))
            .readerr("-FL: first parameter (interger) retriving error. \n"));
    add(B("TA", V::flt, "TwistAngleStepAdmittance = %g \n").s(f32f(OF(TwistAngleStepAdmittance))));
    add(B("TR", V::flt, "TwistAngleRatioAdmittance = %g \n").s(f32f(OF(TwistAngleRatioAdmittance))));
    add(B("SA", V::flt, "SumAngleStepAdmittance = %g \n").s(f32f(OF(SumAngleStepAdmittance))));
    add(B("SR", V::flt, "SumAngleRatioAdmittance = %g \n").s(f32f(OF(SumAngleRatioAdmittance))));
    add(B("AI", V::digit, "Keyframe.autoinsert = %d \n").s(u8f(OF(Keyframe_autoinsert))).nd(0xFF)
            .nodigitecho(nullptr, "Keyframe.autoinsert = ON \n"));
    add(B("AK", V::sw, "Keyframe.autoinsert = ON \n").s(u8f(OF(Keyframe_autoinsert))).noeq());
    add(B("KI", V::sw, "Keyframe.autoinsert = ON \n").s(u8f(OF(Keyframe_autoinsert))).noeq());
    add(B("K", V::sw, "Keyframe.autoinsert = ON \n").s(u8f(OF(Keyframe_autoinsert))).cmdonly());
    add(B("ATE", V::digit, "ArmToElbow.autocorrect = %d \n").s(u8f(OF(ArmToElbow_autocorrect))).nd(0xFF)
            .nodigitecho("ArmToElbow.autocorrect = ON \n", "ArmToElbow.autocorrect = ON \n").blanksaftereq());
    add(B("WTE", V::digit, "WristToElbow.autocorrect = %d \n").s(u8f(OF(WristToElbow_autocorrect))).nd(0xFF)
            .nodigitecho("WristToElbow.autocorrect = ON \n", "WristToElbow.autocorrect = ON \n").blanksaftereq());
    const char* aeh = "-AEH(A): first parameter (floating point) retriving error. \n";
    add(B("EHA", V::flt, "ElbowHingeAngle = %g \n").s(f32f(OF(ElbowHingeAngle))));
    add(B("AEH", V::flt, "ElbowHingeAngle = %g \n").s(f32f(OF(ElbowHingeAngle))).readerr(aeh));
    add(B("AEHA", V::flt, "ElbowHingeAngle = %g \n").s(f32f(OF(ElbowHingeAngle))).readerr(aeh));
    add(B("EH", V::flt, "ElbowHingeAngle = %g \n").s(f32f(OF(ElbowHingeAngle))).cmdonly());
    add(B("SLV", V::digit, "Sleeve mode = %d \n").s(u8f(OF(Sleeve_mode))).nd(2));
    add(B("kSLV", V::fraction, "kSLV = %g \n").cmdquiet().s(f32f(OF(kSLV))).range(0, 1).fracfirst());

    // Twist separation per arm.
    add(B("M", V::smallint, "Conv.mode = %ld. \n").s(u8f(OF(Conv_mode)))
            .readerr("-M: first parameter (integer) retriving error. \n"));
    add(B("LA", V::digit, "LeftArm mode = %d \n").s(u8f(OF(LeftArm_mode))).nd(3));
    add(B("LH", V::digit, "LeftHand mode = %d \n").s(u8f(OF(LeftHand_mode))).nd(3));
    add(B("LW", V::digit, "LeftWrist mode = %d \n").s(u8f(OF(LeftWrist_mode))).nd(3));
    add(B("RA", V::digit, "RightArm mode = %d \n").s(u8f(OF(RightArm_mode))).nd(3));
    add(B("RH", V::digit, "RightHand mode = %d \n").s(u8f(OF(RightHand_mode))).nd(3));
    add(B("RW", V::digit, "RightWrist mode = %d \n").s(u8f(OF(RightWrist_mode))).nd(3));
    add(B("kLA", V::fraction, "kLA = %g \n").cmdquiet().s(f32f(OF(kLA))).range(0, 1).fracfirst().lowers(OF(LeftArm_mode)));
    add(B("kLH", V::fraction, "kLH = %g \n").cmdquiet().s(f32f(OF(kLH))).range(0, 1).fracfirst().lowers(OF(LeftHand_mode)));
    add(B("kLW", V::fraction, "kLW = %g \n").cmdquiet().s(f32f(OF(kLW))).range(0, 1).fracfirst().lowers(OF(LeftWrist_mode)));
    add(B("kRA", V::fraction, "kRA = %g \n").cmdquiet().s(f32f(OF(kRA))).range(0, 1).fracfirst().lowers(OF(RightArm_mode)));
    add(B("kRH", V::fraction, "kRH = %g \n").cmdquiet().s(f32f(OF(kRH))).range(0, 1).fracfirst().lowers(OF(RightHand_mode)));
    add(B("kRW", V::fraction, "kRW = %g \n").cmdquiet().s(f32f(OF(kRW))).range(0, 1).fracfirst().lowers(OF(RightWrist_mode)));
    add(B("NS", V::sw, "Twist-motionSeparation. = OFF \n").s(u8f(OF(Twist_motionSeparation))).sw(0, 0).noeq());
    add(B("UL", V::sw, "Unlimit (all) = ON \n").s(u8f(OF(UnlimitLeftArm))).s(u8f(OF(UnlimitLeftHand)))
            .s(u8f(OF(UnlimitRightArm))).s(u8f(OF(UnlimitRightHand))).cmdecho("UnLimit (All) = ON \n"));
    add(B("ULA", V::sw, "UnlimitArm (Left and Right) = ON \n").s(u8f(OF(UnlimitLeftArm))).s(u8f(OF(UnlimitRightArm)))
            .cmdecho("UnLimitArm (Left and Right) = ON \n"));
    add(B("ULH", V::sw, "UnlimitHand (Left and Right) = ON \n").s(u8f(OF(UnlimitLeftHand))).s(u8f(OF(UnlimitRightHand)))
            .cmdecho("UnLimitHand (Left and Right) = ON \n"));
    add(B("ULL", V::sw, "UnlimitLeft (Arm and Hand) = ON \n").s(u8f(OF(UnlimitLeftArm))).s(u8f(OF(UnlimitLeftHand)))
            .cmdecho("UnLimitLeft (Arm and Hand) = ON \n"));
    add(B("ULR", V::sw, "UnlimitRight (Arm and Hand) = ON \n").s(u8f(OF(UnlimitRightArm))).s(u8f(OF(UnlimitRightHand)))
            .cmdecho("UnLimitRight (Arm and Hand) = ON \n"));
    add(B("ULLA", V::sw, "UnlimitLeftArm = ON \n").s(u8f(OF(UnlimitLeftArm))).cmdecho("UnLimitLeftArm = ON \n"));
    add(B("ULLH", V::sw, "UnlimitLeftHand = ON \n").s(u8f(OF(UnlimitLeftHand))).cmdecho("UnLimitLeftHand = ON \n"));
    add(B("ULRA", V::sw, "UnlimitRightArm = ON \n").s(u8f(OF(UnlimitRightArm))).cmdecho("UnLimitRightArm = ON \n"));
    add(B("ULRH", V::sw, "UnlimitRightHand = ON \n").s(u8f(OF(UnlimitRightHand))).cmdecho("UnLimitRightHand = ON \n"));

    // Mixing of auxiliary bones.
    add(B("MXUB2", V::digit, "MixUpperBody2ToUpperBody = %d \n").s(u8f(OF(MixUpperBody2ToUpperBody))).nd(1).blanksaftereq());
    add(B("MXUBT", V::digit, "MixUpperBody2ToUpperBody = %d \n").s(u8f(OF(MixUpperBody2ToUpperBody))).nd(1).blanksaftereq());
    add(B("MXUB3", V::digit, "MixUpperBody3ToUpperBody = %d \n").s(u8f(OF(MixUpperBody3ToUpperBody))).nd(1).blanksaftereq());
    add(B("MXNEK", V::digit, "MixNeckToHead = %d \n").s(u8f(OF(MixNeckToHead))).nd(1).blanksaftereq());
    add(B("MXGTC", V::factor, "MixGrooveToCenter = %g \n").cmdquietrange().s(f32f(OF(MixGrooveToCenterX))).s(f32f(OF(MixGrooveToCenterY)))
            .s(f32f(OF(MixGrooveToCenterZ))).given(OF(MixGrooveToCenterGiven)).range(-10, 10).blanksaftereq());
    add(B("MXGTCX", V::bounded, "MixGrooveToCenterX = %g \n").cmdquiet().s(f32f(OF(MixGrooveToCenterX)))
            .given(OF(MixGrooveToCenterGiven)).range(-10, 10).blanksaftereq());
    add(B("MXGTCY", V::bounded, "MixGrooveToCenterY = %g \n").cmdquiet().s(f32f(OF(MixGrooveToCenterY)))
            .given(OF(MixGrooveToCenterGiven)).range(-10, 10).blanksaftereq());
    add(B("MXGTCZ", V::bounded, "MixGrooveToCenterZ = %g \n").cmdquiet().s(f32f(OF(MixGrooveToCenterZ)))
            .given(OF(MixGrooveToCenterGiven)).range(-10, 10).blanksaftereq());
    add(B("MXGTM", V::factor, "MixGrooveToMother = %g \n").cmdquietrange().s(f32f(OF(MixGrooveToMotherX))).s(f32f(OF(MixGrooveToMotherY)))
            .s(f32f(OF(MixGrooveToMotherZ))).given(OF(MixGrooveToMotherGiven)).range(-10, 10).blanksaftereq());
    add(B("MXGTMX", V::bounded, "MixGrooveToMotherX = %g \n").cmdquiet().s(f32f(OF(MixGrooveToMotherX)))
            .given(OF(MixGrooveToMotherGiven)).range(-10, 10).blanksaftereq());
    add(B("MXGTMY", V::bounded, "MixGrooveToMotherY = %g \n").cmdquiet().s(f32f(OF(MixGrooveToMotherY)))
            .given(OF(MixGrooveToMotherGiven)).range(-10, 10).blanksaftereq());
    add(B("MXGTMZ", V::bounded, "MixGrooveToMotherZ = %g \n").cmdquiet().s(f32f(OF(MixGrooveToMotherZ)))
            .given(OF(MixGrooveToMotherGiven)).range(-10, 10).blanksaftereq());
    add(B("MXLBTC", V::factor, "MixLowerBodyToCenter = %g \n").s(f32f(OF(MixLowerBodyToCenter))).range(-10, 10).blanksaftereq());
    add(B("MXPLBTC", V::factor, "MixPartialLowerBodyToCenter = %g \n").s(f32f(OF(MixPartialLowerBodyToCenter)))
            .range(-10, 10).blanksaftereq());
    add(B("MXMTC", V::factor, "MixMotherToCenter = %g \n").cmdquietrange().s(f32f(OF(MixMotherToCenter))).range(-10, 10).blanksaftereq());
    add(B("MXWSTC", V::factor, "MixWaistToCenter = %g \n").s(f32f(OF(MixWaistToCenter))).range(-10, 10).blanksaftereq());
    add(B("MXLIKP", V::factor, "MixLegIKParentToLegIK = %g \n").cmdquietrange().s(f32f(OF(MixLegIKParentToLegIK))).range(-10, 10).blanksaftereq());
    add(B("MXSP", V::factor, "MixShoulderP = %g \n").cmdquietrange().s(f32f(OF(MixShoulderP))).range(-10, 10).blanksaftereq());
    add(B("MXTZ", V::factor, "MixThumbZero = %g \n").cmdquietrange().s(f32f(OF(MixThumbZero))).range(-10, 10).blanksaftereq()
            .oor("-MXTZ: ilegal value %g. \n", "-MXTZ: illegal value %g. \n"));
    add(B("kMPTMP", V::bounded, "mixkmodelportiontmp = %g \n").cmdquietrange().s(f32f(OF(mixkmodelportiontmp))).range(-19.9, 19.9)
            .oor("Err: mixkmodelportiontmp out of range %g (-19-+19). \n", "Err: mixkmodelportiontmp out of range %g (-19-+19). \n")
            .oor2("-kMPTMP: illegal value %g. \n", "-kMPTMP: illegal value %g. \n")
            .nonum(nullptr, "-kMPTMP: syntax error. \n"));
    const settingref rla = u8f(OF(RemixLeftArm), "RemixLeftArm = %d \n");
    const settingref rlh = u8f(OF(RemixLeftHand), "RemixLeftHand = %d \n");
    const settingref rra = u8f(OF(RemixRightArm), "RemixRightArm = %d \n");
    const settingref rrh = u8f(OF(RemixRightHand), "RemixRightHand = %d \n");
    add(B("RMX", V::digit).s(rla).s(rlh).s(rra).s(rrh).nd(0xFF).each());
    add(B("RMXL", V::digit).s(rla).s(rlh).nd(0xFF).each());
    add(B("RMXR", V::digit).s(rra).s(rrh).nd(0xFF).each());
    add(B("RMXA", V::digit).s(rla).s(rra).nd(0xFF).each().fileonly());
    add(B("RMXH", V::digit).s(rlh).s(rrh).nd(0xFF).each().fileonly());
    add(B("RMXLA", V::digit).s(rla).nd(0xFF).each());
    add(B("RMXLH", V::digit).s(rlh).nd(0xFF).each());
    add(B("RMXRA", V::digit).s(rra).nd(0xFF).each());
    add(B("RMXRH", V::digit).s(rrh).nd(0xFF).each());
    add(B("RENUB2", V::digit, "RenameUpperBody2 = %d \n").s(u8f(OF(RenameUpperBody2))).nd(1));

    // Body heights and leg IK.
    add(B("CENTERH", V::bounded, "CenterHeight = %g \n").cmdquiet().s(f32f(OF(CenterHeight))).given(OF(CenterHeightGiven))
            .range(-20, 199).nonum(nullptr, "-CENTERH: syntax error. \n"));
    add(B("HEELH", V::bounded, "HeelHeight = %g \n").s(f32f(OF(HeelHeight))).given(OF(HeelHeightGiven)).range(-20, 199));
    add(B("NECKDH", V::bounded, "HeadNeckDH = %g \n").s(f32f(OF(HeadNeckDH))).given(OF(HeadNeckDHGiven)).range(-20, 199)
            .nonum(kEmpty, nullptr));
    add(B("GRVDH", V::bounded, "GrooveCenterDH = %g \n").s(f32f(OF(GrooveCenterDH))).given(OF(GrooveCenterDHGiven))
            .range(-100, 100).cmdrange(-20, 199));
    add(B("UBDH", V::bounded, "UpperBodyDH = %g \n").s(f32f(OF(UpperBodyDH))).given(OF(UpperBodyDHGiven)).range(-100, 100));
    add(B("LBCTRDH", V::bounded, "lowerbodycenterdh = %g \n").cmdquietrange().s(f32f(OF(lowerbodycenterdh))).given(OF(lowerbodycenterdhGiven))
            .range(-99.9, 99.9).nonum("-LBCTRDH%c: syntax error. \n", "-LBCTRDH%c: syntax error. \n")
            .oor(nullptr, "Err: lowerbodycenterdh out of range %g (-99-+99). \n").oor2(nullptr, "-LBCTRDH: illegal value %g. \n"));
    add(B("LBCTRDZ", V::bounded, "lowerbodycenterdz = %g \n").cmdquietrange().s(f32f(OF(lowerbodycenterdz))).given(OF(lowerbodycenterdzGiven))
            .range(-99.9, 99.9).nonum("-LBCTRDZ%c: syntax error. \n", "-LBCTRDZ%c: syntax error. \n")
            .oor(nullptr, "Err: lowerbodycenterdz out of range %g (-99-+99). \n").oor2(nullptr, "-LBCTRDZ: illegal value %g. \n"));
    add(B("WAISTDH", V::bounded, "WaistCenterDH = %g \n").s(f32f(OF(WaistCenterDH))).given(OF(WaistCenterDHGiven))
            .range(-199, 199).nonum(nullptr, kEmpty));
    add(B("WAISTDZ", V::bounded, "WaistCenterDZ = %g \n").s(f32f(OF(WaistCenterDZ))).given(OF(WaistCenterDZGiven))
            .range(-199, 199).nonum(nullptr, kEmpty));
    for (const auto& [kw, off, echo] : {std::tuple{"IKFZL", OF(IKForceZeroLeg), "IKForceZeroLeg = %d \n"},
                                        std::tuple{"IKFZLP", OF(IKForceZeroLegParent), "IKForceZeroLegParent = %d \n"},
                                        std::tuple{"IKFZT", OF(IKForceZeroToe), "IKForceZeroToe = %d \n"}}) {
        B b(kw, V::fracswitch, echo);
        b.s(u8f(off)).range(0, 1).cmdrange(-20, 199);
        b.d.src[0].fractionfirst = true;
        add(b);
    }

    // Frame lists.
    add(B("RESETL", V::framelist));
    add(B("RESETR", V::framelist));
    add(B("RESET", V::framelist));

    // Pose-correction switches.
    add(B("PC", V::digit, "PoseCorrection = %d \n").cmdextraeq().s(u8f(OF(PoseCorrection))).nd(1));
    add(B("FCAP", V::digit, "FULLCAPTURE mode = %d \n").s(u8f(OF(FULLCAPTURE_mode))).nd(0xFF));
#define PCSW(KW, FIELD) add(B(KW, V::digit, #FIELD " = %d \n").cmdextraeq().s(u8f(OF(FIELD))).nd(1))
    PCSW("PCLSL", PoseCorrectionLeftShoulder);
    PCSW("PCLUA", PoseCorrectionLeftUpperArm);
    PCSW("PCLLA", PoseCorrectionLeftLowerArm);
    PCSW("PCLW", PoseCorrectionLeftWrist);
    PCSW("PCRSL", PoseCorrectionRightShoulder);
    PCSW("PCRUA", PoseCorrectionRightUpperArm);
    PCSW("PCRLA", PoseCorrectionRightLowerArm);
    PCSW("PCRW", PoseCorrectionRightWrist);
    PCSW("PCLUL", PoseCorrectionLeftUpperLeg);
    PCSW("PCLLL", PoseCorrectionLeftLowerLeg);
    PCSW("PCLF", PoseCorrectionLeftFoot);
    PCSW("PCRUL", PoseCorrectionRightUpperLeg);
    PCSW("PCRLL", PoseCorrectionRightLowerLeg);
    PCSW("PCRF", PoseCorrectionRightFoot);
    PCSW("PCFLT", PoseCorrectionFingerLeftThumb);
    PCSW("PCFLI", PoseCorrectionFingerLeftIndex);
    PCSW("PCFLM", PoseCorrectionFingerLeftMiddle);
    PCSW("PCFLR", PoseCorrectionFingerLeftRing);
    PCSW("PCFLL", PoseCorrectionFingerLeftLittle);
    PCSW("PCFRT", PoseCorrectionFingerRightThumb);
    PCSW("PCFRI", PoseCorrectionFingerRightIndex);
    PCSW("PCFRM", PoseCorrectionFingerRightMiddle);
    PCSW("PCFRR", PoseCorrectionFingerRightRing);
    PCSW("PCFRL", PoseCorrectionFingerRightLittle);
    PCSW("PCLTZ", PoseCorrectionLeftThumbZero);
    PCSW("PCRTZ", PoseCorrectionRightThumbZero);
    add(B("FPCTZ", V::digit, "ForceThumbZeroCnv = %d \n").s(u8f(OF(ForceThumbZeroCnv))).nd(1));
#undef PCSW

    // Thumb-zero rotations and model angles (the same ranges on the command line).
#define ANG(KW, FIELD, LO, HI, ...)                                                                      \
    add(B(KW, V::bounded, #FIELD " = %g \n").s(f32f(OF(FIELD))).range(LO, HI)                            \
            .nonum(nullptr, "-" KW ": syntax error. \n") __VA_ARGS__)
    ANG("FLTZRX", ForceLeftThumbZeroAddRotX, -180, 180, .cmdquiet());
    ANG("FLTZRY", ForceLeftThumbZeroAddRotY, -180, 180);
    ANG("FLTZRZ", ForceLeftThumbZeroAddRotZ, -180, 180);
    ANG("FRTZRX", ForceRightThumbZeroAddRotX, -180, 180);
    ANG("FRTZRY", ForceRightThumbZeroAddRotY, -180, 180);
    ANG("FRTZRZ", ForceRightThumbZeroAddRotZ, -180, 180);
#undef ANG
#define TZ(KW, FIELD)                                                                                    \
    add(B(KW, V::bounded, #FIELD " = %g \n").s(f32f(OF(FIELD))).range(-90, 180)                          \
            .nonum(nullptr, "-" KW ": syntax error. \n")                                                 \
            .oor("-" KW ": value %g out of range. (-90<x<+180) \n", "-" KW ": illegal value %g. \n"))
    TZ("PCPATZY", PoseCorrectionPMXAngleThumbZeroY);
    TZ("PCPATZZ", PoseCorrectionPMXAngleThumbZeroZ);
    TZ("PCVATZY", PoseCorrectionVRMAngleThumbZeroY);
    TZ("PCVATZZ", PoseCorrectionVRMAngleThumbZeroZ);
#undef TZ
    const std::uint16_t src0 = OF(PoseCorrectionVRMArmAngleSrc), trg0 = OF(PoseCorrectionVRMArmAngleTrg);
    const std::uint16_t src1 = static_cast<std::uint16_t>(src0 + sizeof(float));
    const std::uint16_t trg1 = static_cast<std::uint16_t>(trg0 + sizeof(float));
    const char* pcvaaread = "-PCVAA: parameter retriving error. \n";
    add(B("PCVAA", V::bounded, "PoseCorrectionVRMArmAngle = %g \n").cmdquietrange().s(f32f(src0)).s(f32f(src1)).s(f32f(trg0)).s(f32f(trg1))
            .range(-90, 90).readerr(pcvaaread).nonum(nullptr, "Illegal option -PCVAA%c. \n")
            .oor("-PCVAA: value %g out of range. (-90<x<+90) \n", "-PCVAA: illegal value %g. \n"));
    add(B("PCVAAS", V::bounded, "PoseCorrectionVRMArmAngle(Src) = %g \n").cmdquietrange().s(f32f(src0)).s(f32f(src1))
            .range(-90, 90).readerr(pcvaaread).nonum(nullptr, "Illegal option -PCVAAS%c. \n")
            .oor("-PCVAAS: value %g out of range. (-90<x<+90) \n", "-PCVAAS: illegal value %g. \n"));
    add(B("PCVAAT", V::bounded, "PoseCorrectionVRMArmAngle(Trg) = %g \n").cmdquietrange().s(f32f(trg0)).s(f32f(trg1))
            .range(-90, 90).readerr(pcvaaread).nonum(nullptr, "Illegal option -PCVAAT%c. \n")
            .oor("-PCVAAT: value %g out of range. (-90<x<+90) \n", "-PCVAAT: illegal value %g. \n"));

    // Bone names.
#define NM(KW, CH, WORDS) \
    add(B("name" KW, V::name, "name" KW "=\"%s\" \n").bone(namekind::single, motion::CH, "Name of " WORDS " retriving error (len==0). \n"))
    NM("CC", CtrlCenter, "Control Center");
    NM("MT", MotherCenter, "Mother bone");
    NM("C", CenterBone, "Center bone");
    NM("GV", GrooveBone, "Groove bone");
    NM("LB", LowerBody, "Lower Body");
    NM("LT0", LeftThumb0, "Left Thumb 0");
    NM("LT1", LeftThumb1, "Left Thumb 1");
    NM("LT2", LeftThumb2, "Left Thumb 2");
    NM("RT0", RightThumb0, "Right Thumb 0");
    NM("RT1", RightThumb1, "Right Thumb 1");
    NM("RT2", RightThumb2, "Right Thumb 2");
    NM("LS", LeftShoulder, "Left Shoulder");
    NM("RS", RightShoulder, "Right Shoulder");
    NM("LSP", LeftShoulderP, "Left Shoulder P");
    NM("RSP", RightShoulderP, "Right Shoulder P");
    NM("LA", LeftArm, "Left Arm");
    NM("LAT", LeftArmTwist, "Left Arm Twist");
    NM("LE", LeftElbow, "Left Elbow");
    NM("LWT", LeftHandTwist, "Left Wrist Twist");
    NM("LW", LeftWrist, "Left Wrist");
    NM("RA", RightArm, "Right Arm");
    NM("RAT", RightArmTwist, "Right Arm Twist");
    NM("RE", RightElbow, "Right Elbow");
    NM("RWT", RightHandTwist, "Right Wrist Twist");
    NM("RW", RightWrist, "Right Wrist");
    NM("LUL", LeftUpperLeg, "Left Upper Leg");
    NM("LLL", LeftLowerLeg, "Left Lower Leg");
    NM("LF", LeftFoot, "Left Foot (Ankle)");
    NM("RUL", RightUpperLeg, "Right Upper Leg");
    NM("RLL", RightLowerLeg, "Right Lower Leg");
    NM("RF", RightFoot, "Right Foot (Ankle)");
#undef NM
    add(B("nameLHT", V::name, "nameLHT=\"%s\" \n").cmdecho("nameLWT=\"%s\" \n")
            .bone(namekind::single, motion::LeftHandTwist, "Name of Left Hand Twist retriving error (len==0). \n"));
    add(B("nameRHT", V::name, "nameRHT=\"%s\" \n").cmdecho("nameRWT=\"%s\" \n")
            .bone(namekind::single, motion::RightHandTwist, "Name of Right Hand Twist retriving error (len==0). \n"));
#define IK(STEM, CH, WORDS)                                                                                    \
    add(B("name" STEM, V::name, "name" STEM "=\"%s\" \n")                                                      \
            .bone(namekind::ikstem, motion::CH, "Name of " WORDS " retriving error (len==0). \n"));            \
    add(B("name" STEM "J", V::name, "name" STEM "J=\"%s\" \n")                                                 \
            .bone(namekind::ikjp, motion::CH, "Name of " WORDS " (jp) retriving error (len==0). \n"));         \
    add(B("name" STEM "E", V::name, "name" STEM "E=\"%s\" \n")                                                 \
            .bone(namekind::iken, motion::CH, "Name of " WORDS " (en) retriving error (len==0). \n"))
    IK("LAK", LeftArmIK, "Left Arm IK");
    IK("RAK", RightArmIK, "Right Arm IK");
    IK("LLK", LeftLegIK, "Left Leg IK");
    IK("RLK", RightLegIK, "Right Leg IK");
    IK("LLKP", LeftLegIKp, "Left Leg IK Parent");
    IK("RLKP", RightLegIKp, "Right Leg IK Parent");
#undef IK

    for (optiondesc& d : t) complete(d);
    return t;
}

#undef OF

const std::vector<optiondesc>& table() {
    static const std::vector<optiondesc> t = buildtable();
    return t;
}

bool sameword(const char* a, const char* b) {
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    return *a == 0 && *b == 0;
}

unsigned char* field(std::uint16_t offset) { return reinterpret_cast<unsigned char*>(&opt) + offset; }

void storefield(const settingref& r, double f, std::int64_t i, bool isfloat) {
    unsigned char* p = field(r.offset);
    switch (r.type) {
        case fieldtype::u8: {
            const auto b = static_cast<std::uint8_t>(isfloat ? static_cast<std::int64_t>(f) : i);
            std::memcpy(p, &b, 1);
            break;
        }
        case fieldtype::i8: {
            const auto b = static_cast<std::int8_t>(static_cast<std::uint8_t>(isfloat ? static_cast<std::int64_t>(f) : i));
            std::memcpy(p, &b, 1);
            break;
        }
        case fieldtype::i32: {
            const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(isfloat ? static_cast<std::int64_t>(f) : i));
            std::memcpy(p, &v, 4);
            break;
        }
        case fieldtype::f32: {
            const float v = isfloat ? static_cast<float>(f) : static_cast<float>(i);
            std::memcpy(p, &v, 4);
            break;
        }
        case fieldtype::none: break;
    }
}

// The stored value of a setting as the echo prints it: bytes read as signed.
double readfloat(const settingref& r) {
    float v = 0.0f;
    std::memcpy(&v, field(r.offset), 4);
    return static_cast<double>(v);
}

long readint(const settingref& r) {
    const unsigned char* p = field(r.offset);
    switch (r.type) {
        case fieldtype::u8:
        case fieldtype::i8: return static_cast<long>(static_cast<std::int8_t>(*p));
        case fieldtype::i32: {
            std::int32_t v = 0;
            std::memcpy(&v, p, 4);
            return static_cast<long>(v);
        }
        default: return 0;
    }
}

// Prints an echo text whose one conversion is %d, %ld, %g or %s (or none).
void echo(const char* fmt, const settingref* r, const char* text = nullptr) {
    if (fmt == nullptr || fmt[0] == 0) return;
    if (text != nullptr) {
        conprintf(fmt, text);
        return;
    }
    if (r == nullptr) {
        conputs(fmt);
        return;
    }
    if (std::strstr(fmt, "%g") != nullptr)
        conprintf(fmt, readfloat(*r));
    else if (std::strstr(fmt, "%ld") != nullptr)
        conprintf(fmt, readint(*r));
    else if (std::strstr(fmt, "%d") != nullptr)
        conprintf(fmt, static_cast<int>(readint(*r)));
    else
        conputs(fmt);
}

// Copies at most max bytes of text into an alias field and ends it; the rest of the field is kept.
void putalias(char* dst, std::size_t dstsize, const char* text, std::size_t max) {
    std::size_t n = 0;
    while (n < max && n + 1 < dstsize && text[n] != 0) {
        dst[n] = text[n];
        ++n;
    }
    dst[n] = 0;
}

constexpr std::size_t kNameMax = 16;

storeresult storename(const optiondesc& d, optsource src, const optionvalue& v) {
    const char* text = v.text != nullptr ? v.text : "";
    if (text[0] == 0 && src == optsource::file) {
        conputs(d.emptyname);
        return storeresult::rejected;
    }
    // The text as given, kept to the name limit; a lead byte the command line's cut leaves alone is dropped.
    char given[kNameMax + 2] = {};
    putalias(given, sizeof given, text, kNameMax);
    if (src == optsource::cmdline && std::strlen(text) > kNameMax) foundation::sjiscutlastlead(given);
    // The whole text converted from UTF-8 to Shift-JIS (never longer than its source), then kept to the
    // name limit like the text as given.
    std::vector<char> whole(std::strlen(text) + 2, 0);
    const bool valid = foundation::utf82sjisstr(whole.data(), text) == 7;
    char conv[kNameMax + 2] = {};
    putalias(conv, sizeof conv, whole.data(), kNameMax);
    if (src == optsource::cmdline) foundation::sjiscutlastlead(conv);
    motion::vmdbonetrack& ch = motion::channel(d.channel);
    const std::size_t asz = sizeof ch.alias[0];
    const sourcecolumn& col = d.src[static_cast<int>(src)];
    const bool file = src == optsource::file;
    switch (d.nk) {
        case namekind::single:
            putalias(ch.alias[0], asz, given, kNameMax);
            echo(col.echo, nullptr, ch.alias[0]);
            break;
        case namekind::iken:
            putalias(ch.alias[1], asz, given, kNameMax);
            echo(col.echo, nullptr, ch.alias[1]);
            break;
        case namekind::ikjp: {
            // From a file the Japanese alias is converted when the file is UTF-8; the left arm IK's own
            // keyword converts any valid UTF-8 text. The command line stores it as given.
            bool convert = file && v.fileutf8;
            if (file && d.channel == motion::LeftArmIK) convert = valid;
            putalias(ch.alias[0], asz, convert ? conv : given, kNameMax);
            echo(col.echo, nullptr, ch.alias[0]);
            break;
        }
        case namekind::ikstem: {
            const bool convert = file ? v.fileutf8 : valid;
            putalias(ch.alias[0], asz, convert ? conv : given, kNameMax);
            putalias(ch.alias[1], asz, given, kNameMax);
            const bool jp = file && foundation::run.japanese();
            echo(col.echo, nullptr, jp ? ch.alias[0] : ch.alias[1]);
            break;
        }
        case namekind::none: break;
    }
    return storeresult::stored;
}

bool hasnumber(const optiondesc& d, const optionvalue& v) {
    return v.present || (d.kind != valuekind::factor && d.kind != valuekind::fracswitch);
}

// Why storeoption refuses a value.
enum class refusal { none, range, float32, emptytext };

refusal refusalof(const optiondesc& d, optsource src, const optionvalue& v) {
    const sourcecolumn& col = d.src[static_cast<int>(src)];
    switch (d.kind) {
        case valuekind::flt:
        case valuekind::bounded:
        case valuekind::fraction:
        case valuekind::factor:
        case valuekind::fracswitch: {
            if (!hasnumber(d, v)) return refusal::none;
            const double x = v.number;
            const bool ranged = d.kind != valuekind::flt || col.lo < col.hi;  // a float kind may have bounds too
            if (!std::isfinite(x) || (ranged && !(x >= col.lo && x <= col.hi))) return refusal::range;
            // A value that float32 cannot hold is not finite there either.
            if (!std::isfinite(static_cast<float>(x))) return refusal::float32;
            return refusal::none;
        }
        case valuekind::filename:
        case valuekind::name:
            return src == optsource::file && (v.text == nullptr || v.text[0] == 0) ? refusal::emptytext : refusal::none;
        default: return refusal::none;
    }
}

}  // namespace

const optiondesc* optiontable(std::size_t* count) {
    if (count != nullptr) *count = table().size();
    return table().data();
}

const optiondesc* findoption(const char* keyword, optsource src) {
    for (const optiondesc& d : table())
        if (d.src[static_cast<int>(src)].known && sameword(d.keyword, keyword)) return &d;
    return nullptr;
}

bool keywordcontinues(std::string_view prefix, optsource src) {
    // The keywords of each source in upper case, sorted: the first one not below the prefix begins with
    // it when any does.
    using wordlists = std::array<std::vector<std::string>, 2>;
    static const wordlists words = [] {
        wordlists w;
        for (const optiondesc& d : table()) {
            std::string u(d.keyword);
            for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (int k = 0; k < 2; ++k)
                if (d.src[k].known) w[static_cast<std::size_t>(k)].push_back(u);
        }
        for (auto& list : w) std::sort(list.begin(), list.end());
        return w;
    }();
    const std::vector<std::string>& list = words[static_cast<std::size_t>(src)];
    const auto at = std::lower_bound(list.begin(), list.end(), prefix,
                                     [](const std::string& w, std::string_view p) { return std::string_view(w) < p; });
    return at != list.end() && std::string_view(*at).substr(0, prefix.size()) == prefix;
}

std::string nonumbermessage(const optiondesc& d, optsource src, int c) {
    const char* m = d.src[static_cast<int>(src)].nonumber;
    if (m == nullptr) return {};
    const std::string_view text = m;
    const std::size_t at = text.find("%c");
    if (at == std::string_view::npos) return std::string(text);
    // The character met; nothing for the end of a command-line argument.
    std::string out(text.substr(0, at));
    if (c != 0) out.push_back(static_cast<char>(c));
    out += text.substr(at + 2);
    return out;
}

bool acceptsvalue(const optiondesc& d, optsource src, const optionvalue& v) { return refusalof(d, src, v) == refusal::none; }

storeresult storeoption(const optiondesc& d, optsource src, const optionvalue& v) {
    const sourcecolumn& col = d.src[static_cast<int>(src)];
    switch (d.kind) {
        case valuekind::flt:
        case valuekind::bounded:
        case valuekind::fraction:
        case valuekind::factor:
        case valuekind::fracswitch: {
            const double x = hasnumber(d, v) ? v.number : 1.0;  // 1.0: a factor or fraction switch without one
            switch (refusalof(d, src, v)) {
                case refusal::range:
                    conprintf(col.outofrange, x);
                    if (col.outofrange2 != nullptr) conprintf(col.outofrange2, x);
                    return storeresult::rejected;
                case refusal::float32:
                    conprintf(col.outofrange, x);
                    return storeresult::rejected;
                default: break;
            }
            if (d.kind == valuekind::fracswitch) {
                const std::int64_t b = x >= 0.5 ? 1 : 0;
                for (const settingref& r : d.set)
                    if (r.type != fieldtype::none) storefield(r, 0.0, b, false);
            } else {
                for (const settingref& r : d.set)
                    if (r.type != fieldtype::none) storefield(r, x, 0, true);
            }
            break;
        }
        case valuekind::sw:
            for (const settingref& r : d.set)
                if (r.type != fieldtype::none) storefield(r, 0.0, col.switchvalue, false);
            break;
        case valuekind::digit: {
            const std::int64_t x = v.present ? v.integer : d.nodigit;
            for (const settingref& r : d.set)
                if (r.type != fieldtype::none) storefield(r, 0.0, x, false);
            break;
        }
        case valuekind::smallint:
        case valuekind::frame:
            for (const settingref& r : d.set)
                if (r.type != fieldtype::none) storefield(r, 0.0, v.integer, false);
            break;
        case valuekind::filename: {
            const char* text = v.text != nullptr ? v.text : "";
            if (text[0] == 0 && src == optsource::file) {
                conputs("FixedOutputFileName retriving error (len==0). \n");
                return storeresult::rejected;
            }
            putalias(opt.FixedOutputFileName, sizeof opt.FixedOutputFileName, text, 32);
            echo(col.echo, nullptr, opt.FixedOutputFileName);
            return storeresult::stored;
        }
        case valuekind::name: return storename(d, src, v);
        case valuekind::framelist:
        case valuekind::ignored:
        case valuekind::dropint: return storeresult::stored;
    }
    if (d.given >= 0) *field(static_cast<std::uint16_t>(d.given)) = 0xFF;

    // The echo: one line per setting, or one line with the first setting's value.
    if (d.echoeach) {
        for (const settingref& r : d.set)
            if (r.type != fieldtype::none) echo(r.echo, &r);
    } else if (d.kind == valuekind::digit && !v.present && col.echonodigit != nullptr) {
        echo(col.echonodigit, &d.set[0]);
    } else if (d.kind == valuekind::digit && d.echozero != nullptr && readint(d.set[0]) == 0) {
        echo(d.echozero, &d.set[0]);
    } else {
        echo(col.echo, &d.set[0]);
    }

    // A zero ratio lowers a separation mode of 2 or more to mix only.
    if (d.lowers >= 0 && readfloat(d.set[0]) == 0.0) {
        unsigned char* mode = field(static_cast<std::uint16_t>(d.lowers));
        if (static_cast<std::int8_t>(*mode) >= 2) *mode = 1;
    }
    return storeresult::stored;
}

bool appendresetframe(const optiondesc& d, std::int32_t frame) {
    constexpr int kMax = foundation::kMaxResetFrames;
    std::int32_t& lc = opt.PoseEstimationResetCountL;
    std::int32_t& rc = opt.PoseEstimationResetCountR;
    const bool left = sameword(d.keyword, "RESETL");
    const bool right = sameword(d.keyword, "RESETR");
    if (left || right) {
        std::int32_t& c = left ? lc : rc;
        std::int32_t* list = left ? opt.PoseEstimationResetL : opt.PoseEstimationResetR;
        if (c < 0 || c >= kMax) {
            conprintf(left ? "Too many -RESETL frame assignments (%d>%d). \n" : "Too many -RESETR frame assignments (%d>%d). \n",
                      static_cast<int>(c), kMax);
            return false;
        }
        list[c++] = frame;
        conprintf(left ? "PoseEstimationReset(L) = %d \n" : "PoseEstimationReset(R) = %d \n", static_cast<int>(frame));
        return true;
    }
    if (lc < 0 || rc < 0 || lc >= kMax || rc >= kMax) {
        conprintf("Too many -RESET frame assignments (%d,%d)>%d. \n", static_cast<int>(lc), static_cast<int>(rc), kMax);
        return false;
    }
    opt.PoseEstimationResetL[lc++] = frame;
    opt.PoseEstimationResetR[rc++] = frame;
    conprintf("PoseEstimationReset(L/R) = %d \n", static_cast<int>(frame));
    return true;
}

void setdefaults(foundation::Edition edition) {
    opt.Info_displayLevel = 0;
    opt.Conv_mode = 15;
    opt.WristToElbow_autocorrect = 0;
    opt.ArmToElbow_autocorrect = 0;
    opt.Checkmode = 0;
    opt.NeuralNet = 0;
    opt.Check_angle = 0;
    opt.ModelNameReplace = 0;
    opt.VMDpose_learningmode = 0;
    opt.Keyframe_autoinsert = 0;
    opt.Fitting_level = 3;
    opt.Twist_motionSeparation = 0xFF;
    opt.Displaying_dialogue = 0;
    opt.forceyes = 0;
    opt.IKForceZeroLeg = 0;
    opt.IKForceZeroToe = 0;
    opt.IKForceZeroLegParent = 0;
    opt.MixThumbZero = 0.0f;
    opt.MixShoulderP = 0.0f;
    opt.MixLowerBodyToCenter = 0.0f;
    opt.MixPartialLowerBodyToCenter = 0.0f;
    opt.mixkmodelportiontmp = 1.0f;
    opt.lowerbodycenterdhGiven = 0;
    opt.lowerbodycenterdh = 0.0f;
    opt.lowerbodycenterdzGiven = 0;
    opt.lowerbodycenterdz = -0.512f;
    opt.MixWaistToCenter = 0.0f;
    opt.WaistCenterDHGiven = 0;
    opt.WaistCenterDH = 0.0f;
    opt.WaistCenterDZGiven = 0;
    opt.WaistCenterDZ = 0.263f;
    opt.MixMotherToCenter = 0.0f;
    opt.MixGrooveToCenterX = opt.MixGrooveToCenterY = opt.MixGrooveToCenterZ = 0.0f;
    opt.MixGrooveToCenterGiven = 0;
    opt.MixGrooveToMotherX = opt.MixGrooveToMotherY = opt.MixGrooveToMotherZ = 0.0f;
    opt.MixGrooveToMotherGiven = 0;
    opt.MixLegIKParentToLegIK = 0.0f;
    opt.HeelHeightGiven = 0;
    opt.HeelHeight = 1.624f;
    opt.CenterHeightGiven = 0;
    opt.CenterHeight = 8.403f;
    opt.GrooveCenterDHGiven = 0;
    opt.GrooveCenterDH = 0.0f;
    opt.HeadNeckDHGiven = 0;
    opt.HeadNeckDH = 0.0f;
    opt.UpperBodyDHGiven = 0;
    opt.UpperBodyDH = 0.0f;
    opt.EnableRetry360 = 0;
    opt.AutoSetup = 0;
    opt.KeepAngle = 0;
    opt.AllKGiven = 0;
    opt.PoseEstimationResetCountL = 0;
    opt.PoseEstimationResetCountR = 0;
    for (int i = 0; i < 64; ++i) opt.PoseEstimationResetL[i] = opt.PoseEstimationResetR[i] = -1;
    opt.conv_from_Frame = 0;
    opt.conv_to_Frame = 9999999;
    if (edition == foundation::Edition::Professional) {
        opt.PoseCorrection = 0;
        opt.LeftArm_mode = opt.LeftHand_mode = opt.LeftWrist_mode = 0;
        opt.RightArm_mode = opt.RightHand_mode = opt.RightWrist_mode = 0;
    }
}

}  // namespace config

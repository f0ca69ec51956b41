#include "driver/reports.h"

#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "editing/mix.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/textconv.h"

#include <cstdarg>
#include <cstdio>

namespace driver {

using foundation::kMaxPath;
using foundation::opt;
using foundation::run;

bool jp() { return run.japanese(); }

const char* bilingual::text() const { return jp() ? foundation::sjlit(ja) : en; }

std::string bitext::text() const {
    std::string joined;
    eachpiece(*this, [&joined](const char* piece) { joined += piece; });
    return joined;
}

void say(const bitext& t) {
    eachpiece(t, [](const char* piece) { platform::conputs(piece); });
}

void msgbox::add(const bitext& t) {
    eachpiece(t, [this](const char* piece) { addline(piece); });
}

void msgbox::addshown(const char* narrowname, const char16_t* widename) {
    if (jp() || run.conoutcp != 65001) addnarrow(narrowname);
    addwide(widename);
}

void msgbox::addline(const char* sjis) {
    narrow += jp() ? std::string(sjis) : platform::sjis_to_utf8(sjis);
    wide += platform::sjis_to_utf16(sjis);
}

void msgbox::addlinef(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    addline(buf);
}

void msgbox::addname(const char* narrowname, const char16_t* widename) {
    narrow += narrowname;
    wide += widestring(widename, kMaxPath);
}

void msgbox::addnarrow(const char* sjis) { narrow += sjis; }
void msgbox::addwide(const char16_t* w) { wide += widestring(w, kMaxPath); }

void reportline(msgbox& box, const char* en, const char* ja) {
    const std::string line = jp() ? ja : en;
    platform::conputs((line + "\n").c_str());
    box.addline((line + "\r\n").c_str());
}

void addthisfile(msgbox& box, const char* name, const char16_t* widename) {
    static const bitext head = {{u8"この VMD ファイル: \r\n  "}, {"This VMD file: \r\n", "  "}};
    static const bitext tail = {{u8" \r\nには、 \r\n"}, {" \r\n"}};
    box.add(head);
    if (jp() || run.conoutcp != 65001) box.addname(name, widename);
    box.add(tail);
}

std::string foldnames(std::uint32_t bits) {
    static const struct {
        std::uint32_t bits;
        const char* en;
        const char8_t* ja;
    } folds[] = {{0x1, "[Mother]", u8"[全ての親]"},
                 {0x6, "[Groove]", u8"[グルーブ]"},
                 {0x8, "[Thumb0]", u8"[親指０]"},
                 {0x10, "[LegIKP]", u8"[足IK親]"},
                 {0x20, "[ShoulderP]", u8"[肩P]"},
                 {0x40, "[Waist]", u8"[腰]"},
                 {0x80, "[LowerBody]", u8"[下半身]"},
                 {0x100, "[Neck]", u8"[首]"},
                 {0x200, "[UpperBody2]", u8"[上半身2]"},
                 {0x400, "[UpperBody3]", u8"[上半身3]"},
                 {0x800, "[LeftArmTwist]", u8"[左腕捩]"},
                 {0x2000, "[LeftHandTwist]", u8"[左手捩]"},
                 {0x1000, "[RightArmTwist]", u8"[右腕捩]"},
                 {0x4000, "[RightHandTwist]", u8"[右手捩]"},
                 {0x8000, "[LeftWrist]", u8"[左手首]"},
                 {0x10000, "[RightWrist]", u8"[右手首]"}};
    std::string names;
    for (const auto& f : folds)
        if ((bits & f.bits) != 0) names += jp() ? foundation::sjlit(f.ja) : f.en;
    return names;
}

const bilingual& refusalreason(std::int32_t code) {
    static const bilingual keylimit = {u8"キー数が上限 32767 を超えます", "a bone would pass 32767 keys"};
    static const bilingual unpaired = {u8"対にできないキーフレームがあります", "key frames that cannot be paired"};
    static const bilingual budget = {u8"測るフレーム数が上限に達しました", "too many frames to measure"};
    static const bilingual unheld = {u8"許容誤差に収まりません", "it strays beyond the admittance"};
    static const bilingual pastlimit = {u8"キー数が上限 32767 を超えるボーンがあります",
                                        "a bone holds more than 32767 keys"};
    static const bilingual restunknown = {u8"IKボーンの位置がモデルポーズにありません",
                                          "the model poses do not give where the IK bones stand"};
    switch (code) {
        case editing::kMixKeyLimit: return keylimit;
        case kArmBudget: return budget;
        case kArmUnheld: return unheld;
        case kArmPastLimit: return pastlimit;
        case kRestUnknown: return restunknown;
        default: return unpaired;
    }
}

std::uint32_t foldbones(std::uint32_t bits) { return (bits & 0x6) != 0 ? bits | 0x6 : bits; }

bool stepsleftundone() {
    return drv.plan.refusedbits != 0 || drv.file.poseresult != 0 || drv.file.armresult != 0;
}

std::uint8_t refusedtwistparts() {
    const std::uint32_t r = drv.plan.refusedbits;
    return static_cast<std::uint8_t>(((r & 0x800) != 0 ? 1 : 0) | ((r & 0x1000) != 0 ? 2 : 0) |
                                     ((r & 0x2000) != 0 ? 4 : 0) | ((r & 0x4000) != 0 ? 8 : 0));
}

bool dialogallowed() { return (static_cast<std::uint8_t>(opt.Displaying_dialogue) & 0xFE) == 0; }

const char* boxcaption() { return run.professional() ? "Tandelio" : "VMD motion converter"; }

int shownarrowbox(const std::string& text, unsigned flags) {
    // The narrow text is Shift-JIS (the system's ANSI code page); the stand-in shows UTF-8.
    const std::string sjis = run.jpui != 0 && run.utf8con != 0 ? platform::utf8_to_sjis(text) : text;
    return platform::messagebox(boxcaption(), platform::sjis_to_utf8(sjis), flags);
}

int showbox(const msgbox& box, unsigned flags) {
    if (drv.arg.narrowfail != 0 && drv.arg.widefail == 0)
        return platform::messagebox(boxcaption(), platform::utf16_to_utf8(box.wide), flags);
    if ((flags & 0xF) == platform::kMbYesNoCancel) return platform::messagebox(boxcaption(), platform::sjis_to_utf8(box.narrow), flags);
    return shownarrowbox(box.narrow, flags);
}

void setdispnames(const char* path, const char16_t* wpath) {
    foundnameA(drv.last.dispname, kMaxPath, path);
    foundnameW(drv.last.dispnameW, kMaxPath, wpath);
    const bool emptyn = drv.last.dispname[0] == '\0';
    const bool emptyw = drv.last.dispnameW[0] == 0;
    if (emptyn) drv.arg.narrowfail = 0xFF;
    if (emptyw) drv.arg.widefail = 0xFF;
    if (emptyn) {
        if (!emptyw) {
            const std::u16string w = widestring(drv.last.dispnameW, kMaxPath);
            const std::string n = run.conoutcp == 65001 ? platform::utf16_to_utf8(w) : platform::utf16_to_sjis(w);
            copynarrow(drv.last.dispname, kMaxPath, n.c_str());
        } else {
            foundation::getfnameA(drv.last.dispname, path, kMaxPath);
        }
    }
    if (emptyw) {
        if (!emptyn) {
            const std::u16string w = run.conoutcp == 65001 ? platform::utf8_to_utf16(drv.last.dispname)
                                                           : platform::sjis_to_utf16(drv.last.dispname);
            copywide(drv.last.dispnameW, kMaxPath, w);
        } else {
            foundation::getfnameW(drv.last.dispnameW, wpath, kMaxPath);
        }
    }
}

}  // namespace driver

#include "driver/summary.h"

#include "config/modelpose.h"
#include "driver/cmdline.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "foundation/arglist.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "platform/textconv.h"
#include "posecorrection/posecorrect.h"
#include "posecorrection/posestate.h"

#include <cstring>

namespace driver {

using foundation::opt;
using foundation::run;
using platform::conprintf;
using platform::conputs;

namespace {

bool cp65001() { return run.conoutcp == 65001; }

}  // namespace

namespace {

// ---- The twist warning ----

const bitext kRetried = {{u8" 変換中モーションに、手が 360 度捩れて戻っている \n", u8" 可能性のある所がありました. \n"},
                         {" The converted VMD may have the motion \n", " rotating the hand(s) by 360 degrees. \n"}};
const bitext kReconverted = {{u8" 腕捩・手捩保持モードで再変換しました. \n"}, {" Re-converted in keep-twist mode. \n"}};
const bitext kMayTwist = {{u8" 変換後のモーションに、手が 360 度捩れて戻っている \n", u8" 可能性のある所があります. \n",
                           u8" （手動での確認・調整をお願いします.） \n"},
                          {" The converted VMD may have motion \n", " rotating hand(s) by 360 degrees. \n"}};
const bitext kPleaseConfirm = {{u8" （モデルによって、表示に問題ない場合もあります.） \n"}, {" Please confirm and adjust it manually. \n"}};
const bitext kMayTwistBox = {{u8" 変換後のモーションに、手が 360 度捩れて戻っている \r\n", u8" 可能性のある所があります. \r\n",
                              u8" （手動での確認・調整をお願いします.） \r\n"},
                             {" The converted VMD may have the motion \r\n", " rotating the hand(s) by 360 degrees. \r\n"}};
const bitext kPleaseConfirmBox = {{u8" （モデルによって、表示に問題ない場合もあります.） "},
                                  {" Please confirm and adjust it manually. "}};

}  // namespace

void warn360() {
    const foundation::unsurelist& u = run.unsureframes;
    if (!dialogallowed() || u.count < 1) return;
    const int n = u.count < foundation::unsurelist::kMaxLines ? u.count : foundation::unsurelist::kMaxLines;
    if (drv.file.retried360 != 0) {
        conprintf(" %s \n", drv.last.dispname);
        say(kRetried);
        for (int i = 0; i < n; ++i) conprintf("  %.127s \n", u.console[i]);
        say(kReconverted);
        conputs("\n");
        return;
    }
    if (opt.Checkmode == 0) return;
    conprintf(" %s \n", drv.last.dispname);
    say(kMayTwist);
    for (int i = 0; i < n; ++i) conprintf("  %.127s \n", u.console[i]);
    say(kPleaseConfirm);
    conputs("\n");
    setdispnames(drv.arg.inpath, drv.arg.inpathW);
    msgbox box;
    box.addline(" ");
    box.addshown(drv.last.dispname, drv.last.dispnameW);
    box.addline(" \r\n");
    box.add(kMayTwistBox);
    box.addline(" \r\n");
    for (int i = 0; i < n; ++i) {
        char line[foundation::unsurelist::kLineBytes + 1] = {};
        std::memcpy(line, u.dialog[i], foundation::unsurelist::kLineBytes);
        box.addline("  ");
        box.addline(line);
        box.addline(" \r\n");
    }
    box.addline(" \r\n");
    box.add(kPleaseConfirmBox);
    showbox(box, kBoxWarning);
}

namespace {

// The files a stopped run leaves (one, several) among those given.
constexpr char8_t kStopsJa[] = u8"ここで処理を終了します: 変換していないファイルが %d 個あります (指定 %d 個のうち). \n";
const bitext kStops[2] = {{{kStopsJa}, {"The run stops here: %d of the %d files given was not converted. \n"}},
                          {{kStopsJa}, {"The run stops here: %d of the %d files given were not converted. \n"}}};

// The file arguments of the command line: all of them, and those after the current one.
struct filecount {
    int given = 0, after = 0;
};
filecount countfiles() {
    filecount c;
    for (int i = 1; i < foundation::arglistA.count; ++i) {
        if (isoptionarg(i)) continue;
        ++c.given;
        if (i > drv.arg.index) ++c.after;
    }
    return c;
}

}  // namespace

step finishfile() {
    warn360();
    setdispnames(drv.arg.inpath, drv.arg.inpathW);
    // A file written with steps left undone (a fold refused, its pose or an arm not converted in full) did
    // not get all it was asked for: as for any failing file, the run ends here with its result, and says
    // what it leaves.
    if (stepsleftundone()) {
        drv.totals.runresult |= 3;
        const filecount c = countfiles();
        if (c.after > 0) {
            sayf(kStops[c.after == 1 ? 0 : 1], c.after, c.given);
            conputs("\n");
        }
        return step::endloop;
    }
    return step::nextargument;
}

namespace {

// The model name of the motion's header, or the file name when it is empty.
void addmodelorfile(msgbox& box) {
    const char* model = motion::mot.vmdmodelname;
    if (model[0] != '\0') {
        char name[24] = {};
        std::memcpy(name, model, strnlen(model, 20));
        box.addnarrow(name);
        box.addwide(platform::sjis_to_utf16(name).c_str());
    } else {
        box.addname(drv.last.dispname, drv.last.dispnameW);
    }
}

// What was learned, by edition (standard, professional) and outcome (failed, learned).
const bitext kLearned[2][2] = {
    {{{u8" 左腕、左ひじ、右腕、右ひじの姿勢の学習に失敗しました. \n"}, {" Failed in learning left/right bone angles. \n"}},
     {{u8" 左腕、左ひじ、右腕、右ひじの姿勢を学習しました. \n"},
      {" Learned left arm, left elbow, right arm, and right elbow bone angles. \n"}}},
    {{{u8" 左腕捩、左手捩、右腕捩、右手捩の学習に失敗しました. \n"}, {" Failed in learning left/right twisting axes. \n"}},
     {{u8" 左腕捩、左手捩、右腕捩、右手捩の状態を学習しました. \n"},
      {" Learned left arm, left hand, right arm, and right hand twisting axes. \n"}}},
};
// The learning box: the Japanese one names the bones (by edition) before the outcome, the English one
// after it.
const bitext kLearnedBoxBones[2] = {{{u8" \r\n \r\n 左腕、左ひじ、右腕、右ひじ \r\n"}, {}},
                                    {{u8" \r\n \r\n 左腕捩、左手捩、右腕捩、右手捩 \r\n"}, {}}};
const bitext kLearnedBoxOutcome[2][2] = {
    {{{u8" の姿勢の学習に失敗しました. "}, {" *** Failed learning, \r\n"}},
     {{u8" の姿勢を学習しました. "}, {" Learned, \r\n"}}},
    {{{u8" の学習に失敗しました. "}, {" *** Failed learning, \r\n"}}, {{u8" の状態を学習しました. "}, {" Learned, \r\n"}}},
};
const bitext kLearnedBoxEnglishBones = {{},
                                        {" Left arm twist, \r\n", " Left hand twist, \r\n", " Right arm twist, \r\n",
                                         " Right hand twist, \r\n", " bone angles. "}};

void learningsummary() {
    const int ok = drv.totals.runresult == 0 ? 1 : 0;
    const int pro = run.professional() ? 1 : 0;
    say(kLearned[pro][ok]);
    msgbox box;
    // The Japanese box names the model (else the file); the English one the file, but on a UTF-8 console.
    if (jp()) {
        box.addline(SJ(" モデル： \r\n "));
        addmodelorfile(box);
    } else if (!cp65001()) {
        box.addline(" Model: \r\n ");
        box.addname(drv.last.dispname, drv.last.dispnameW);
        box.addline(" \r\n \r\n");
    }
    box.add(kLearnedBoxBones[pro]);
    box.add(kLearnedBoxOutcome[pro][ok]);
    box.add(kLearnedBoxEnglishBones);
    showbox(box, kBoxInformation);
}

// The sort box: its head before the file's name (one file) and after it, or its lines for several files,
// by outcome (failed, sorted).
const bitext kSortedOneHead[2] = {{{u8" ファイル： \r\n "}, {" Failed in converting \r\n "}},
                                  {{u8" ファイル： \r\n "}, {" File: \r\n "}}};
const bitext kSortedOneTail[2] = {{{u8" \r\n の並べ替え変換に失敗しました. \r\n"}, {" \r\n in the frame-time order. \r\n"}},
                                  {{u8" \r\n の並べ替え変換を行いました. \r\n"},
                                   {" \r\n", " was converted \r\n", " in the frame-time order. \r\n"}}};
const bitext kSortedMany[2] = {{{u8" %d 個のファイルの \r\n", u8" 並べ替え変換に失敗しました. \r\n"},
                                {" Failed in converting \r\n", " %d VMD files. \r\n"}},
                               {{u8" %d 個のファイルの \r\n", u8" 並べ替え変換を行いました. \r\n"},
                                {" %d VMD files were sorted \r\n", " in the frame-time order. \r\n"}}};
const bitext kSortedTheFile = {{}, {" The file \r\n", " was converted \r\n", " in the frame-time order. \r\n"}};

void sortsummary() {
    const int n = drv.totals.nsorted;
    const int ok = drv.totals.runresult == 0 ? 1 : 0;
    msgbox box;
    if (n >= 2) {
        box.addf(kSortedMany[ok], n);
    } else if (!jp() && ok != 0 && cp65001()) {
        // An English box on a UTF-8 console names no file it sorted.
        box.add(kSortedTheFile);
    } else {
        box.add(kSortedOneHead[ok]);
        box.addshown(drv.last.dispname, drv.last.dispnameW);
        box.add(kSortedOneTail[ok]);
    }
    showbox(box, kBoxInformation);
}

// ---- The conversion summary's box ----

const bitext kConverting = {{}, {"Converting "}};
const bitext kConverted = {{u8"  を変換: \r\n\r\n"}, {" \r\n"}};
const bitext kConvertedFullCapture = {{u8"  をフルキャプチャーモードで変換: \r\n\r\n"},
                                      {"  in full-capture mode. \r\n", " \r\n"}};
const bitext kRetried360 = {{u8"  変換中モーションに、手が 360 度捩れて戻っている \r\n", u8"  可能性のある箇所がありましたが、 \r\n",
                             u8"  自動で「腕捩・手捩保持モード」で再変換しました. \r\n"},
                            {}};
const bitext kRetriedFiles = {{u8"  (%d ファイル) \r\n"}, {}};
const bitext kJapaneseGap = {{u8"\r\n"}, {}};
const bitext kSleeve = {{u8"  長袖用に変換. \r\n", u8"\r\n"}, {}};
const bitext kInsertionOff = {{u8"  自動キーフレーム追加の機能は OFF です. \r\n", u8"\r\n"},
                              {"  Auto key-frame insertion is OFF. \r\n", "\r\n"}};
const bitext kMacroDone = {{u8"\r\n", u8"  マクロスクリプト処理を行いました. \r\n"}, {"\r\n", "  Macro script processing was done. \r\n"}};
const bitext kTwistMixed = {{u8"  捩りモーションの統合を行いました. \r\n"}, {"  Twisting motion mixed. \r\n"}};
const bitext kScaled = {{u8"  全ボーンの XYZ 移動量を %g 倍しました. \r\n", u8"\r\n"},
                        {" The XYZ translation of all the bones was multiplied by %g time(s). \r\n", " \r\n"}};
const bitext kPoseFrom = {{u8"\r\n", u8"  モデル: %s  (%s) から、 \r\n"}, {}};
const bitext kPoseTo = {{u8"  モデル: %s  (%s) への、 \r\n"}, {}};
const bitext kPoseDone = {{u8"  姿勢変換(ボーン角度補正)を行いました. \r\n"},
                          {"  Pose conversion (bone angle correction) was done. \r\n"}};
const bitext kPoseGap = {{u8"\r\n"}, {"\r\n"}};
// What the pose correction of the file that ended the run with 3 left undone, as its lines said it.
const bitext kPoseNotDone = {
    {u8"  姿勢ファイルが使えないため、姿勢変換(ボーン角度補正)は行いませんでした. \r\n"},
    {"  Pose conversion (bone angle correction) was not done: the pose files cannot serve it. \r\n"}};
const bitext kPoseNotCorrected = {{u8"  %s の姿勢変換はできませんでした: %s. \r\n"},
                                  {"  Not corrected %s bone(s): %s. \r\n"}};
const bitext kPoseLinesSkipped = {{u8"  姿勢ファイルの読めない行は飛ばしました. \r\n"},
                                  {"  Lines of the pose files that could not be read were skipped. \r\n"}};
const bitext kMixedHead = {{}, {"Mixed "}};
const bitext kMixedTail = {{u8" の統合を行いました.\r\n"}, {" bone(s).\r\n"}};
const bitext kRefusedHead = {{}, {"Not mixed "}};
const bitext kRefusedTail = {{u8" の統合はできませんでした.\r\n"}, {" bone(s).\r\n"}};
const bitext kIKHead = {{}, {"Changed "}};
const bilingual kIKNames[3] = {{u8"[足IK親]", "[LegIKP]"}, {u8"[足ＩＫ]", "[LegIK]"}, {u8"[つま先ＩＫ]", "[ToeIK]"}};
const bitext kIKTail = {{u8" の IK 変更を行いました.\r\n"}, {" setting(s).\r\n"}};
const bitext kRemixHead = {{u8"\r\n"}, {"Remixed "}};
const bilingual kRemixParts[4] = {{u8"左腕 ", "LeftArm "}, {u8"左ひじ ", "LeftHand "}, {u8"右腕 ", "RightArm "},
                                  {u8"右ひじ ", "RightHand "}};
const bitext kRemixTail = {{u8"の再統合処理を行いました. \r\n"}, {"motion. \r\n"}};
const bitext kOutput = {{u8"  を出力しました. "}, {"  was output. "}};
const bitext kFilesConverted = {{u8"   %d つのファイルを変換しました. \r\n"}, {"   %d files were converted. \r\n"}};
const bitext kNoFileConverted = {{u8"   変換したファイルはありません. \r\n"}, {"   No file was converted. \r\n"}};

// The bones the pose correction of the file that ended the run left uncorrected, by reason, and the
// pose files' lines it skipped (or that it was not made at all); nothing when it was made in full. True
// when it added a line.
bool addposerefusals(msgbox& box) {
    if (drv.file.poseresult == 0) return false;
    if (drv.file.posefilesready == 0) {
        box.add(kPoseNotDone);
        return true;
    }
    static const struct {
        std::uint8_t why;
        bilingual reason;
    } kWhy[] = {
        {posecorrection::kNoPoseData, {u8"姿勢ファイルに位置がありません", "the pose files lack their points"}},
        {posecorrection::kUnusable,
         {u8"姿勢ファイルの向きが使えません", "their directions in the pose files cannot be used"}},
        {posecorrection::kCannotFollow, {u8"肩Pに合わせられません", "the arm cannot follow the shoulder P"}},
        {posecorrection::kThumbStrays,
         {u8"親指０を補正しないため親指が元の向きからずれます (-PCLTZ, -PCRTZ で親指０も補正します)",
          "thumb 0 is not corrected and the thumb strays from where the source's pointed (-PCLTZ, -PCRTZ "
          "correct thumb 0 too)"}},
    };
    bool added = false;
    for (const auto& w : kWhy) {
        std::string names;
        for (int row = 0; row < posecorrection::kPoseRows; ++row) {
            if (posecorrection::pose.rowwhy[row] != w.why) continue;
            const posecorrection::posename& name = posecorrection::posrowname(row);
            names += "[";
            names += jp() ? foundation::sjlit(name.jp) : name.en;
            names += "]";
        }
        if (names.empty()) continue;
        box.addf(kPoseNotCorrected, names.c_str(), w.reason.text());
        added = true;
    }
    if (drv.file.posefilesbadlines != 0) {
        box.add(kPoseLinesSkipped);
        added = true;
    }
    return added;
}

void conversionsummary() {
    const int n = run.nconverted;
    msgbox box;
    if (n == 1) {
        box.add(kConverting);
        box.addshown(drv.last.dispname, drv.last.dispnameW);
        // The English box ends the name's line, in the narrow text as the name (not on a UTF-8 console).
        if (!jp()) box.addshown(" \r\n", u" \r\n");
        box.add(opt.FULLCAPTURE_mode != 0 ? kConvertedFullCapture : kConverted);
    }
    if (drv.totals.nretried360 != 0) {
        box.add(kRetried360);
        if (n >= 2) box.addf(kRetriedFiles, static_cast<int>(drv.totals.nretried360));
        box.add(kJapaneseGap);
    } else if (opt.Sleeve_mode != 0) {
        box.add(kSleeve);
    }
    // The Japanese box tells of the key insertion only where twist motion was converted or mixed.
    const bool twistwork = (static_cast<std::uint8_t>(opt.Conv_mode) & 15) != 0 || (drv.plan.twistmixbits & 15) != 0;
    if (opt.Keyframe_autoinsert == 0 && (twistwork || !jp())) box.add(kInsertionOff);
    if (drv.last.macrofound != 0 && n >= 1) box.add(kMacroDone);
    if (n >= 1 && (static_cast<std::uint8_t>(opt.Conv_mode) & 15) == 0 &&
        (drv.plan.twistmixbits & 15 & ~refusedtwistparts()) != 0 && opt.PoseCorrection != 0)
        box.add(kTwistMixed);
    if (opt.PoseCorrection != 0 && drv.file.translationscale != 1.0f)
        box.addf(kScaled, static_cast<double>(drv.file.translationscale));
    if (n >= 1 && opt.PoseCorrection != 0) {
        const bool done = drv.totals.nposecorrected > 0;
        if (done) {
            // The model type as its first three bytes.
            const auto type = [](const config::modelpose& p) { return std::string(p.TypeSJ, strnlen(p.TypeSJ, 3)); };
            const config::modelpose& src = config::poses.srcmodelpose;
            const config::modelpose& trg = config::poses.trgmodelpose;
            box.addf(kPoseFrom, src.ModelSJ, type(src).c_str());
            box.addf(kPoseTo, trg.ModelSJ, type(trg).c_str());
            box.add(kPoseDone);
        }
        if (addposerefusals(box) || done) box.add(kPoseGap);
    }
    if (n >= 1) {
        // The folds done, and apart from them those refused (their bones kept their own keys). A bone is
        // named on one line only: the groove's two folds are one bone, refused when either is.
        const std::uint32_t mixed = drv.plan.foldedbits & ~foldbones(drv.plan.refusedbits);
        if (mixed != 0 || drv.plan.refusedbits != 0 || drv.plan.ikchangebits != 0) box.addline("\r\n");
        if (mixed != 0) {
            box.add(kMixedHead);
            box.addline(foldnames(mixed).c_str());
            box.add(kMixedTail);
        }
        if (drv.plan.refusedbits != 0) {
            box.add(kRefusedHead);
            box.addline(foldnames(drv.plan.refusedbits).c_str());
            box.add(kRefusedTail);
        }
        if (drv.plan.ikchangebits != 0) {
            box.add(kIKHead);
            for (int i = 0; i < 3; ++i)
                if ((drv.plan.ikchangebits & (1 << i)) != 0) box.addline(kIKNames[i].text());
            box.add(kIKTail);
        }
    }
    // The remixed parts (left arm, left elbow, right arm, right elbow), but for those whose remix was refused.
    const std::uint8_t norefuse = static_cast<std::uint8_t>(~refusedtwistparts());
    const bool remixed[4] = {opt.RemixLeftArm != 0 && (norefuse & 1) != 0, opt.RemixLeftHand != 0 && (norefuse & 4) != 0,
                             opt.RemixRightArm != 0 && (norefuse & 2) != 0,
                             opt.RemixRightHand != 0 && (norefuse & 8) != 0};
    if (n >= 1 && (remixed[0] || remixed[1] || remixed[2] || remixed[3])) {
        box.add(kRemixHead);
        for (int i = 0; i < 4; ++i)
            if (remixed[i]) box.addline(kRemixParts[i].text());
        box.add(kRemixTail);
    }
    if (n == 1) {
        // The name of the file written, as found on disk (also when -FNFIX chose it).
        char outn[kMaxPath];
        char16_t outw[kMaxPath];
        foundnameA(outn, kMaxPath, drv.last.outname);
        foundnameW(outw, kMaxPath, drv.last.outnameW);
        box.addline("\r\n");
        box.addshown(outn, outw);
        box.add(kOutput);
    } else {
        box.addf(n > 0 ? kFilesConverted : kNoFileConverted, n);
    }
    showbox(box, kBoxInformation);
}

}  // namespace

namespace {

// The professional edition's total on the console.
const bitext kTotalNone = {{u8" 変換したファイルはありません. \n"}, {" No file was output. \n"}};
const bitext kTotalOneSorted = {{u8" 合計 %d 個のファイルを並べ替えました. \n"}, {" %d file sorted. \n"}};
const bitext kTotalSorted = {{u8" 合計 %d 個のファイルを並べ替えました. \n"}, {" Total %d files sorted. \n"}};
const bitext kTotalOneConverted = {{u8" 合計 %d 個のファイルが変換されました. \n"}, {" %d file converted. \n"}};
const bitext kTotalConverted = {{u8" 合計 %d 個のファイルが変換されました. \n"}, {" Total %d files converted. \n"}};

}  // namespace

int finaldialog() {
    const int result = drv.totals.runresult;
    if (result != 0) {
        conprintf("Error code %d. \n", result);
        switch (result) {
            case -1:
                conputs(drv.totals.leftoutresult != 0  ? ": command line parameters left out. \n"
                        : drv.totals.memoryresult != 0 ? ": out of memory. \n"
                                                       : ": cannot open file. \n");
                break;
            case 2: conputs(": file format. \n"); break;
            case 3:
                // The run ended at a file whose output would have held a number that is not finite, whose
                // folds or pose correction were not all done, or at unusable learning data.
                conputs(drv.file.nonfinitewrite != 0 ? ": a number that is not finite would be written. \n"
                        : drv.plan.refusedbits != 0  ? ": not every bone could be mixed. \n"
                        : drv.file.poseresult != 0   ? ": not every bone could be corrected. \n"
                        : drv.file.armresult != 0    ? ": not every arm could be converted as asked. \n"
                                                : ": file end before closing. \n");
                break;
            case 16: conputs(": twist bone data already exist. \n"); break;
            default: break;
        }
        if (result == 16) return 16;
    }
    if (!dialogallowed()) return result;
    // A sort-only run (-SORT: every file is only sorted) counts the sorted copies it wrote.
    const bool sorted = opt.Sort != 0;
    const int n = sorted ? drv.totals.nsorted : run.nconverted;
    if (run.professional()) {
        sayf(n == 0 ? kTotalNone : sorted ? (n == 1 ? kTotalOneSorted : kTotalSorted)
                                             : (n == 1 ? kTotalOneConverted : kTotalConverted),
             n);
        conputs("\n");
    }
    // A sort-only run learns nothing (-R with -SORT only sorts); the standard edition learns from every
    // other file.
    if (opt.Sort != 0)
        sortsummary();
    else if (!run.professional() || opt.VMDpose_learningmode != 0)
        learningsummary();
    else
        conversionsummary();
    return result;
}

}  // namespace driver

#include "driver/summary.h"

#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "platform/textconv.h"

#include <cstring>

namespace driver {

using foundation::opt;
using foundation::run;
using platform::conprintf;
using platform::conputs;

namespace {

bool jp() { return run.japanese(); }
bool cp65001() { return run.conoutcp == 65001; }

}  // namespace

void warn360() {
    const foundation::unsurelist& u = run.unsureframes;
    if (!dialogallowed() || u.count < 1) return;
    const int n = u.count < foundation::unsurelist::kMaxLines ? u.count : foundation::unsurelist::kMaxLines;
    if (drv.file.retried360 != 0) {
        conprintf(" %s \n", drv.last.dispname);
        if (jp()) {
            conputs(SJ(" 変換中モーションに、手が 360 度捩れて戻っている \n"));
            conputs(SJ(" 可能性のある所がありました. \n"));
        } else {
            conputs(" The converted VMD may have the motion \n");
            conputs(" rotating the hand(s) by 360 degrees. \n");
        }
        for (int i = 0; i < n; ++i) conprintf("  %.127s \n", u.console[i]);
        conputs(jp() ? SJ(" 腕捩・手捩保持モードで再変換しました. \n") : " Re-converted in keep-twist mode. \n");
        conputs("\n");
        return;
    }
    if (opt.Checkmode == 0) return;
    conprintf(" %s \n", drv.last.dispname);
    if (jp()) {
        conputs(SJ(" 変換後のモーションに、手が 360 度捩れて戻っている \n"));
        conputs(SJ(" 可能性のある所があります. \n"));
        conputs(SJ(" （手動での確認・調整をお願いします.） \n"));
    } else {
        conputs(" The converted VMD may have motion \n");
        conputs(" rotating hand(s) by 360 degrees. \n");
    }
    for (int i = 0; i < n; ++i) conprintf("  %.127s \n", u.console[i]);
    conputs(jp() ? SJ(" （モデルによって、表示に問題ない場合もあります.） \n") : " Please confirm and adjust it manually. \n");
    conputs("\n");
    setdispnames(drv.arg.inpath, drv.arg.inpathW);
    msgbox box;
    box.addline(" ");
    if (jp() || !cp65001()) box.addnarrow(drv.last.dispname);
    box.addwide(drv.last.dispnameW);
    box.addline(" \r\n");
    if (jp()) {
        box.addline(SJ(" 変換後のモーションに、手が 360 度捩れて戻っている \r\n"));
        box.addline(SJ(" 可能性のある所があります. \r\n"));
        box.addline(SJ(" （手動での確認・調整をお願いします.） \r\n"));
    } else {
        box.addline(" The converted VMD may have the motion \r\n");
        box.addline(" rotating the hand(s) by 360 degrees. \r\n");
    }
    box.addline(" \r\n");
    for (int i = 0; i < n; ++i) {
        char line[foundation::unsurelist::kLineBytes + 1] = {};
        std::memcpy(line, u.dialog[i], foundation::unsurelist::kLineBytes);
        box.addline("  ");
        box.addline(line);
        box.addline(" \r\n");
    }
    box.addline(" \r\n");
    box.addline(jp() ? SJ(" （モデルによって、表示に問題ない場合もあります.） ") : " Please confirm and adjust it manually. ");
    showbox(box, kBoxWarning);
}

step finishfile() {
    warn360();
    setdispnames(drv.arg.inpath, drv.arg.inpathW);
    // A file written with a fold refused or its pose not corrected in full did not get all it was asked
    // for: as for any failing file, the run ends here with its result.
    if (drv.plan.refusedbits != 0 || drv.file.poseresult != 0) {
        drv.totals.runresult |= 3;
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

void learningsummary() {
    const bool ok = drv.totals.runresult == 0;
    const bool pro = run.professional();
    if (jp()) {
        if (pro)
            conputs(ok ? SJ(" 左腕捩、左手捩、右腕捩、右手捩の状態を学習しました. \n")
                       : SJ(" 左腕捩、左手捩、右腕捩、右手捩の学習に失敗しました. \n"));
        else
            conputs(ok ? SJ(" 左腕、左ひじ、右腕、右ひじの姿勢を学習しました. \n")
                       : SJ(" 左腕、左ひじ、右腕、右ひじの姿勢の学習に失敗しました. \n"));
    } else if (pro) {
        conputs(ok ? " Learned left arm, left hand, right arm, and right hand twisting axes. \n"
                   : " Failed in learning left/right twisting axes. \n");
    } else {
        conputs(ok ? " Learned left arm, left elbow, right arm, and right elbow bone angles. \n"
                   : " Failed in learning left/right bone angles. \n");
    }
    msgbox box;
    if (jp()) {
        box.addline(SJ(" モデル： \r\n "));
        addmodelorfile(box);
        if (pro) {
            box.addline(SJ(" \r\n \r\n 左腕捩、左手捩、右腕捩、右手捩 \r\n"));
            box.addline(ok ? SJ(" の状態を学習しました. ") : SJ(" の学習に失敗しました. "));
        } else {
            box.addline(SJ(" \r\n \r\n 左腕、左ひじ、右腕、右ひじ \r\n"));
            box.addline(ok ? SJ(" の姿勢を学習しました. ") : SJ(" の姿勢の学習に失敗しました. "));
        }
    } else {
        if (!cp65001()) {
            box.addline(" Model: \r\n ");
            box.addname(drv.last.dispname, drv.last.dispnameW);
            box.addline(" \r\n \r\n");
        }
        box.addline(ok ? " Learned, \r\n" : " *** Failed learning, \r\n");
        box.addline(" Left arm twist, \r\n");
        box.addline(" Left hand twist, \r\n");
        box.addline(" Right arm twist, \r\n");
        box.addline(" Right hand twist, \r\n");
        box.addline(" bone angles. ");
    }
    showbox(box, kBoxInformation);
}

void sortsummary() {
    const int n = drv.totals.nsorted;
    msgbox box;
    if (drv.totals.runresult == 0) {
        if (jp()) {
            if (n < 2) {
                box.addline(SJ(" ファイル： \r\n "));
                box.addname(drv.last.dispname, drv.last.dispnameW);
                box.addline(SJ(" \r\n の並べ替え変換を行いました. \r\n"));
            } else {
                box.addlinef(SJ(" %d 個のファイルの \r\n"), n);
                box.addline(SJ(" 並べ替え変換を行いました. \r\n"));
            }
        } else {
            if (n < 2) {
                if (!cp65001()) {
                    box.addline(" File: \r\n ");
                    box.addname(drv.last.dispname, drv.last.dispnameW);
                    box.addline(" \r\n");
                } else {
                    box.addline(" The file \r\n");
                }
                box.addline(" was converted \r\n");
            } else {
                box.addlinef(" %d VMD files were sorted \r\n", n);
            }
            box.addline(" in the frame-time order. \r\n");
        }
    } else if (jp()) {
        if (n < 2) {
            box.addline(SJ(" ファイル： \r\n "));
            box.addname(drv.last.dispname, drv.last.dispnameW);
            box.addline(SJ(" \r\n の並べ替え変換に失敗しました. \r\n"));
        } else {
            box.addlinef(SJ(" %d 個のファイルの \r\n"), n);
            box.addline(SJ(" 並べ替え変換に失敗しました. \r\n"));
        }
    } else if (n < 2) {
        box.addline(" Failed in converting \r\n ");
        if (!cp65001()) box.addnarrow(drv.last.dispname);
        box.addwide(drv.last.dispnameW);
        box.addline(" \r\n in the frame-time order. \r\n");
    } else {
        box.addline(" Failed in converting \r\n");
        box.addlinef(" %d VMD files. \r\n", n);
    }
    showbox(box, kBoxInformation);
}

void conversionsummary() {
    const int n = run.nconverted;
    const bool fcap = opt.FULLCAPTURE_mode != 0;
    msgbox box;
    if (n == 1) {
        if (jp()) {
            box.addname(drv.last.dispname, drv.last.dispnameW);
            box.addline(fcap ? SJ("  をフルキャプチャーモードで変換: \r\n\r\n") : SJ("  を変換: \r\n\r\n"));
        } else {
            box.addline("Converting ");
            if (!cp65001()) box.addnarrow(drv.last.dispname);
            box.addwide(drv.last.dispnameW);
            if (!cp65001()) box.addnarrow(" \r\n");
            box.addwide(u" \r\n");
            if (fcap) box.addline("  in full-capture mode. \r\n");
            box.addline(" \r\n");
        }
    }
    if (jp()) {
        if (drv.totals.nretried360 != 0) {
            box.addline(SJ("  変換中モーションに、手が 360 度捩れて戻っている \r\n"));
            box.addline(SJ("  可能性のある箇所がありましたが、 \r\n"));
            box.addline(SJ("  自動で「腕捩・手捩保持モード」で再変換しました. \r\n"));
            if (n >= 2) box.addlinef(SJ("  (%d ファイル) \r\n"), static_cast<int>(drv.totals.nretried360));
            box.addline("\r\n");
        } else if (opt.Sleeve_mode != 0) {
            box.addline(SJ("  長袖用に変換. \r\n"));
            box.addline("\r\n");
        }
    }
    if (opt.Keyframe_autoinsert == 0) {
        if (jp()) {
            if ((static_cast<std::uint8_t>(opt.Conv_mode) & 15) != 0 || (drv.plan.twistmixbits & 15) != 0) {
                box.addline(SJ("  自動キーフレーム追加の機能は OFF です. \r\n"));
                box.addline("\r\n");
            }
        } else {
            box.addline("  Auto key-frame insertion is OFF. \r\n");
            box.addline("\r\n");
        }
    }
    if (drv.last.macrofound != 0 && n >= 1) {
        box.addline("\r\n");
        box.addline(jp() ? SJ("  マクロスクリプト処理を行いました. \r\n") : "  Macro script processing was done. \r\n");
    }
    if (n >= 1 && (static_cast<std::uint8_t>(opt.Conv_mode) & 15) == 0 &&
        (drv.plan.twistmixbits & 15 & ~refusedtwistparts()) != 0 && opt.PoseCorrection != 0)
        box.addline(jp() ? SJ("  捩りモーションの統合を行いました. \r\n") : "  Twisting motion mixed. \r\n");
    if (opt.PoseCorrection != 0 && drv.file.translationscale != 1.0f) {
        if (jp()) {
            box.addlinef(SJ("  全ボーンの XYZ 移動量を %g 倍しました. \r\n"),
                         static_cast<double>(drv.file.translationscale));
            box.addline("\r\n");
        } else {
            box.addlinef(" The XYZ translation of all the bones was multiplied by %g time(s). \r\n",
                         static_cast<double>(drv.file.translationscale));
            box.addline(" \r\n");
        }
    }
    if (n >= 1 && opt.PoseCorrection != 0 && drv.totals.nposecorrected > 0) {
        if (jp()) {
            // The model type as its first three bytes.
            const auto type = [](const config::modelpose& p) { return std::string(p.TypeSJ, strnlen(p.TypeSJ, 3)); };
            const config::modelpose& src = config::poses.srcmodelpose;
            const config::modelpose& trg = config::poses.trgmodelpose;
            box.addline("\r\n");
            box.addlinef(SJ("  モデル: %s  (%s) から、 \r\n"), src.ModelSJ, type(src).c_str());
            box.addlinef(SJ("  モデル: %s  (%s) への、 \r\n"), trg.ModelSJ, type(trg).c_str());
            box.addline(SJ("  姿勢変換(ボーン角度補正)を行いました. \r\n"));
            box.addline("\r\n");
        } else {
            box.addline("  Pose conversion (bone angle correction) was done. \r\n");
            box.addline("\r\n");
        }
    }
    if (n >= 1) {
        // The folds done, and apart from them those refused (their bones kept their own keys).
        const std::uint32_t mixed = drv.plan.foldedbits & ~drv.plan.refusedbits;
        if (mixed != 0 || drv.plan.refusedbits != 0 || drv.plan.ikchangebits != 0) box.addline("\r\n");
        if (mixed != 0) {
            if (!jp()) box.addline("Mixed ");
            box.addline(foldnames(mixed).c_str());
            box.addline(jp() ? SJ(" の統合を行いました.\r\n") : " bone(s).\r\n");
        }
        if (drv.plan.refusedbits != 0) {
            if (!jp()) box.addline("Not mixed ");
            box.addline(foldnames(drv.plan.refusedbits).c_str());
            box.addline(jp() ? SJ(" の統合はできませんでした.\r\n") : " bone(s).\r\n");
        }
        if (drv.plan.ikchangebits != 0) {
            if (!jp()) box.addline("Changed ");
            if ((drv.plan.ikchangebits & 1) != 0) box.addline(jp() ? SJ("[足IK親]") : "[LegIKP]");
            if ((drv.plan.ikchangebits & 2) != 0) box.addline(jp() ? SJ("[足ＩＫ]") : "[LegIK]");
            if ((drv.plan.ikchangebits & 4) != 0) box.addline(jp() ? SJ("[つま先ＩＫ]") : "[ToeIK]");
            box.addline(jp() ? SJ(" の IK 変更を行いました.\r\n") : " setting(s).\r\n");
        }
    }
    // The remixed parts, but for those whose remix was refused.
    const std::uint8_t norefuse = static_cast<std::uint8_t>(~refusedtwistparts());
    const bool remixla = opt.RemixLeftArm != 0 && (norefuse & 1) != 0;
    const bool remixlh = opt.RemixLeftHand != 0 && (norefuse & 4) != 0;
    const bool remixra = opt.RemixRightArm != 0 && (norefuse & 2) != 0;
    const bool remixrh = opt.RemixRightHand != 0 && (norefuse & 8) != 0;
    if (n >= 1 && (remixla || remixlh || remixra || remixrh)) {
        if (jp()) {
            box.addline("\r\n");
            if (remixla) box.addline(SJ("左腕 "));
            if (remixlh) box.addline(SJ("左ひじ "));
            if (remixra) box.addline(SJ("右腕 "));
            if (remixrh) box.addline(SJ("右ひじ "));
            box.addline(SJ("の再統合処理を行いました. \r\n"));
        } else {
            box.addline("Remixed ");
            if (remixla) box.addline("LeftArm ");
            if (remixlh) box.addline("LeftHand ");
            if (remixra) box.addline("RightArm ");
            if (remixrh) box.addline("RightHand ");
            box.addline("motion. \r\n");
        }
    }
    if (n == 1) {
        // The name of the file written, as found on disk (also when -FNFIX chose it).
        char outn[kMaxPath];
        char16_t outw[kMaxPath];
        foundnameA(outn, kMaxPath, drv.last.outname);
        foundnameW(outw, kMaxPath, drv.last.outnameW);
        box.addline("\r\n");
        if (jp() || !cp65001()) box.addnarrow(outn);
        box.addwide(outw);
        box.addline(jp() ? SJ("  を出力しました. ") : "  was output. ");
    } else if (jp()) {
        if (n > 0)
            box.addlinef(SJ("   %d つのファイルを変換しました. \r\n"), n);
        else
            box.addline(SJ("   変換したファイルはありません. \r\n"));
    } else if (n > 0) {
        box.addlinef("   %d files were converted. \r\n", n);
    } else {
        box.addline("   No file was converted. \r\n");
    }
    showbox(box, kBoxInformation);
}

}  // namespace

int finaldialog() {
    const int result = drv.totals.runresult;
    if (result != 0) {
        conprintf("Error code %d. \n", result);
        switch (result) {
            case -1:
                conputs(drv.totals.leftoutresult != 0 ? ": command line parameters left out. \n"
                                                      : ": cannot open file. \n");
                break;
            case 2: conputs(": file format. \n"); break;
            case 3:
                // The run ended at a file whose output would have held a number that is not finite, whose
                // folds or pose correction were not all done, or at unusable learning data.
                conputs(drv.file.nonfinitewrite != 0 ? ": a number that is not finite would be written. \n"
                        : drv.plan.refusedbits != 0  ? ": not every bone could be mixed. \n"
                        : drv.file.poseresult != 0   ? ": not every bone could be corrected. \n"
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
        if (jp()) {
            if (n == 0)
                conputs(SJ(" 変換したファイルはありません. \n"));
            else if (sorted)
                conprintf(SJ(" 合計 %d 個のファイルを並べ替えました. \n"), n);
            else
                conprintf(SJ(" 合計 %d 個のファイルが変換されました. \n"), n);
        } else if (n == 0) {
            conputs(" No file was output. \n");
        } else if (n == 1) {
            conprintf(sorted ? " %d file sorted. \n" : " %d file converted. \n", n);
        } else {
            conprintf(sorted ? " Total %d files sorted. \n" : " Total %d files converted. \n", n);
        }
        conputs("\n");
    }
    if (!run.professional()) {
        // The standard edition learns from every file: its box is the learning one unless it sorted.
        if (opt.Sort != 0)
            sortsummary();
        else
            learningsummary();
    } else if (opt.VMDpose_learningmode != 0) {
        learningsummary();
    } else if (opt.Sort != 0) {
        sortsummary();
    } else {
        conversionsummary();
    }
    return result;
}

}  // namespace driver

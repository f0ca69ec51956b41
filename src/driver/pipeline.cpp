#include "driver/pipeline.h"

#include "driver/cmdline.h"
#include "driver/driverstate.h"
#include "driver/links.h"
#include "driver/outio.h"
#include "driver/startup.h"
#include "driver/summary.h"
#include "editing/macro.h"
#include "foundation/runstate.h"
#include "foundation/paths.h"
#include "foundation/sjlit.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"
#include "platform/textconv.h"

#include <cstring>
#include <string>

namespace driver {

using foundation::opt;
using foundation::run;
using platform::conprintf;
using platform::conputs;

namespace {

bool jp() { return run.japanese(); }

void cannotopenadvice() {
    char name[kPathMax];
    foundation::getfnameA(name, drv.inpath, sizeof name);
    msgbox box;
    if (jp()) {
        conputs(SJ("VMD ファイルが開けませんでした: \n"));
        conprintf("  %s \n", name);
        conputs(SJ("ファイルが存在している場合、OS の自動文字変換による文字化けの可能性があります. \n"));
        conputs(SJ("「?」が含まれる場合は、「?」となる文字を削除するか、 \n"));
        conputs(SJ("ファイル名／フォルダ名の文字を A-Z 英文字のみに改名してみてください. \n"));
        box.narrow += SJ("VMD ファイルが開けませんでした: \r\n");
        box.narrow += std::string("  ") + name + " \r\n";
        box.narrow += " \r\n";
        box.narrow += SJ("ファイルが存在している場合、OS の自動文字変換による文字化けの可能性があります. \r\n");
        box.narrow += SJ("「?」が含まれる場合は、「?」となる文字を削除するか、 \r\n");
        box.narrow += SJ("ファイル名／フォルダ名の文字を A-Z 英文字のみに改名してみてください.  \r\n");
    } else {
        conputs("Could not open VMD file: \n");
        conprintf("  %s \n", name);
        conputs("If the file actually exists, the error may be due to character code \n");
        conputs("conversion in the OS. \n");
        conputs("If you find '?' in the above file name, delete the letter(s) \n");
        conputs("that is(are) replaced to '?' in the file name or folder name(s),  \n");
        conputs("or rename the VMD file/folder(s) with A-Z letters only. \n");
        box.narrow += "Could not open VMD file: \r\n";
        if (run.conoutcp == 65001)
            box.narrow += "  \r\n";
        else
            box.narrow += std::string("  ") + name + " \r\n";
        box.narrow += " \r\n";
        box.narrow += "If the file actually exists, the error may be due to character code \r\n";
        box.narrow += "conversion in the OS. \r\n";
        box.narrow += "If you find '?' in the above file name, delete the letter(s) \r\n";
        box.narrow += "that is(are) replaced to '?' in the file name or folder name(s), \r\n";
        box.narrow += "or rename the VMD file/folder(s) with A-Z letters only. \r\n";
    }
    // Always the narrow box, whatever the dialog level.
    std::string text = box.narrow;
    if (run.jpui != 0 && run.utf8con != 0) text = utf8tosjis(text);
    messageboxnarrow(text, boxcaption(), kBoxWarning);
}

void printmodelname() {
    const char* name = vmdmodelname();
    char buf[24] = {};
    std::strncpy(buf, name, 20);
    if (run.jpui != 0 && run.sjiscon != 0)
        conprintf(SJ("モデル名: %s \n"), buf);
    else if (run.jpui != 0 && run.utf8con != 0)
        conprintf("Model Name: %s \n", platform::sjis_to_utf8(buf).c_str());
    std::memset(run.vmdmodelnamerep, 0, sizeof run.vmdmodelnamerep);
}

void readposefiles() {
    drv.targetposeread = 0;
    static const char* const names[2] = {"srcpose.ini", "trgpose.ini"};
    for (int k = 0; k < 2; ++k) {
        const int which = k == 0 ? 0 : -1;
        const std::string p = std::string(drv.programdir) + names[k];
        const std::u16string pw = widestring(drv.programdirW) + sjistowide(names[k]);
        int r = modelposeA(p.c_str(), which);
        if (r != 0) {
            conprintf("Re-opening in UTF-16: %s \n", names[k]);
            r = modelposeW(pw.c_str(), which);
        }
        if (r == 0) {
            conprintf("%s -- correctly read-in. OK. \n", names[k]);
            if (k == 1) drv.targetposeread = 0xFF;
        }
    }
}

// The macro script of the program's folder, run on the keys in memory before they are distributed.
void runmacroini() {
    drv.macrofound = 0;
    const std::string p = std::string(drv.programdir) + "macro.ini";
    const std::u16string pw = widestring(drv.programdirW) + u"macro.ini";
    if (foundation::tfexistsA(p.c_str()) != 0 && foundation::tfexistsW(pw.c_str()) != 0) return;
    drv.macrofound = 0xFF;
    conputs(jp() ? SJ("マクロスクリプトがあります. \n") : "Macro script found. \n");
    conputs(jp() ? SJ("マクロスクリプトを実行しています: \n") : "Executing macro script: \n");
    int r = editing::macrorunA(p.c_str());
    if (r == -1) r = editing::macrorunW(pw.c_str());
    if (r == -1)
        conprintf("Cannot open macro.ini. (%d) \n", r);
    else if (r != 0)
        conprintf("Error found in macro. (%d) \n", r);
    else
        conputs("macro done OK. \n");
}

// The learning step: vmdsetup.ini (professional) or srcpose.ini (standard) in the program's folder.
step recordlearning() {
    const bool pro = run.professional();
    const char* name = pro ? "vmdsetup.ini" : "srcpose.ini";
    const std::string p = std::string(drv.programdir) + name;
    const std::u16string pw = widestring(drv.programdirW) + sjistowide(name);
    int r = pro ? twistaxeswriteA(p.c_str()) : srcposeA(p.c_str());
    if (r != 0) {
        r = pro ? twistaxeswriteW(pw.c_str()) : srcposeW(pw.c_str());
        if (r != 0) {
            drv.runresult |= r;
            return step::endloop;
        }
    }
    conputs("\n");
    if (opt.Info_displayLevel >= 1) conputs("Setup correctly recorded.\n");
    return step::nextargument;
}

void fullcapturenotice() {
    if (jp()) {
        conputs(SJ("フルキャプチャーモーション用変換モードは、 \n"));
        conputs(SJ("本バージョンでは未サポートです.  \n"));
    } else {
        conputs("Conversion mode for full-capture motion \n");
        conputs("is unavailable in this version. \n");
    }
    msgbox box;
    if (jp()) {
        box.addline(SJ("フルキャプチャーモーション用変換モードは、 \r\n"));
        box.addline(SJ("本バージョンでは未サポートです. \r\n"));
        box.addline(SJ("  対象機能: \r\n"));
        box.addline(SJ("    -FCAP オプション \r\n"));
        if (opt.MixPartialLowerBodyToCenter > 0.0f) box.addline(SJ("    -MXPLBTC オプション \r\n"));
    } else {
        box.addline("Conversion mode for full-capture motion \r\n");
        box.addline("is unavailable in this version: \r\n");
        box.addline("    -FCAP option \r\n");
        if (opt.MixPartialLowerBodyToCenter > 0.0f) box.addline("    -MXPLBTC option \r\n");
    }
    showbox(box, kBoxInformation);  // shown at every dialog level
}

}  // namespace

void setdispnames(const char* path, const char16_t* wpath) {
    foundnameA(drv.dispname, kPathMax, path);
    foundnameW(drv.dispnameW, kPathMax, wpath);
    const bool emptyn = drv.dispname[0] == '\0';
    const bool emptyw = drv.dispnameW[0] == 0;
    if (emptyn) drv.narrowfail = 0xFF;
    if (emptyw) drv.widefail = 0xFF;
    if (emptyn) {
        if (!emptyw) {
            const std::string n = run.conoutcp == 65001 ? widetoutf8(drv.dispnameW) : widetosjis(drv.dispnameW);
            copynarrow(drv.dispname, kPathMax, n.c_str());
        } else {
            foundation::getfnameA(drv.dispname, path, kPathMax);
        }
    }
    if (emptyw) {
        if (!emptyn) {
            const std::u16string w = run.conoutcp == 65001 ? platform::utf8_to_utf16(drv.dispname)
                                                           : sjistowide(drv.dispname);
            copywide(drv.dispnameW, kPathMax, w);
        } else {
            foundation::getfnameW(drv.dispnameW, wpath, kPathMax);
        }
    }
}

int loadvmd() {
    run.unsureframes.count = 0;
    run.unsureoff = 0;
    int r = readvmdA(drv.inpath);
    if (r == -1) {
        drv.narrowfail = 0xFF;
        conputs("Re-opening in UTF-16. \n");
        r = readvmdW(drv.inpathW);
        if (r == -1) {
            drv.widefail = 0xFF;
            conputs("Failed in re-opening in UTF-16. \n");
            cannotopenadvice();
        }
    }
    return r;
}

step convertfile(int i) {
    drv.narrowfail = 0;
    drv.widefail = 0;
    const char* arg = argA(i);
    if (isoptionarg(i)) {
        skipoptions(arg);
        return step::nextargument;
    }
    copynarrow(drv.inpath, kPathMax, arg);
    drv.inpathW[0] = 0;
    if (i < argcountW()) copywide(drv.inpathW, kPathMax, argW(i));
    if (drv.inpath[0] == '\0') drv.narrowfail = 0xFF;
    if (drv.inpathW[0] == 0) drv.widefail = 0xFF;

    makeoutnames();
    const bool pro = run.professional();
    if (!pro) opt.VMDpose_learningmode = 0xFF;  // the standard edition learns from every file
    if (opt.Sort != 0) return sortonly();

    if (pro) {
        if (opt.PoseCorrection != 0) readposefiles();
        // Pose-correction setup, the target model's twist axes and model name: not part of this build.
    }
    if (opt.PoseCorrection != 0) {
        conputs("-- \n");
        printtwistaxes();
    }
    conputs("-- \n");
    if (!pro && opt.FULLCAPTURE_mode != 0 && opt.PoseCorrection != 0) fullcapturenotice();

    const int r = loadvmd();
    if (r != 0) {
        drv.runresult |= r;
        return step::endloop;
    }
    printmodelname();
    if (pro) runmacroini();
    const int d = distribute();
    if (d != 0) {
        drv.runresult |= d;
        return step::endloop;
    }
    if (opt.VMDpose_learningmode != 0) return recordlearning();

    sortchannels();
    // Not part of this build, each a step of its own: the upper-body-2 question, the key reports with the
    // IK switches, the mix plan, leg rescaling, bone-name check, twist-key and plan reports (with the
    // nothing-to-convert stop), arm backups, the mix steps, pose correction, arm remix, twist separation
    // with the 360-degree retry and the renaming reports. The plan therefore stays empty and the motion
    // is written with its keys sorted.
    const step w = writeoutput();
    if (w == step::endloop) return w;
    warn360();
    setdispnames(drv.inpath, drv.inpathW);
    return step::nextargument;
}

int drivermain(int argc, char** argv) {
    getosversion();
    getconsolelang();
    pausems(500);
    printbanner();
    motion::mot.vmdmodelname[0] = '\0';
    run.vmdmodelnamerep[0] = '\0';
    opt.FixedOutputFileName[0] = '\0';
    initbonenames();
    makearglists(argc, argv);
    setdefaults();
    loadsetupfiles();
    if (argcountA() < 2) {
        if (!pickinputdlg()) {
            printusage();
            return 0;
        }
    }
    parseoptions();
    run.nconverted = 0;
    drv.nsorted = 0;
    drv.runresult = 0;
    drv.filesdone = 0;
    networksinit();
    for (int i = 1; i < argcountA(); ++i) {
        if (convertfile(i) == step::endloop) break;
    }
    return finaldialog();
}

}  // namespace driver

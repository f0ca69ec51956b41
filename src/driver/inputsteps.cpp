#include "driver/inputsteps.h"

#include "driver/driverstate.h"
#include "driver/outnames.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "editing/macro.h"
#include "foundation/arglist.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/textconv.h"

#include <cstring>
#include <string>

namespace driver {

using foundation::opt;
using foundation::run;
using platform::conprintf;
using platform::conputs;

namespace {

const bitext kCannotOpen = {{u8"VMD ファイルが開けませんでした: \n"}, {"Could not open VMD file: \n"}};
const bitext kCannotOpenAdvice = {
    {u8"ファイルが存在している場合、OS の自動文字変換による文字化けの可能性があります. \n",
     u8"「?」が含まれる場合は、「?」となる文字を削除するか、 \n",
     u8"ファイル名／フォルダ名の文字を A-Z 英文字のみに改名してみてください. \n"},
    {"If the file actually exists, the error may be due to character code \n", "conversion in the OS. \n",
     "If you find '?' in the above file name, delete the letter(s) \n",
     "that is(are) replaced to '?' in the file name or folder name(s),  \n",
     "or rename the VMD file/folder(s) with A-Z letters only. \n"}};
const bitext kCannotOpenBox = {{u8"VMD ファイルが開けませんでした: \r\n"}, {"Could not open VMD file: \r\n"}};
const bitext kCannotOpenAdviceBox = {
    {u8" \r\n", u8"ファイルが存在している場合、OS の自動文字変換による文字化けの可能性があります. \r\n",
     u8"「?」が含まれる場合は、「?」となる文字を削除するか、 \r\n",
     u8"ファイル名／フォルダ名の文字を A-Z 英文字のみに改名してみてください.  \r\n"},
    {" \r\n", "If the file actually exists, the error may be due to character code \r\n", "conversion in the OS. \r\n",
     "If you find '?' in the above file name, delete the letter(s) \r\n",
     "that is(are) replaced to '?' in the file name or folder name(s), \r\n",
     "or rename the VMD file/folder(s) with A-Z letters only. \r\n"}};

void cannotopenadvice() {
    char name[kMaxPath];
    foundation::getfnameA(name, drv.arg.inpath, sizeof name);
    say(kCannotOpen);
    conprintf("  %s \n", name);
    say(kCannotOpenAdvice);
    // The English box leaves the name out on a UTF-8 console.
    std::string box = kCannotOpenBox.text();
    box += jp() || run.conoutcp != 65001 ? std::string("  ") + name + " \r\n" : std::string("  \r\n");
    box += kCannotOpenAdviceBox.text();
    shownarrowbox(box, kBoxWarning);  // always the narrow box, whatever the dialog level
}

// A file argument that is no regular file (a folder, a pipe, a device) is refused with -1: a pipe would
// keep the run waiting for a writer, and names made beside a device would go into the system's folder of
// devices.
step regularinput() {
    if (drv.start.inputbytes != nullptr) return step::next;  // the bytes are read from memory
    if (readableof(drv.arg.inpath, drv.arg.inpathW).kind != platform::filekind::special) return step::next;
    const std::string shown =
        drv.arg.inpath[0] != '\0' ? std::string(drv.arg.inpath) : platform::utf16_to_sjis(widestring(drv.arg.inpathW));
    conprintf(jp() ? SJ("通常のファイルではありません (フォルダ、パイプ、デバイス): %s \n")
                   : "Not a regular file (a folder, a pipe or a device): %s \n",
              shown.c_str());
    drv.totals.runresult |= -1;
    return step::endloop;
}

}  // namespace

step takeinput(int i) {
    using foundation::arglistA;
    using foundation::arglistW;
    drv.arg.index = i;
    const bool narrowfits = copynarrow(drv.arg.inpath, kMaxPath, arglistA.argv[i]);
    drv.arg.inpathW[0] = 0;
    const bool haswide = i < arglistW.count;
    const bool widefits = haswide && copywide(drv.arg.inpathW, kMaxPath, arglistW.argv[i]);
    if (drv.arg.inpath[0] == '\0') drv.arg.narrowfail = 0xFF;
    if (drv.arg.inpathW[0] == 0) drv.arg.widefail = 0xFF;
    if (!narrowfits || (haswide && !widefits)) {
        saypathtoolong(narrowfits ? std::string() : std::string(arglistA.argv[i]),
                       haswide ? widestring(arglistW.argv[i], 65536) : std::u16string());
        if (drv.arg.inpath[0] == '\0' && drv.arg.inpathW[0] == 0) {  // no path left to open the file by
            drv.totals.runresult |= -1;
            return step::endloop;
        }
    }
    return regularinput();
}

step outputnames() {
    makeoutnames();
    if (!run.professional()) opt.VMDpose_learningmode = 0xFF;  // the standard edition learns from every file
    return step::next;
}

step sortcopy() { return opt.Sort != 0 ? sortonly() : step::next; }

int loadvmd() {
    run.unsureframes.count = 0;
    run.unsureoff = 0;
    // A narrow path too long to hold is not tried (the line saying so was printed).
    const std::int32_t failures = motion::mot.allocationfailures;
    int r = drv.start.inputbytes != nullptr ? motion::vmdreadtoMEMmem(drv.start.inputbytes, drv.start.inputsize)
            : drv.arg.inpath[0] != '\0'  ? motion::vmdreadtoMEMA(drv.arg.inpath)
                                     : -1;
    if (r == -1 && motion::mot.allocationfailures != failures) {
        // The file opened, but memory for its keys ran out (the line said so): no other road to it, and
        // nothing the user could rename, would give more.
        drv.arg.narrowfail = 0xFF;
        drv.arg.widefail = 0xFF;
    } else if (r == -1) {
        drv.arg.narrowfail = 0xFF;
        conputs("Re-opening in UTF-16. \n");
        r = motion::vmdreadtoMEMW(drv.arg.inpathW);
        if (r == -1) {
            drv.arg.widefail = 0xFF;
            conputs("Failed in re-opening in UTF-16. \n");
            cannotopenadvice();
        }
    }
    return r;
}

step loadmotion() {
    const int r = loadvmd();
    if (r == 0) return step::next;
    drv.totals.runresult |= r;
    return step::endloop;
}

step showmodelname() {
    char buf[24] = {};
    std::memcpy(buf, motion::mot.vmdmodelname, strnlen(motion::mot.vmdmodelname, 20));
    if (run.jpui != 0 && run.sjiscon != 0)
        conprintf(SJ("モデル名: %s \n"), buf);
    else if (run.jpui != 0 && run.utf8con != 0)
        conprintf("Model Name: %s \n", platform::sjis_to_utf8(buf).c_str());
    std::memset(run.vmdmodelnamerep, 0, sizeof run.vmdmodelnamerep);
    return step::next;
}

// The macro script of the program's folder, run on the keys in memory before they are distributed
// (professional edition only). A faulty script never stops the file; one that is there but cannot be read
// ends the run with -1 before the file is written without it.
step runmacroini() {
    drv.last.macrofound = 0;
    if (!run.professional()) return step::next;
    const programfile macro("macro.ini");
    const setupcheck c = checksetupfile(macro);
    if (c.state == setupfile::unreadable) {
        sayunreadable(macro, c.error, false);
        drv.totals.runresult |= -1;
        return step::endloop;
    }
    if (c.state == setupfile::refused || narrowthenwide(macro, foundation::tfexistsA, foundation::tfexistsW) != 0)
        return step::next;
    drv.last.macrofound = 0xFF;
    conputs(jp() ? SJ("マクロスクリプトがあります. \n") : "Macro script found. \n");
    conputs(jp() ? SJ("マクロスクリプトを実行しています: \n") : "Executing macro script: \n");
    const int r = narrowthenwide(macro, editing::macrorunA, editing::macrorunW);
    if (r == -1)
        conprintf("Cannot open macro.ini. (%d) \n", r);
    else if (r != 0)
        conprintf("Error found in macro. (%d) \n", r);
    else
        conputs("macro done OK. \n");
    return step::next;
}

motion::distributesetup distributesettings() {
    motion::distributesetup su;
    su.range = motion::framerange{opt.conv_from_Frame, opt.conv_to_Frame};
    su.learning = opt.VMDpose_learningmode != 0;
    return su;
}

step distributekeys() {
    const int d = motion::vmdreadfromMEM(distributesettings());
    if (d == 0) return step::next;
    drv.totals.runresult |= d;
    return step::endloop;
}

step sortkeys() {
    motion::sortchannels();
    return step::next;
}

}  // namespace driver

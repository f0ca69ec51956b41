#include "driver/startup.h"

#include "config/optionset.h"
#include "config/setupreader.h"
#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "foundation/arglist.h"
#include "foundation/filedialog.h"
#include "foundation/paths.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "platform/host.h"
#include "platform/process.h"
#include "platform/textconv.h"

#include <string>
#include <string_view>
#include <vector>

namespace driver {

using foundation::opt;
using foundation::run;
using platform::conprintf;
using platform::conputs;

namespace {

const char* displayname() { return run.professional() ? "Tandelio" : "Corvisk"; }

// A byte setting as the echoes show it: a switch set to 0xFF reads -1.
int sbyte(std::uint8_t v) { return static_cast<std::int8_t>(v); }

}  // namespace

void getconsolelang() {
    run.jpui = 0;
    run.sjiscon = 0;
    run.conoutcp = platform::consoleoutputcp();
    if (platform::userlangid() == 1041) {
        run.jpui = -1;
        if (platform::isdbcslead(0x92)) {
            if (run.conoutcp == 65001) run.utf8con = -1;
            if (run.conoutcp == 932) {
                run.sjiscon = -1;
                run.utf8con = 0;
            }
        } else if (run.conoutcp == 65001) {
            run.utf8con = -1;
        }
    }
}

void printbanner() {
    if (run.professional()) {
        conprintf("%s  V1.21f4  (c) the %s developers \n", displayname(), displayname());
    } else {
        conprintf("%s V1.21f4  (c) the %s developers \n", displayname(), displayname());
    }
    if (run.professional()) conputs(" for full-capture motion (professional) \n");
    conprintf(" on %s ", platform::systemname().c_str());
    if (run.jpui == 0) {
        conputs("(English mode) ");
    } else if (run.sjiscon != 0) {
        conputs(SJ("(日本語環境) "));
    } else if (run.utf8con != 0) {
        conprintf("%s", platform::sjis_to_utf8(SJ("(UTF-8日本語環境) ")).c_str());
    } else {
        conputs("(English mode) ");
    }
    conputs("\n");
}

void printusage() {
    conputs("\n");
    conputs("Usage \n");
    conprintf("   %s [Options] <vmdFileName> (<vmdFileName> ...) \n", displayname());
    conputs(" Options \n");
    conputs("   -R      learning pose reference model (only one model assignable) \n");
    if (drv.start.setupread != 0)
        conprintf("               now optimized for model [%s] \n", config::twist.setupmodelname);
    conputs("   -AI     auto key-frame insertion ON  \n");
    conprintf("   -LAxx   Left-arm    conversion mode (default %d) \n", sbyte(opt.LeftArm_mode));
    conprintf("   -LHxx   Left-hand   conversion mode (default %d) \n", sbyte(opt.LeftHand_mode));
    conprintf("   -RAxx   Right-arm   conversion mode (default %d) \n", sbyte(opt.RightArm_mode));
    conprintf("   -RHxx   Right-hand  conversion mode (default %d) \n", sbyte(opt.RightHand_mode));
    conputs("             mode:0= no-cnv, 1= mix-only, 2= k-ratio sep, 3= 100% sep. \n");
    conprintf("   -WTE    Wrist-to-Elbow Correction mode (default %d) \n", sbyte(opt.WristToElbow_autocorrect));
    conprintf("   -ATE    Arm-to-Elbow   Correction mode (default %d) \n", sbyte(opt.ArmToElbow_autocorrect));
    conprintf("   -SLVxx  Sleeve mode  (default %d) \n", sbyte(opt.Sleeve_mode));
    conprintf("   -kLAxx  Left-arm    twist separation ratio (default %g) \n", static_cast<double>(opt.kLA));
    conprintf("   -kLHxx  Left-hand   twist separation ratio (default %g) \n", static_cast<double>(opt.kLH));
    conprintf("   -kLWxx  Left-wrist  twist separation ratio (default %g) \n", static_cast<double>(opt.kLW));
    conprintf("   -kRAxx  Right-arm   twist separation ratio (default %g) \n", static_cast<double>(opt.kRA));
    conprintf("   -kRHxx  Right-hand  twist separation ratio (default %g) \n", static_cast<double>(opt.kRH));
    conprintf("   -kRWxx  Right-wrist twist separation ratio (default %g) \n", static_cast<double>(opt.kRW));
    conputs("             In mode 3, above k parameters are ignored and fixed to k=1.0. \n");
    conprintf("   -kSLV   Sleeve-mode affecting ratio        (default %g) \n", static_cast<double>(opt.kSLV));
    conprintf("   -EAxx   error admittance of pose angle  (default %g) \n", static_cast<double>(opt.ErrorAdmittance));
    conprintf("   -TAxx   twist angle step admittance     (default %g) \n",
              static_cast<double>(opt.TwistAngleStepAdmittance));
    conprintf("   -SAxx   sum angle step admittance       (default %g) \n",
              static_cast<double>(opt.SumAngleStepAdmittance));
    conprintf("   -SRxx   sum angle ratio admittance      (default %g) \n",
              static_cast<double>(opt.SumAngleRatioAdmittance));
    conprintf("   -EHAxx  elbow hinge axis angle          (default %g) \n", static_cast<double>(opt.ElbowHingeAngle));
    conprintf("   -CHK    warning abnormal arm motion     (default %d) \n", sbyte(opt.Checkmode));
    conprintf("   -NN     AI-based pose estimation        (default %d) \n", sbyte(opt.NeuralNet));
    conprintf("   -SORT   sorting only (%d) \n", sbyte(opt.Sort));
    conprintf("   -FLxx   fitting level  (default %d) \n", sbyte(opt.Fitting_level));
    conputs("   -ND     cancel displaying dialogue (no dialogue) (non-stop)  \n");
    conputs("   -NDxx   cancel displaying dialogue (no dialogue) (Level xx)  \n");
}

namespace {

// The folder part of a path with its last separator ('\\' or '/'); empty without one.
std::u16string folderW(const std::u16string& p) {
    std::u16string dir(p.size() + 1, u'\0');
    foundation::getdirW(dir.data(), p.c_str(), dir.size());
    return dir.c_str();
}

std::string folderA(const std::string& p) {
    std::string dir(p.size() + 1, '\0');
    foundation::getdirA(dir.data(), p.c_str(), dir.size());
    return dir.c_str();
}

}  // namespace

namespace {

// Whether the list can take the argument whole (addargA/addargW copy what fits and cut the rest).
template <typename List, typename C>
bool fitswhole(const List& list, std::basic_string_view<C> arg) {
    if (arg.size() >= 2 && arg.front() == C('"') && arg.back() == C('"')) arg = arg.substr(1, arg.size() - 2);
    const std::size_t room = static_cast<std::size_t>(foundation::kArgPool - 1 - list.fill);
    return list.count < foundation::kMaxArgs && list.fill < foundation::kArgPool - 1 && arg.size() <= room;
}

}  // namespace

void makearglists(int argc, char** argv) {
    using foundation::arglistA;
    using foundation::arglistW;
    foundation::args.reset();
    drv.start.argsleftout = 0;
    platform::setargv(argc, argv);
    // The wide list is split from the process's wide command line, the narrow one taken from the vector.
    // Entry i of both names the same argument: an argument that is empty (or only double quotes) is left
    // out of both, and so is one that either list cannot hold whole (the split stops at its pool, the
    // narrow pool fills, 511 entries); those are counted.
    foundation::arglistWide* const split = &foundation::args.split;
    foundation::getargsW(*split);
    const std::vector<std::string> narrow = platform::narrowargv();
    const std::vector<std::u16string> wide = platform::wideargv();
    bool toomany = false;
    for (std::size_t k = 0; k < narrow.size(); ++k) {
        const std::string& a = narrow[k];
        if (a.find_first_not_of('"') == std::string::npos) continue;
        if (toomany || arglistA.count == foundation::kMaxArgs) {
            if (!toomany) conputs("Too many command line parameters.\n");
            toomany = true;
            ++drv.start.argsleftout;
            continue;
        }
        // The split's entry k, when the split held that argument whole.
        const bool splitwhole = k < static_cast<std::size_t>(split->count) && k < wide.size() &&
                                std::u16string_view(split->argv[k]) == wide[k];
        const std::u16string_view w = splitwhole ? std::u16string_view(split->argv[k]) : std::u16string_view();
        if (!splitwhole || !fitswhole(arglistA, std::string_view(a)) || !fitswhole(arglistW, w)) {
            ++drv.start.argsleftout;
            continue;
        }
        foundation::addargA(arglistA, a.c_str());
        foundation::addargW(arglistW, std::u16string(w).c_str());
    }

    std::u16string dirw = arglistW.count > 0 ? folderW(widestring(arglistW.argv[0], 4096)) : std::u16string();
    if (dirw.empty()) {
        const std::u16string cwd = platform::currentdirectoryW();
        if (cwd.empty())
            conputs("(Obtaining exe dir failed.) \n");
        else
            dirw = cwd + u"/";
    }
    copywide(drv.start.programdirW, kMaxPath, dirw);
    std::string dira = arglistA.count > 0 ? folderA(arglistA.argv[0]) : std::string();
    if (dira.empty()) {
        const std::string cwd = platform::currentdirectoryA();
        if (cwd.empty())
            conputs("(Obtaining exe dir failed.) \n");
        else
            dira = cwd + "/";
    }
    copynarrow(drv.start.programdir, kMaxPath, dira.c_str());
}

void setdefaults() {
    config::setdefaults(run.edition);
}

namespace {

// A setup file that is there but cannot be read is named, and no file is converted (drive ends the run
// with -1): the user meant it to be read, and a conversion without it would be another.
bool readablesetup(const programfile& f) {
    const setupcheck c = checksetupfile(f);
    if (c.state == setupfile::unreadable) {
        sayunreadable(f, c.error, true);
        drv.start.setupunreadable = 0xFF;
    }
    return c.state == setupfile::readable || c.state == setupfile::missing;
}

}  // namespace

void loadsetupfiles() {
    for (const char* f : {"angsetup.ini", "modsetup.ini", "timsetup.ini"}) {
        const programfile file(f);
        if (readablesetup(file) && narrowthenwide(file, config::readsetupfileA, config::readsetupfileW) == 0)
            conprintf(" -- %s read-in. \n", f);
    }
    const programfile learned("vmdsetup.ini");
    if (readablesetup(learned) && narrowthenwide(learned, config::vmdsetupreadA, config::vmdsetupreadW) == 0) {
        drv.start.setupread = 0xFF;
        config::presetunlearnedaxes();
        if (run.professional()) {
            if (run.japanese())
                conprintf(SJ("%sさんモデルセットアップ \n"), config::twist.setupmodelname);
            else
                conputs("Converting setup: Model read from vmdsetup.ini \n");
        }
        return;
    }
    config::installpresetaxes();
    conputs(run.japanese() ? SJ("Belrow式初音ミク(V.2)さんセットアップ \n") : "Converting setup: Model [Belrow-type Miku V.2] \n");
}

bool pickinputdlg() {
    using foundation::arglistA;
    using foundation::arglistW;
    char path[kMaxPath] = {};
    char16_t wpath[kMaxPath] = {};
    const bool narrow = arglistW.count < arglistA.count;
    const bool picked = narrow ? foundation::openfiledlgA(path, foundation::kDialogMotion, drv.start.programdir) == 0
                               : foundation::openfiledlgW(wpath, foundation::kDialogMotion, drv.start.programdirW) == 0;
    if (!picked) return false;
    bool opened = false;
    if (narrow) {
        foundation::addargA(arglistA, path);
        foundation::addargW(arglistW, platform::sjis_to_utf16(path).c_str());
        opened = canopenA(path);
    } else {
        foundation::addargW(arglistW, wpath);
        // The narrow entry as the argument vector gets it: a character that is no path character in
        // Shift-JIS becomes "?", so the narrow open fails and the wide path is used.
        foundation::addargA(arglistA, platform::utf8_to_sjispath(platform::utf16_to_utf8(widestring(wpath))).c_str());
        opened = canopenW(wpath);
    }
    if (!opened) return false;
    opt.Info_displayLevel = 0;
    return true;
}

}  // namespace driver

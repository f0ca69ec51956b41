#include "driver/pipeline.h"

#include "driver/armsteps.h"
#include "driver/cmdline.h"
#include "driver/driverstate.h"
#include "driver/inputsteps.h"
#include "driver/learnstep.h"
#include "driver/mixsteps.h"
#include "driver/outnames.h"
#include "driver/planreports.h"
#include "driver/plansteps.h"
#include "driver/posesteps.h"
#include "driver/reportsteps.h"
#include "driver/startup.h"
#include "driver/summary.h"
#include "driver/trunkbounds.h"
#include "driver/trunksteps.h"
#include "driver/twiststeps.h"
#include "foundation/arglist.h"
#include "foundation/runstate.h"
#include "foundation/vmdoptions.h"
#include "mathematics/neuralnet.h"
#include "motion/motionstate.h"
#include "motion/vmdrecords.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/interrupt.h"

namespace driver {

using foundation::opt;
using foundation::run;

namespace {

// The steps of a file argument in order; each returns step::next to go on, or says how the loop goes on.
// One step a line, laid out by hand.
// clang-format off
constexpr stepfn kSteps[] = {
    outputnames,        // the candidate output names (the standard edition learns from every file)
    sortcopy,           // -SORT: the sorted copy, and the file is done
    readposefiles,      // -PC: the source and target model poses
    posesetup,          // the pose-correction setup, with its dump (professional edition)
    targettwistaxes,    // the target model's twist axes where vmdsetup.ini gave none
    targetmodelname,    // without vmdsetup.ini: the target model's name
    showtwistaxes,      // -PC: the four twist axes
    fullcapturenotice,  // standard edition, -FCAP with -PC
    loadmotion,         // the motion into memory
    showmodelname,
    runmacroini,        // professional edition: macro.ini edits the keys in memory
    distributekeys,     // the bone keys into their channels
    recordlearning,     // learning mode: the learned file, and the file is done
    sortkeys,
    resolveub2,         // upper body 2 keyed two ways: one set goes (Cancel ends the run)
    reportkeys,         // keys-exist report, IK switches, arm modes, model-name replacement
    mixplan,            // the plan, with -AS
    legscalefactor,     // -KA
    checkbonenames,
    reportplan,         // twist keys and the plan; a file with nothing to convert ends the run (16)
    startconversion,    // position keys of rotation bones, the data check
    keeptrunk,          // the trunk and the feet as they come to the folds
    neckintohead,       // the mixes before the pose correction
    upperbody3mix,
    upperbody2mix,
    forcethumb0,        // -PC with -FPCTZ
    armtwistpremix,     // -PC: twist keys folded into the arms first
    correctposes,       // -PC: pose correction, per bone or, with -FCAP, chain by chain
    keeparmreference,   // the arms as they must play once converted
    keeplegs,           // the upper legs as the pose correction made them
    mothermix,          // the mixes after it: mother into the IK bones and the center
    legikparentmix,
    trunkmix,           // groove, waist and lower body into the center; the groove's vertical share
    shoulderpmix,
    thumb0mix,
    holdtrunkbounds,    // the trunk and the feet held to what they were before the folds
    backuparmtracks,    // the ten arm channels as the retry starts again from them
    remixarms,          // the twist bones' and (-WTE) the wrists' twist back into the arm bones
    separatetwist,      // the arm twist into the twist bones, with the 360-degree retry
    holdarmbounds,      // every converted arm within twice the admittance of the arm as it came
    renamekeys,         // key names, the detected maxima, the per-arm counts
    writeoutput,        // the converted file
    finishfile,         // the 360-degree notice; the file is done
};
// clang-format on

}  // namespace

step convertfile(int i) {
    drv.arg.reset();
    if (isoptionarg(i)) {
        skipoptions(foundation::arglistA.argv[i]);
        return step::nextargument;
    }
    if (const step r = takeinput(i); r != step::next) return r;
    // Everything a file finds or decides starts afresh here, once its paths are taken; what carries from
    // file to file lives in the other parts of drv (driverstate.h tells why).
    drv.file.reset();
    try {
        for (const stepfn s : kSteps) {
            const std::int32_t failures = motion::mot.allocationfailures;
            if (const step r = s(); r != step::next) {
                // A -1 after memory ran out in the step is no file that could not be opened.
                if (drv.totals.runresult == -1 && motion::mot.allocationfailures != failures)
                    drv.totals.memoryresult = 0xFF;
                return r;
            }
        }
    } catch (const std::bad_alloc& e) {
        // Memory a step could not have ends the run as the reader's own failure does.
        motion::allocationfailed(e);
        drv.totals.runresult |= -1;
        drv.totals.memoryresult = 0xFF;
        return step::endloop;
    }
    return step::nextargument;
}

namespace {

int drive(int argc, char** argv) {
    platform::failwritespastlimits();  // a file-size limit fails a write as a full disk does
    platform::removetemporaryoninterrupt();
    getconsolelang();
    platform::sleepms(500);
    printbanner();
    motion::mot.vmdmodelname[0] = '\0';
    run.vmdmodelnamerep[0] = '\0';
    opt.FixedOutputFileName[0] = '\0';
    motion::initbonenames();
    makearglists(argc, argv);
    setdefaults();
    loadsetupfiles();
    if (foundation::arglistA.count < 2 && drv.start.argsleftout == 0) {
        if (!pickinputdlg()) {
            printusage();
            return 0;
        }
    }
    parseoptions();
    run.nconverted = 0;
    drv.totals.reset();
    mathematics::nninit();
    if (drv.start.setupunreadable != 0) {
        drv.totals.runresult = -1;  // a setup file that cannot be read was named: no file is converted
    } else {
        for (int i = 1; i < foundation::arglistA.count; ++i) {
            if (convertfile(i) == step::endloop) break;
        }
    }
    if (drv.start.argsleftout > 0) {
        // Arguments the lists could not hold were never looked at: the run did not do all it was asked.
        platform::conprintf("%d command line parameters were left out.\n", static_cast<int>(drv.start.argsleftout));
        if (drv.totals.runresult == 0) {
            drv.totals.runresult = -1;
            drv.totals.leftoutresult = 0xFF;
        }
    }
    return finaldialog();
}

}  // namespace

int drivermain(int argc, char** argv) {
    try {
        return drive(argc, argv);
    } catch (const std::bad_alloc& e) {
        // Memory the start or the summary could not have (a file's steps end their loop themselves).
        motion::allocationfailed(e);
        return -1;
    }
}

}  // namespace driver

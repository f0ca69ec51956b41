#include "driver/posesteps.h"

#include "config/modelpose.h"
#include "config/twistaxes.h"
#include "driver/driverstate.h"
#include "driver/pathbuf.h"
#include "driver/reports.h"
#include "foundation/encoding.h"
#include "foundation/keypoll.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "platform/console.h"
#include "posecorrection/pastlimit.h"
#include "posecorrection/posecorrect.h"
#include "posecorrection/posesetup.h"
#include "posecorrection/posestate.h"

#include <cstdio>

namespace driver {

using foundation::opt;
using foundation::run;
using platform::conprintf;
using platform::conputs;

posecorrection::correctionsetup posesettings() {
    posecorrection::correctionsetup su;
    su.on = opt.PoseCorrection != 0;
    // The standard edition has no full-capture mode: its option changes nothing there.
    su.fullcapture = opt.FULLCAPTURE_mode != 0 && run.professional();
    su.side[0] = {opt.PoseCorrectionLeftShoulder,
                  opt.PoseCorrectionLeftUpperArm,
                  opt.PoseCorrectionLeftLowerArm,
                  opt.PoseCorrectionLeftWrist,
                  opt.PoseCorrectionLeftThumbZero,
                  opt.PoseCorrectionFingerLeftThumb,
                  {opt.PoseCorrectionFingerLeftIndex, opt.PoseCorrectionFingerLeftMiddle,
                   opt.PoseCorrectionFingerLeftRing, opt.PoseCorrectionFingerLeftLittle},
                  opt.PoseCorrectionLeftUpperLeg,
                  opt.PoseCorrectionLeftLowerLeg,
                  opt.PoseCorrectionLeftFoot,
                  {opt.ForceLeftThumbZeroAddRotX, opt.ForceLeftThumbZeroAddRotY, opt.ForceLeftThumbZeroAddRotZ}};
    su.side[1] = {opt.PoseCorrectionRightShoulder,
                  opt.PoseCorrectionRightUpperArm,
                  opt.PoseCorrectionRightLowerArm,
                  opt.PoseCorrectionRightWrist,
                  opt.PoseCorrectionRightThumbZero,
                  opt.PoseCorrectionFingerRightThumb,
                  {opt.PoseCorrectionFingerRightIndex, opt.PoseCorrectionFingerRightMiddle,
                   opt.PoseCorrectionFingerRightRing, opt.PoseCorrectionFingerRightLittle},
                  opt.PoseCorrectionRightUpperLeg,
                  opt.PoseCorrectionRightLowerLeg,
                  opt.PoseCorrectionRightFoot,
                  {opt.ForceRightThumbZeroAddRotX, opt.ForceRightThumbZeroAddRotY, opt.ForceRightThumbZeroAddRotZ}};
    su.forcethumbzero = opt.ForceThumbZeroCnv != 0;
    su.pmxthumbzero[0] = opt.PoseCorrectionPMXAngleThumbZeroY;
    su.pmxthumbzero[1] = opt.PoseCorrectionPMXAngleThumbZeroZ;
    su.vrmthumbzero[0] = opt.PoseCorrectionVRMAngleThumbZeroY;
    su.vrmthumbzero[1] = opt.PoseCorrectionVRMAngleThumbZeroZ;
    for (int s = 0; s < 2; ++s) {
        su.vrmarmsrc[s] = opt.PoseCorrectionVRMArmAngleSrc[s];
        su.vrmarmtrg[s] = opt.PoseCorrectionVRMArmAngleTrg[s];
    }
    su.admittance = opt.ErrorAdmittance;
    su.fittinglevel = opt.Fitting_level;
    su.progress = &run.proccnt;
    su.source = &config::poses.srcmodelpose;
    su.target = &config::poses.trgmodelpose;
    su.poll = foundation::takekey;
    return su;
}

// The source and target model poses (professional edition, -PC). A file that cannot be opened or holds
// no pose data is named, and the file's pose is not corrected; a file with lines that could not be read
// is not announced as read correctly (the reader named the lines).
step readposefiles() {
    if (!run.professional() || opt.PoseCorrection == 0) return step::next;
    drv.file.posefilesready = 0xFF;
    static const char* const names[2] = {"srcpose.ini", "trgpose.ini"};
    for (int k = 0; k < 2; ++k) {
        const int which = k == 0 ? 0 : -1;
        const programfile file(names[k]);
        const int r = checksetupfile(file).state == setupfile::refused
                          ? -1
                          : narrowthenwide(
                                file, [which](const char* p) { return config::modelposereadA(p, which); },
                                [which, k](const char16_t* p) {
                                    conprintf("Re-opening in UTF-16: %s \n", names[k]);
                                    return config::modelposereadW(p, which);
                                });
        if (r != 0) {
            conprintf(jp() ? SJ("%s を読めません: 姿勢変換は行いません. \n") : "%s cannot be read: the pose is not corrected. \n",
                      names[k]);
            drv.file.posefilesready = 0;
            continue;
        }
        if (k == 1) drv.file.targetposeread = 0xFF;
        const config::modelpose& p = k == 0 ? config::poses.srcmodelpose : config::poses.trgmodelpose;
        if (!p.holdsdata()) {
            conprintf(jp() ? SJ("%s に姿勢データがありません: 姿勢変換は行いません. \n")
                         : "%s holds no pose data: the pose is not corrected. \n",
                      names[k]);
            drv.file.posefilesready = 0;
        } else if (p.badlines > 0) {
            conprintf("%s -- %ld line(s) could not be read. \n", names[k], static_cast<long>(p.badlines));
            drv.file.posefilesbadlines = 0xFF;
        } else {
            conprintf("%s -- correctly read-in. OK. \n", names[k]);
        }
    }
    return step::next;
}

// Every file: the correction rotations from the two poses (both editions; only the professional edition
// reads pose files and prints the dump). A VRM pose's waist point that serves as its center moves there in
// the poses kept for the run, where the folds read it.
step posesetup() {
    const posecorrection::setupresult r = posecorrection::posecnvsetup(run.professional() ? 1 : 0, posesettings());
    if (r.waistascenter[0]) posecorrection::waistascenter(config::poses.srcmodelpose);
    if (r.waistascenter[1]) posecorrection::waistascenter(config::poses.trgmodelpose);
    return step::next;
}

// Every twist-axis slot that vmdsetup.ini did not give takes the target model's axis and keeps it for the
// rest of the run: the left arm from LAT= or a VRM model's arm angle, the others from LWT=, RAT=, RWT=.
step targettwistaxes() {
    namespace pk = config::pose;
    const config::modelpose& trg = config::poses.trgmodelpose;
    const posecorrection::PoseState& pc = posecorrection::pose;
    config::TwistAxes& t = config::twist;
    struct slot {
        mathematics::quat& axis;
        std::uint8_t& learned;
        bool given;
        int index;
    };
    const slot slots[4] = {
        {t.LAT, t.LATflag, trg.given(pk::LAT) || pc.trgvrm != 0, posecorrection::kLeftArmAxis},
        {t.LHT, t.LHTflag, trg.given(pk::LWT), posecorrection::kLeftHandAxis},
        {t.RAT, t.RATflag, trg.given(pk::RAT), posecorrection::kRightArmAxis},
        {t.RHT, t.RHTflag, trg.given(pk::RWT), posecorrection::kRightHandAxis},
    };
    for (const slot& s : slots) {
        if (s.learned != 0 || !s.given) continue;
        const mathematics::vec3& a = pc.trgtwistaxes[s.index];
        s.axis = mathematics::quat{a.x, a.y, a.z, 0.0f};
        s.learned = 0xFF;
    }
    return step::next;
}

// Without vmdsetup.ini the target model's pose file names the model the run is optimised for: a VRM model
// without a name yet gets the preset model's name.
step targetmodelname() {
    if (drv.start.setupread != 0 || drv.file.targetposeread == 0) return step::next;
    config::TwistAxes& t = config::twist;
    const char* name = nullptr;
    if (posecorrection::pose.trgvrm != 0 && t.setupmodelname[0] == '\0')
        name = "VRMQuillsight3.3";
    else if (config::poses.trgmodelpose.ModelSJ[0] != '\0')
        name = config::poses.trgmodelpose.ModelSJ;
    if (name == nullptr) return step::next;
    std::snprintf(t.setupmodelname, sizeof t.setupmodelname, "%s", name);
    foundation::sjis2unistr(t.setupmodelnameW, t.setupmodelname);
    return step::next;
}

step showtwistaxes() {
    if (opt.PoseCorrection != 0) {
        conputs("-- \n");
        config::printtwistaxes();
    }
    conputs("-- \n");
    return step::next;
}

namespace {

const bitext kUnavailable = {{u8"本バージョンでは未サポートです.  \n"}, {"is unavailable in this version. \n"}};
const bitext kUnavailableBox = {
    {u8"本バージョンでは未サポートです. \r\n", u8"  対象機能: \r\n", u8"    -FCAP オプション \r\n"},
    {"is unavailable in this version: \r\n", "    -FCAP option \r\n"}};
const bitext kUnavailablePartialLowerBody = {{u8"    -MXPLBTC オプション \r\n"}, {"    -MXPLBTC option \r\n"}};

}  // namespace

// The standard edition has no full-capture mode: a notice on the console and in a box shown at every
// dialog level.
step fullcapturenotice() {
    if (run.professional() || opt.FULLCAPTURE_mode == 0 || opt.PoseCorrection == 0) return step::next;
    msgbox box;
    reportline(box, "Conversion mode for full-capture motion ", SJ("フルキャプチャーモーション用変換モードは、 "));
    say(kUnavailable);
    box.add(kUnavailableBox);
    if (opt.MixPartialLowerBodyToCenter > 0.0f) box.add(kUnavailablePartialLowerBody);
    showbox(box, kBoxInformation);
    return step::next;
}

// The pose correction, when the model pose files can serve it; otherwise the file goes on uncorrected
// with the result 3, as does a file whose pose files could not serve a bone the switches ask for, or held
// lines that could not be read (the reader named them). The keys a full channel could not hold, which go
// out as they stand in memory, take the correction of their bones too.
step correctposes() {
    if (opt.PoseCorrection == 0) return step::next;
    drv.file.poseresult = 3;
    if (drv.file.posefilesready != 0) {
        posecorrection::correctionsetup su = posesettings();
        su.keptarms = &drv.file.unfollowed;
        const posecorrection::pastlimitkeys past = posecorrection::keeppastlimit(su);
        drv.file.poseresult = posecorrection::correctposes(su);
        posecorrection::correctpastlimit(past, su);
        ++drv.totals.nposecorrected;
        if (drv.file.posefilesbadlines != 0) drv.file.poseresult = 3;
    }
    return step::next;
}

}  // namespace driver

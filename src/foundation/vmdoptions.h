// The conversion settings. One field per setting, named by the label the program echoes when it is
// set ("Info.displayLevel" is Info_displayLevel, "conv from Frame" is conv_from_Frame). The option
// descriptors (keywords, kinds, ranges, echoes) and the defaults step live with the configuration
// (config/optionset.h). The bone-name options write the channels' alias fields instead.
//
// Who writes them. Before the first file: the defaults step, the option files and the command-line pass
// (all through config/optionset), the start-up's emptying of FixedOutputFileName, and the open-file
// dialog's pick (Info_displayLevel 0). Then, during the loop over the arguments, these steps of the
// driver, each change holding for the later files of the run as well:
//   the option re-scan of an option argument (cmdline): FixedOutputFileName, from -FNFIX;
//   the output names (inputsteps): VMDpose_learningmode on, in the standard edition;
//   the key reports (reportsteps): an arm part's mode raised to 2 when its twist bone moves and is not
//     remixed (LeftArm_mode, LeftHand_mode, RightArm_mode, RightHand_mode);
//   the mix plan (plansteps): Conv_mode, recomputed from the arm modes for every file;
//   -AS, the automatic mix setup (plansteps): the Mix* and Remix* switches it turns on, RenameUpperBody2;
//   -KA, the leg rescaling (plansteps): AllKX, AllKY, AllKZ;
//   the twist separation (twiststeps): a part's ratio (kLA, kLH, kRA, kRH) set to 1 in mode 3;
//   the output writing with a fixed name (outnames): FixedOutputFileName, cleaned in place.
// Everything else only reads them.
//
// The fields marked "no effect" are set and echoed by their options, and nothing else reads them: an option
// that sets only such fields is taken and echoed and changes nothing in a conversion. (The wrists' twist
// follows the forearms' modes, LeftHand_mode and RightHand_mode, with kLW and kRW.)
#pragma once

#include <cstdint>

namespace foundation {

// Frames a reset list holds at most (its 64th slot stays -1).
inline constexpr int kMaxResetFrames = 63;

// Bounds that keep the written positions finite. The position scales (-ALLK and its axes; the leg
// rescaling's factor is at most 20) and the centre offsets (-ADDCX, -ADDCY, -ADDCZ) are refused beyond
// them, and so is a position a macro script gives beyond kMaxGivenPosition: scaled and moved by any
// value the options take, such a position stays far inside the float range.
inline constexpr double kMaxPositionScale = 10000.0;
inline constexpr double kMaxCentreOffset = 1000000.0;
inline constexpr double kMaxGivenPosition = 1e30;

struct vmdoptions {
    // Run control and display.
    std::int8_t Info_displayLevel = 0;
    std::uint8_t VMDpose_learningmode = 0;

    // Frame range and output scaling.
    std::int32_t conv_from_Frame = 0;
    std::int32_t conv_to_Frame = 9999999;
    float AllKX = 1.0f;
    float AllKY = 1.0f;
    float AllKZ = 1.0f;
    float AddCenterX = 0.0f;
    float AddCenterY = 0.0f;
    float AddCenterZ = 0.0f;

    // Accuracy and fitting.
    float ErrorAdmittance = 1.5f;
    std::int8_t Fitting_level = 3;

    // Settings the driver's command line, defaults, usage text and summary read and write (added by the
    // driver; the configuration owns their option-file side).
    std::uint8_t Displaying_dialogue = 0;
    std::uint8_t forceyes = 0;
    std::uint8_t Sort = 0;
    std::uint8_t Checkmode = 0;
    std::uint8_t Check_angle = 0;  // no effect (-CA)
    std::uint8_t ModelNameReplace = 0;
    std::uint8_t EnableRetry360 = 0;
    std::uint8_t NeuralNet = 0;
    std::uint8_t AllKGiven = 0;
    std::uint8_t KeepAngle = 0;
    std::uint8_t AutoSetup = 0;
    float ErrorAdmittancePosition = 0.06f;
    float TwistAngleStepAdmittance = 140.0f;
    float TwistAngleRatioAdmittance = 3.0f;  // no effect (-TR)
    float SumAngleStepAdmittance = 90.0f;
    float SumAngleRatioAdmittance = 5.5f;
    std::uint8_t Keyframe_autoinsert = 0;
    std::uint8_t ArmToElbow_autocorrect = 0;
    std::uint8_t WristToElbow_autocorrect = 0;
    float ElbowHingeAngle = 15.0f;
    std::uint8_t Sleeve_mode = 0;
    float kSLV = 1.0f;
    std::uint8_t Conv_mode = 15;
    // The six conversion modes load as 2; the professional edition's defaults step sets them to 0.
    std::uint8_t LeftArm_mode = 2;
    std::uint8_t LeftHand_mode = 2;
    std::uint8_t LeftWrist_mode = 2;  // no effect (-LW)
    std::uint8_t RightArm_mode = 2;
    std::uint8_t RightHand_mode = 2;
    std::uint8_t RightWrist_mode = 2;  // no effect (-RW)
    float kLA = 1.0f, kLH = 1.0f, kLW = 1.0f, kRA = 1.0f, kRH = 1.0f, kRW = 1.0f;
    std::uint8_t Twist_motionSeparation = 0xFF;  // no effect (-NS)
    std::uint8_t UnlimitLeftArm = 0;
    std::uint8_t UnlimitLeftHand = 0;  // no effect (the hand part of -UL, -ULL, -ULH; -ULLH)
    std::uint8_t UnlimitRightArm = 0;
    std::uint8_t UnlimitRightHand = 0;  // no effect (the hand part of -UL, -ULR, -ULH; -ULRH)
    std::uint8_t MixUpperBody2ToUpperBody = 0, MixUpperBody3ToUpperBody = 0, MixNeckToHead = 0;
    float MixGrooveToCenterX = 0.0f, MixGrooveToCenterY = 0.0f, MixGrooveToCenterZ = 0.0f;
    std::uint8_t MixGrooveToCenterGiven = 0;
    float MixGrooveToMotherX = 0.0f, MixGrooveToMotherY = 0.0f, MixGrooveToMotherZ = 0.0f;
    std::uint8_t MixGrooveToMotherGiven = 0;
    float MixLowerBodyToCenter = 0.0f, MixPartialLowerBodyToCenter = 0.0f, MixMotherToCenter = 0.0f;
    float MixWaistToCenter = 0.0f, MixLegIKParentToLegIK = 0.0f, MixShoulderP = 0.0f, MixThumbZero = 0.0f;
    float mixkmodelportiontmp = 1.0f;
    std::uint8_t RemixLeftArm = 0, RemixLeftHand = 0, RemixRightArm = 0, RemixRightHand = 0;
    std::uint8_t RenameUpperBody2 = 0;
    float CenterHeight = 8.403f, HeelHeight = 1.624f, HeadNeckDH = 0.0f, GrooveCenterDH = 0.0f, UpperBodyDH = 0.0f;
    float lowerbodycenterdh = 0.0f, lowerbodycenterdz = -0.512f, WaistCenterDH = 0.0f, WaistCenterDZ = 0.263f;
    std::uint8_t CenterHeightGiven = 0, HeelHeightGiven = 0, HeadNeckDHGiven = 0, GrooveCenterDHGiven = 0;
    std::uint8_t UpperBodyDHGiven = 0, lowerbodycenterdhGiven = 0, lowerbodycenterdzGiven = 0;
    std::uint8_t WaistCenterDHGiven = 0, WaistCenterDZGiven = 0;
    std::uint8_t IKForceZeroLeg = 0, IKForceZeroLegParent = 0, IKForceZeroToe = 0;
    std::int32_t PoseEstimationResetL[64] = {};
    std::int32_t PoseEstimationResetR[64] = {};
    std::int32_t PoseEstimationResetCountL = 0;
    std::int32_t PoseEstimationResetCountR = 0;
    std::uint8_t PoseCorrection = 0;
    std::uint8_t FULLCAPTURE_mode = 0;
    std::uint8_t PoseCorrectionLeftShoulder = 1, PoseCorrectionLeftUpperArm = 1, PoseCorrectionLeftLowerArm = 1;
    std::uint8_t PoseCorrectionLeftWrist = 1, PoseCorrectionRightShoulder = 1, PoseCorrectionRightUpperArm = 1;
    std::uint8_t PoseCorrectionRightLowerArm = 1, PoseCorrectionRightWrist = 1;
    std::uint8_t PoseCorrectionLeftUpperLeg = 1, PoseCorrectionLeftLowerLeg = 1, PoseCorrectionLeftFoot = 1;
    std::uint8_t PoseCorrectionRightUpperLeg = 1, PoseCorrectionRightLowerLeg = 1, PoseCorrectionRightFoot = 1;
    std::uint8_t PoseCorrectionFingerLeftThumb = 1, PoseCorrectionFingerLeftIndex = 1;
    std::uint8_t PoseCorrectionFingerLeftMiddle = 1, PoseCorrectionFingerLeftRing = 1;
    std::uint8_t PoseCorrectionFingerLeftLittle = 1, PoseCorrectionFingerRightThumb = 1;
    std::uint8_t PoseCorrectionFingerRightIndex = 1, PoseCorrectionFingerRightMiddle = 1;
    std::uint8_t PoseCorrectionFingerRightRing = 1, PoseCorrectionFingerRightLittle = 1;
    std::uint8_t PoseCorrectionLeftThumbZero = 0, PoseCorrectionRightThumbZero = 0, ForceThumbZeroCnv = 0;
    float ForceLeftThumbZeroAddRotX = 0.0f, ForceLeftThumbZeroAddRotY = 0.0f, ForceLeftThumbZeroAddRotZ = 0.0f;
    float ForceRightThumbZeroAddRotX = 0.0f, ForceRightThumbZeroAddRotY = 0.0f, ForceRightThumbZeroAddRotZ = 0.0f;
    float PoseCorrectionPMXAngleThumbZeroY = 55.6f, PoseCorrectionPMXAngleThumbZeroZ = 36.5f;
    float PoseCorrectionVRMAngleThumbZeroY = 18.7f, PoseCorrectionVRMAngleThumbZeroZ = 38.2f;
    float PoseCorrectionVRMArmAngleSrc[2] = {30.0f, 30.0f};
    float PoseCorrectionVRMArmAngleTrg[2] = {30.0f, 30.0f};
    // -FNFIX: at most 32 significant bytes (an option file's or the command line's), NUL-terminated.
    char FixedOutputFileName[260] = {};

    void reset() { *this = vmdoptions{}; }
};

extern vmdoptions opt;

}  // namespace foundation

// Run-wide state of the conversion driver, one instance, `driver::drv`, nested by how long each part lives:
//
//   drv.start    start-up facts, set once before the first argument
//   drv.arg      the argument the loop is at, cleared for every argument (option arguments too)
//   drv.file     the file argument being converted, reset once in convertfile before its first step
//   drv.plan     the plan of the last file that reached the plan step
//   drv.last     what the boxes and the summary name: the last file's name, output and macro script
//   drv.scratch  tracks the steps fill before they read them (kept allocated from file to file)
//   drv.totals   the run's counts and result, cleared once before the loop
//
// A run converts several files. What is not in drv.file carries from file to file on purpose: the summary
// after the loop tells the last file's plan, name and macro script, and a file that ends the run early (or
// goes on to the next argument before its plan) leaves the values of the file before it in place. reset()
// gives a fresh program.
//
// The driver's files, each using only those before it in this list: driverstate, step, pathbuf, reports,
// cmdline, startup, outnames, summary, mixtracks, the step groups (inputsteps, posesteps, learnstep,
// reportsteps, plansteps, planreports, mixsteps, trunksteps, trunkbounds, armsteps, twiststeps), pipeline;
// resetprogram stands apart (it resets every subsystem).
#pragma once

#include "editing/armbound.h"
#include "foundation/paths.h"
#include "motion/motionstate.h"
#include "motion/vmdtypes.h"
#include "posecorrection/switches.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace driver {

using foundation::kMaxPath;  // bytes or UTF-16 units of every path buffer below

// Set by the start-up steps, once per run.
struct startupstate {
    char programdir[kMaxPath] = {};       // ends in a separator, or empty
    char16_t programdirW[kMaxPath] = {};  // the same, wide
    std::uint8_t setupread = 0;           // 0xFF when vmdsetup.ini was read at start
    std::uint8_t setupunreadable = 0;     // 0xFF when a setup file is there but cannot be read (the run ends -1)
    std::int32_t argsleftout = 0;         // arguments the argument lists could not hold (the run ends -1)
    // Tests and fuzzing: the bytes every file of the run is read from, in place of the file inpath
    // names (the output names are still made from inpath). Null in a real run.
    const std::uint8_t* inputbytes = nullptr;
    std::size_t inputsize = 0;
};

// The argument the loop is at. Cleared at every argument; the boxes after the loop read the last
// argument's failure flags.
struct argumentstate {
    std::uint8_t narrowfail = 0;  // 0xFF: the narrow path of the current file failed somewhere
    std::uint8_t widefail = 0;    // 0xFF: the wide path failed too
    std::int32_t index = 0;       // its index in the argument lists
    char inpath[kMaxPath] = {};   // a file argument's paths (set when the argument is a file)
    char16_t inpathW[kMaxPath] = {};

    void reset() { *this = argumentstate{}; }
};

// The file argument being converted: reset once in convertfile, after its paths are taken and before
// its first step. The result code 3 after the loop reads nonfinitewrite and poseresult, and the summary
// translationscale and, where poseresult is 3, posefilesready and posefilesbadlines (with the pose
// correction's rows, posecorrection::pose.rowwhy): the values of the file that ended the run or came last.
struct filestate {
    char sortname[kMaxPath] = {};  // candidate output names, made for every file
    char16_t sortnameW[kMaxPath] = {};
    char retname[kMaxPath] = {};
    char16_t retnameW[kMaxPath] = {};
    std::uint8_t targetposeread = 0;  // 0xFF: trgpose.ini was read for this file
    std::uint8_t posefilesready = 0;  // 0xFF: both model pose files were read and hold pose data
    std::uint8_t posefilesbadlines = 0;  // 0xFF: a pose file read held lines that could not be read
    // 3 when the file's pose correction could not be made in full (its pose files could not serve it,
    // or a bone the switches ask for); the file is written and the run ends there with it. Set by the
    // pose correction step.
    std::int32_t poseresult = 0;
    // Each upper arm as the pose correction made it before it followed its shoulder P, and whether it
    // did: the arm bound's reference takes the shoulder P's turn exactly (drv.scratch.armreference).
    posecorrection::unfollowedarms unfollowed;
    std::uint8_t nonfinitewrite = 0;  // 0xFF: the output was refused for a number that is not finite
    // What the file holds, found by the reports before the plan.
    // twistkeybits: the twist bones that carry motion (their channel's moving flag), in the arm parts'
    //   layout of drv.plan: 1 LeftArmTwist, 2 RightArmTwist, 4 LeftHandTwist, 8 RightHandTwist.
    //   The twist premix clears a bit it folded; the remix sets the bit of a wrist twist it copied.
    std::uint8_t twistkeybits = 0;
    // premixedbits: the parts, in the same layout, whose twist bone the twist premix folded into the arm
    //   or the elbow (the two as they came are kept in drv.scratch.premixed).
    std::uint8_t premixedbits = 0;
    // Upper body 2 keys by the digit of their name, as the upper body 2 question left them: "上半身2"
    // (ASCII digit) and "上半身２" (full-width digit). Keys under the English alias count in neither.
    std::int32_t ub2normalkeys = 0;
    std::int32_t ub2extkeys = 0;
    float translationscale = 1.0f;  // the leg rescaling's factor (-KA), 1.0 until it sets one
    std::uint8_t retried360 = 0;    // 0xFF: the twist separation ran a second time (360-degree retry)
    // The arm steps, per side (0 left, 1 right): the upper arm's twist went to the elbow branch, the
    // wrist's twist into the hand twist (the bound then holds those joints by the direction of their axis
    // only); and what a step could not do there (an armfailure, none when 0). A side with a failure is
    // written in the best form that holds the bound, and the file ends the run with result 3 (armresult).
    std::uint8_t elbowhanded[2] = {};
    std::uint8_t wristhanded[2] = {};
    std::int32_t armfailure[2] = {};
    std::int32_t armresult = 0;

    void reset() { *this = filestate{}; }
};

// The per-file plan, made by the mix plan step (reset there, not with drv.file: a later file that ends
// the run before its plan, or goes on without one, leaves the summary the plan of the file before it)
// and read by the reports after it, the mix steps, the arm remix, the twist separation and the summary.
// The arm parts' bit layout is one for twistkeybits, twistmixbits and the separation set opt.Conv_mode
// (which the plan recomputes for every file):
//   1 left upper arm, 2 right upper arm, 4 left forearm (elbow), 8 right forearm (elbow).
struct planstate {
    // mixbits: auxiliary bones folded into their neighbours, each only when its option is on and the
    // bone holds keys (also the mixes the automatic mix setup switched on):
    //   0x1 mother into center          0x2 groove into center      0x4 groove into mother
    //   0x8 thumb 0 into thumb 1        0x10 leg IK parent into leg IK
    //   0x20 shoulder P into shoulder and arm                       0x40 waist into center
    //   0x80 lower body into center (whole or partial)              0x100 neck into head
    //   0x200 upper body 2 into upper body                          0x400 upper body 3 into upper body 2
    std::uint32_t mixbits = 0;
    // ikchangebits: IK switches turned off in the show/IK keys: 1 leg IK parent, 2 leg IK, 4 toe IK.
    std::uint32_t ikchangebits = 0;
    // What the mix steps did with the file, in the layout of mixbits, and for the arm remix 0x800 left
    // arm twist, 0x1000 right arm twist, 0x2000 left hand twist, 0x4000 right hand twist (each into its
    // arm or elbow), 0x8000 the left wrist's twist, 0x10000 the right's (into the hand twist).
    // foldedbits: folds that went through (the mixbits part only). refusedbits: folds a refused mix
    // stopped; their bones kept their own keys, and the file ends the run with result 3.
    std::uint32_t foldedbits = 0;
    std::uint32_t refusedbits = 0;
    // The groove's vertical share moved the center's vertical travel by shares that do not sum to 1 (the
    // center's, the mother's and what the groove kept): the trunk travels otherwise than it came, as asked.
    bool travelscaled = false;
    // twistmixbits: arm parts whose twist bone carries motion and whose mode is at least 1 (mix): that
    // twist is folded back into the arm or elbow. The remix adds a wrist twist it copied.
    std::uint8_t twistmixbits = 0;
    // Per-part switches, 0xFF or 0, from opt.Conv_mode (the parts whose mode is at least 2: separation):
    // sep*: the part's twist is separated (Conv_mode bit 1 LeftArm, 2 RightArm, 4 LeftHand, 8
    // RightHand); a refused remix of the part's twist clears it. The wrist remix, the elbow branch and
    // the plan report test the wrist-to-elbow and arm-to-elbow corrections themselves, with sep*. The
    // start values follow from the default Conv_mode 15.
    std::uint8_t sepLeftArm = 0xFF, sepRightArm = 0xFF, sepLeftHand = 0xFF, sepRightHand = 0xFF;

    void reset() { *this = planstate{}; }
};

// What the boxes and the summary name. Each is set by its own step, so it holds the value of the last
// file that got that far.
struct laststate {
    // The last input file's name as found on disk: filled by the command-line pass for every file
    // argument, and again by the upper body 2 question and at the end of each converted file.
    char dispname[kMaxPath] = {};
    char16_t dispnameW[kMaxPath] = {};
    char outname[kMaxPath] = {};  // the name the writer was last given (the summary of one file)
    char16_t outnameW[kMaxPath] = {};
    std::uint8_t macrofound = 0;  // 0xFF: macro.ini was found for the last file the macro step saw
};

// One side's arm kept aside as keys: its parents, the shoulder P and the shoulder, and its five bones in
// the order of editing::armbone.
struct keptarm {
    std::vector<motion::vmdbonekey> shoulderp, shoulder;
    std::vector<motion::vmdbonekey> bone[editing::kArmBones];
    // The arm's turn under its shoulder P (editing::armkeys::turn): the identity unless the upper arm is
    // kept as corrected before it followed the shoulder P.
    mathematics::quat turn{0.0f, 0.0f, 0.0f, 1.0f};
};

// A channel kept aside as it stood: its keys, their flag bytes and its moving flag.
struct keptchannel {
    std::vector<motion::vmdbonekey> keys;
    std::vector<std::uint8_t> flags;
    std::uint8_t moving = 0;
};

// Scratch tracks of a channel's shape, never written out, their key arrays allocated when first used.
// Each step fills what it reads, so they are not reset from file to file (that keeps them allocated).
struct scratchstate {
    // The mix steps' four work tracks (work track n is worktracks[n - 1]). Work track 4 carries the
    // lower body's own turn through the trunk mixing (emptied there); the others hold whatever the last
    // step left in them.
    motion::vmdbonetrack worktracks[4];
    // armbackups: each side's five arm channels (left, then right; in the order of editing::armbone:
    // arm, arm twist, elbow, hand twist, wrist) as they were before the arm remix, with twistkeybits and
    // twistmixbits of that moment: the 360-degree retry starts again from them.
    motion::vmdbonetrack armbackups[2][editing::kArmBones];
    // armreference: each side's arm as it must play once converted (as read, or as the pose correction
    // turns it: a twist bone the premix folded is kept beside its bone, both turned by the correction),
    // taken right after the pose correction; the bound of every converted arm is measured against it.
    keptarm armreference[2];
    // premixed: each side's upper arm, arm twist, elbow and hand twist as they came to the twist premix,
    // for the parts it folded (drv.file.premixedbits): the arm the user gave, which the reference is made
    // from, corrected, in place of the folded arm.
    keptarm premixed[2];
    // trunkreference: by channel, the trunk's and the feet's channels as they came to the folds (the upper
    // legs as the pose correction made them); the trunk bound is measured against them, and a trunk that
    // cannot be held gets them back.
    keptchannel trunkreference[motion::kChannelCount];
    std::uint8_t backuptwistkeybits = 0;
    std::uint8_t backuptwistmixbits = 0;
    // remixtracks: the left and the right wrist's twist on its way into the hand twist.
    motion::vmdbonetrack remixtracks[2];
    // The upper arms' rotation at every frame from 0 to their last key (at most 131071), made and filled
    // for the elbow separation, with the last key frame of the arm they were filled from.
    motion::rawarray<mathematics::quat> leftarmqattab, rightarmqattab;
    std::int32_t leftarmlastframe = 0, rightarmlastframe = 0;
};

// The run's counts and result, cleared once before the loop.
struct runtotals {
    std::int32_t runresult = 0;        // 0, or the code that ended the loop
    std::uint8_t leftoutresult = 0;    // 0xFF: the run's -1 stands for arguments left out, not for a file
    std::uint8_t memoryresult = 0;     // 0xFF: the run's -1 stands for memory a file's steps could not have
    std::int32_t filesdone = 0;        // files written
    std::int32_t nsorted = 0;          // files sort-copied (-SORT)
    std::int32_t nposecorrected = 0;   // files whose pose was corrected
    std::int32_t nretried360 = 0;      // files converted a second time by the 360-degree retry

    void reset() { *this = runtotals{}; }
};

// The driver's state, one part per lifetime (above).
struct DriverState {
    startupstate start;
    argumentstate arg;
    filestate file;
    planstate plan;
    laststate last;
    scratchstate scratch;
    runtotals totals;

    void reset() { *this = DriverState{}; }
};

extern DriverState drv;

}  // namespace driver

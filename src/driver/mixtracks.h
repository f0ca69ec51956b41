// What the mix steps share: tracks as the mixing takes them (channels and the four work tracks), the
// mixes with their failure lines, the setups the twist steps hand the key insertion and the separation
// (and the run maxima kept from the insertions), the record of the folds done and refused, rest offsets
// from the model poses, the names keys get, and the snapshot that gives a step's channels back when one
// of its mixes is refused.
#pragma once

#include "config/modelpose.h"
#include "editing/autoinsert.h"
#include "editing/mix.h"
#include "editing/twistsep.h"
#include "mathematics/armtwist.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace driver {

// A channel, or work track n (1 to 4); both allocated on first use.
motion::trackref chtrack(int ch);
motion::trackref worktrack(int n);
bool holdskeys(const motion::trackref& t);
bool holdskeys(int ch);
// A track's keys kept aside, and such keys read as a track.
std::vector<motion::vmdbonekey> keysof(const motion::vmdbonetrack& t);
motion::keyrange rangeof(const std::vector<motion::vmdbonekey>& keys);

// What a refused mix prints.
enum class failline { mixbones, mixbonesFWD, noreset, none };

// Mix d from p and c (p the parent; the sources that are not d are emptied), with the mixing's own rules
// for an empty source and for frames that cannot be paired. The destination's keys keep their switch bytes
// (bytes 2 and 3 of the interpolation block): a key on a frame the destination had keeps that key's, a new
// key takes those of the destination's key before it. Negative when the mix was refused (the line printed;
// editing::kMixKeyLimit or kMixUnpaired): nothing mixed, the sources as they came.
[[nodiscard]] int mixinto(const motion::trackref& d, const motion::trackref& p, const motion::trackref& c,
                          float admittance, failline fl = failline::mixbones);
// A source of a mix kept as it is: its track and the factors it is scaled by first.
struct scaledsource {
    motion::trackref t;
    editing::mixfactors f;
};
// The same keeping both sources, each scaled by its factors first.
[[nodiscard]] int keepmixinto(const motion::trackref& d, const scaledsource& p, const scaledsource& c, float admittance,
                              failline fl = failline::mixbones);
// The arm steps' mix at the error admittance: d from p and c, p the parent (fwd: c the parent), the
// sources that are not d emptied; the keys keep the switch bytes the mixing gives them. A refused mix
// prints its failure line (vmdmixbonesFWD's with fwd) and returns its result.
[[nodiscard]] int mixarm(const motion::trackref& d, const motion::trackref& p, const motion::trackref& c,
                         bool fwd = false);

// The arm twist split's settings as the run has them now: NeuralNet, Info.displayLevel, Sleeve mode, kSLV
// and the reset lists; the run's unsure list unless unsureoff is set, in the run's language.
mathematics::armtwistsettings twistsettings();
// A mix's setup at the run's settings, with the admittance given: ErrorAdmittancePosition, Fitting_level
// and the run's progress counter; order 0, unit factors, the sources emptied.
editing::mixsetup mixsettings(float admittance);
// A key insertion's setup at the run's settings: ErrorAdmittance, the step and ratio admittances, the
// split's settings and Fitting_level; the caller adds the axes, offset and table.
editing::insertsetup insertsettings();
// A twist separation's setup at the run's settings: ErrorAdmittance, conv from Frame, the split's
// settings and Fitting_level; the caller adds the axes, name, ratio, offset and table.
editing::tunesetup tunesettings();
// Raises the run's maxima (maxTA, maxSR, maxSA) to what an insertion found.
void keepmaxima(const editing::insertresult& r);

// A fold that went through (bits in the layout of planstate::foldedbits).
void folded(std::uint32_t bits);
// A fold that a refused mix (its result r) stopped, its bones given back as they came: recorded for the
// summary and the run's result, and one line in the run's language names the bones and why (the bones a
// line of the file already named are not named again; a call that names none prints nothing).
void foldrefused(std::uint32_t bits, int r);

// A child bone's rest point relative to its parent's, from the target pose, else the source pose (each
// point scaled by 13.5 for a VRM model), else (0, defaulty, 0); with the single-point fallback a pose that
// holds only the child gives (0, child y, 0). An option that was given (given non-null and set) makes it
// (0, defaulty, 0) whatever the poses say.
struct offset3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool zero() const { return x == 0.0f && y == 0.0f && z == 0.0f; }
};
offset3 restoffset(config::pose::key child, config::pose::key parent, float defaulty, bool singlepoint,
                   const std::uint8_t* given);
// Where an IK bone stands from the mother, which stands at the model's origin: as restoffset takes it from
// both points of a pose file, else from the IK bone's point alone (all of it, not its height only); (0, 0,
// 0) when no pose gives the point, and then known (when given) is set false.
offset3 ikrestoffset(config::pose::key ik, bool* known = nullptr);
// Adds the offset to every position (sign -1 takes it away).
void addoffset(const motion::trackref& t, const offset3& o, float sign = 1.0f);
// Takes the offset turned by each key's rotation from its position: a child's turn folded into its
// parent then turns about the child's rest point. The motion between keys is refitted within the
// admittance (keys inserted where needed). Uses work tracks 2 and 3. Negative (editing::kMixKeyLimit)
// when the track is full and would need a key: the track is left as it came, and the caller refuses its
// fold.
[[nodiscard]] int subtractturnedoffset(const motion::trackref& t, const offset3& o, float admittance);

// The name keys the conversion makes in a channel get: the channel's name (in the file's own naming),
// else its standard Japanese name.
const char* keyname(int ch);
// The track's bone name (its first key with a name), else keyname(ch).
std::array<char, 17> savedname(int ch);
void setname(const motion::trackref& t, const char* name);
// The one line that counts the keys the renaming gave their bone's name, keyed under another of its
// names, and of them those it left out (motion::vmdgivebonename), when there are any.
void sayrenamed(std::int64_t renamed, std::int64_t leftout);
// A channel without keys gets one neutral key at frame 0 named keyname(ch).
void makeifempty(int ch);
// One neutral key named keyname(ch), key count 0.
void emptychannel(int ch);
// Gives a channel back the keys, flags and moving flag kept aside from it.
void putbackchannel(int ch, const std::vector<motion::vmdbonekey>& keys, const std::vector<std::uint8_t>& flags,
                    std::uint8_t moving);

// The keys of some channels as they were before a step, to give back when one of its mixes is refused.
class channelsnapshot {
public:
    void take(std::initializer_list<int> channels);
    void giveback();

private:
    struct saved {
        int ch;
        std::vector<motion::vmdbonekey> keys;
        std::vector<std::uint8_t> flags;
        std::uint8_t moving;
    };
    std::vector<saved> saved_;
};

}  // namespace driver

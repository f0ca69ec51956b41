#include "driver/mixtracks.h"

#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/reports.h"
#include "foundation/keypoll.h"
#include "foundation/runstate.h"
#include "foundation/sjlit.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/trackops.h"
#include "platform/console.h"
#include "posecorrection/posestate.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace driver {

using motion::copytrack;
using motion::emptytrack;
using motion::trackref;
using motion::vmdbonekey;
using platform::conprintf;

namespace {

// The switch bytes of a track's keys by frame, given back to the keys a mix leaves in the track.
class switchbytes {
public:
    explicit switchbytes(const trackref& t) {
        for (std::int32_t i = 0; i < *t.count; ++i)
            saved_.push_back({t.keys[i].frame, {t.keys[i].bz[2], t.keys[i].bz[3]}});
    }
    void giveback(const trackref& t) const {
        if (saved_.empty()) return;
        std::size_t j = 0;
        for (std::int32_t i = 0; i < *t.count; ++i) {
            const std::int32_t f = t.keys[i].frame;
            while (j + 1 < saved_.size() && saved_[j + 1].first <= f) ++j;
            t.keys[i].bz[2] = saved_[j].second[0];
            t.keys[i].bz[3] = saved_[j].second[1];
        }
    }

private:
    std::vector<std::pair<std::int32_t, std::array<std::uint8_t, 2>>> saved_;
};

void printfailure(failline fl, int r) {
    if (r >= 0) return;
    if (fl == failline::mixbones) conprintf("err: vmdmixbones( ) (%d) \n", r);
    if (fl == failline::mixbonesFWD) conprintf("err: vmdmixbonesFWD( ) (%d) \n", r);
    if (fl == failline::noreset) conprintf("err: vmdmixbonesNoRESET( ) (%d) \n", r);
}

}  // namespace

trackref chtrack(int ch) { return refof(motion::channel(ch)); }
trackref worktrack(int n) { return refof(drv.scratch.worktracks[n - 1]); }
bool holdskeys(const trackref& t) { return *t.count >= 1; }
bool holdskeys(int ch) { return motion::channel(ch).maxblock >= 1; }
std::vector<motion::vmdbonekey> keysof(const motion::vmdbonetrack& t) {
    return std::vector<motion::vmdbonekey>(t.block.get(), t.block.get() + (t.block ? std::max(t.maxblock, 0) : 0));
}
motion::keyrange rangeof(const std::vector<motion::vmdbonekey>& keys) {
    return motion::keyrange{keys.data(), static_cast<std::int32_t>(keys.size())};
}

int mixinto(const trackref& d, const trackref& p, const trackref& c, float admittance, failline fl) {
    const switchbytes sw(d);
    const int r = editing::vmdmixbones(editing::mixbones::vmdmixbones, d, p, c, mixsettings(admittance));
    sw.giveback(d);
    printfailure(fl, r);
    return r;
}

int mixarm(const trackref& d, const trackref& p, const trackref& c, bool fwd) {
    const int r = editing::vmdmixbones(fwd ? editing::mixbones::vmdmixbonesFWD : editing::mixbones::vmdmixbones, d, p,
                                       c, mixsettings(foundation::opt.ErrorAdmittance));
    printfailure(fwd ? failline::mixbonesFWD : failline::mixbones, r);
    return r;
}

int keepmixinto(const trackref& d, const scaledsource& p, const scaledsource& c, float admittance, failline fl) {
    const switchbytes sw(d);
    editing::mixsetup s = mixsettings(admittance);
    s.f1 = p.f;
    s.f2 = c.f;
    const int r = editing::vmdmixbones(editing::mixbones::vmdmixbonesNoRESET, d, p.t, c.t, s);
    sw.giveback(d);
    printfailure(fl, r);
    return r;
}

mathematics::armtwistsettings twistsettings() {
    const foundation::vmdoptions& o = foundation::opt;
    foundation::RunState& r = foundation::run;
    mathematics::armtwistsettings s;
    s.neuralnet = o.NeuralNet != 0;
    s.diagnostics = o.Info_displayLevel != 0;
    s.sleevemode = o.Sleeve_mode;
    s.kSLV = o.kSLV;
    s.resetleft = {o.PoseEstimationResetL, o.PoseEstimationResetCountL};
    s.resetright = {o.PoseEstimationResetR, o.PoseEstimationResetCountR};
    s.unsure = r.unsureoff == 0 ? &r.unsureframes : nullptr;
    s.japanese = r.japanese();
    return s;
}

namespace {

// The splits' part of a setup at the run's settings.
void runsplits(editing::twistsetup& s) {
    s.admittance = foundation::opt.ErrorAdmittance;
    s.twist = twistsettings();
    s.fittinglevel = foundation::opt.Fitting_level;
    s.measurebudget = drv.start.measurebudget;
    s.poll = foundation::takekey;
}

}  // namespace

editing::mixsetup mixsettings(float admittance) {
    editing::mixsetup s;
    s.admittance = admittance;
    s.posadmittance = foundation::opt.ErrorAdmittancePosition;
    s.fittinglevel = foundation::opt.Fitting_level;
    s.measurebudget = drv.start.measurebudget;
    s.poll = foundation::takekey;
    s.progress = &foundation::run.proccnt;
    return s;
}

editing::insertsetup insertsettings() {
    const foundation::vmdoptions& o = foundation::opt;
    editing::insertsetup s;
    runsplits(s);
    s.TwistAngleStepAdmittance = o.TwistAngleStepAdmittance;
    s.SumAngleRatioAdmittance = o.SumAngleRatioAdmittance;
    s.SumAngleStepAdmittance = o.SumAngleStepAdmittance;
    return s;
}

editing::tunesetup tunesettings() {
    editing::tunesetup s;
    runsplits(s);
    s.fromframe = foundation::opt.conv_from_Frame;
    return s;
}

void keepmaxima(const editing::insertresult& r) {
    foundation::RunState& run = foundation::run;
    if (r.maxTA > run.maxTA) run.maxTA = r.maxTA;
    if (r.maxSR > run.maxSR) run.maxSR = r.maxSR;
    if (r.maxSA > run.maxSA) run.maxSA = r.maxSA;
}

void folded(std::uint32_t bits) { drv.plan.foldedbits |= bits; }

void foldrefused(std::uint32_t bits, int r) {
    // A bone said once: a later step that meets the same refusal adds no line.
    const std::uint32_t fresh = bits & ~foldbones(drv.plan.refusedbits);
    drv.plan.refusedbits |= bits;
    if (fresh == 0) return;
    static const bitext notmixed = {{u8"統合できませんでした: %s (%s). 元のキーのままです. \n"},
                                    {"Not mixed: %s (%s); the bones keep their own keys. \n"}};
    sayf(notmixed, foldnames(fresh).c_str(), refusalreason(r).text());
}

offset3 restoffset(config::pose::key child, config::pose::key parent, float defaulty, bool singlepoint,
                   const std::uint8_t* given) {
    const posecorrection::PoseState& pc = posecorrection::pose;
    offset3 o{0.0f, defaulty, 0.0f};
    const auto between = [&](const config::modelpose& m, float k) {
        const mathematics::vec3& c = m.point[child];
        const mathematics::vec3& p = m.point[parent];
        return offset3{(c.x - p.x) * k, (c.y - p.y) * k, (c.z - p.z) * k};
    };
    const config::modelpose& trg = config::poses.trgmodelpose;
    const config::modelpose& src = config::poses.srcmodelpose;
    const float kt = pc.trgvrm != 0 ? 13.5f : 1.0f;
    const float ks = pc.srcvrm != 0 ? 13.5f : 1.0f;
    if (trg.given(child) && trg.given(parent))
        o = between(trg, kt);
    else if (singlepoint && trg.given(child))
        o = offset3{0.0f, trg.point[child].y * kt, 0.0f};
    else if (src.given(child) && src.given(parent))
        o = between(src, ks);
    else if (singlepoint && src.given(child))
        o = offset3{0.0f, src.point[child].y * ks, 0.0f};
    if (given != nullptr && *given != 0) o = offset3{0.0f, defaulty, 0.0f};
    return o;
}

offset3 ikrestoffset(config::pose::key ik, bool* known) {
    const posecorrection::PoseState& pc = posecorrection::pose;
    const config::modelpose* m = nullptr;
    float k = 1.0f;
    if (config::poses.trgmodelpose.given(ik)) {
        m = &config::poses.trgmodelpose;
        k = pc.trgvrm != 0 ? 13.5f : 1.0f;
    } else if (config::poses.srcmodelpose.given(ik)) {
        m = &config::poses.srcmodelpose;
        k = pc.srcvrm != 0 ? 13.5f : 1.0f;
    }
    if (known != nullptr) *known = m != nullptr;
    if (m == nullptr) return offset3{};
    if (m->given(config::pose::MTH)) return restoffset(ik, config::pose::MTH, 0.0f, true, nullptr);
    const mathematics::vec3& c = m->point[ik];
    return offset3{c.x * k, c.y * k, c.z * k};
}

void addoffset(const trackref& t, const offset3& o, float sign) {
    motion::vmdaddposition(t.keys, *t.count, sign * o.x, sign * o.y, sign * o.z);
}

int subtractturnedoffset(const trackref& t, const offset3& o, float admittance) {
    if (o.zero() || *t.count < 1) return 0;
    // The track composed with a child that stands still at -o: the mixing samples the exact composition
    // (rotation kept, position minus the rotation applied to o) and refits every span, giving the track the
    // keys it inserts. Still has the track's frames, so only a full track refuses.
    const trackref still = worktrack(2);
    const trackref mix = worktrack(3);
    copytrack(still, t);
    motion::vmdsetrotation(still.keys, *still.count, 0.0f, 0.0f, 0.0f, 1.0f);
    motion::vmdsetposition(still.keys, *still.count, -o.x, -o.y, -o.z);
    const int r = editing::vmdmixkeyframescore(mix, t, still, mixsettings(admittance));
    if (r >= 0)
        for (std::int32_t i = 0; i < *t.count; ++i) motion::vmdcopykeydata(t.keys, i, mix.keys, i);
    emptytrack(mix, SJ("不使用"));
    emptytrack(still, SJ("不使用"));
    return r < 0 ? r : 0;
}

const char* keyname(int ch) {
    const motion::vmdbonetrack& t = motion::channel(ch);
    if (t.name[0] != '\0') return t.name;
    const char* fixed = motion::fixedname(ch, 0);
    return fixed != nullptr ? fixed : SJ("不使用");
}

std::array<char, 17> savedname(int ch) {
    std::array<char, 17> n{};
    const trackref t = chtrack(ch);
    motion::vmdgetbonename(t.keys, *t.count, n.data());
    if (n[0] == '\0') {
        const char* k = keyname(ch);
        std::memcpy(n.data(), k, strnlen(k, 16));
    }
    return n;
}

void setname(const trackref& t, const char* name) { motion::vmdsetbonename(t.keys, *t.count, name); }

void sayrenamed(std::int64_t renamed, std::int64_t leftout) {
    static const bitext line[2] = {
        {{u8"  別の名前で記録されていた %lld 個のキーをボーンの名前に揃えました. \n"},
         {"  %lld key renamed to its bone's name, keyed under another of its names. \n"}},
        {{u8"  別の名前で記録されていた %lld 個のキーをボーンの名前に揃えました. \n"},
         {"  %lld keys renamed to their bone's name, keyed under another of its names. \n"}}};
    static const bitext withleftout = {
        {u8"  別の名前で記録されていた %lld 個のキーをボーンの名前に揃えました. うち %lld 個は同じボーン・同じフレームに元からその名前のキーがあるため除きました (元のキーを使います). \n"},
        {"  %lld keys renamed to their bone's name, keyed under another of its names; %lld of them left out: each "
         "met a key of that name on the same frame, which is kept. \n"}};
    static const bitext oneleftout = {
        {u8"  別の名前で記録されていた %lld 個のキーは、同じボーン・同じフレームに元からその名前のキーがあるため除きました (元のキーを使います). \n"},
        {"  %lld key renamed to its bone's name, keyed under another of its names, and left out: it met a key of "
         "that name on the same frame, which is kept. \n"}};
    if (leftout > 0 && renamed == 1)
        sayf(oneleftout, static_cast<long long>(renamed));
    else if (leftout > 0)
        sayf(withleftout, static_cast<long long>(renamed), static_cast<long long>(leftout));
    else if (renamed > 0)
        sayf(line[renamed == 1 ? 0 : 1], static_cast<long long>(renamed));
}

void makeifempty(int ch) {
    const trackref t = chtrack(ch);
    if (*t.count < 1) motion::vmdinitbone(t.keys, t.count, t.flags, keyname(ch));
}

void emptychannel(int ch) { emptytrack(chtrack(ch), keyname(ch)); }

void putbackchannel(int ch, const std::vector<vmdbonekey>& keys, const std::vector<std::uint8_t>& flags,
                    std::uint8_t moving) {
    const trackref t = chtrack(ch);
    motion::makeroom(t, static_cast<std::int64_t>(keys.size()));
    if (!keys.empty()) std::memcpy(t.keys, keys.data(), keys.size() * sizeof(vmdbonekey));
    if (!flags.empty()) std::memcpy(t.flags, flags.data(), flags.size());
    *t.count = static_cast<std::int32_t>(keys.size());
    motion::channel(ch).moving = moving;
}

void channelsnapshot::take(std::initializer_list<int> channels) {
    for (const int ch : channels) {
        const trackref t = chtrack(ch);
        const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(*t.count, 0));
        saved_.push_back(saved{ch, std::vector<vmdbonekey>(t.keys.get(), t.keys.get() + n),
                               std::vector<std::uint8_t>(t.flags.get(), t.flags.get() + n),
                               motion::channel(ch).moving});
    }
}

void channelsnapshot::giveback() {
    for (const saved& s : saved_) {
        putbackchannel(s.ch, s.keys, s.flags, s.moving);
    }
}

}  // namespace driver

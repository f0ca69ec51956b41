// What pose correction must keep: it maps the pose, not the motion. Per-bone keys become P R conj(Q);
// identical poses change nothing; where the poses differ only in their rest directions every corrected
// target bone points, at every frame, where the source's bone pointed; full-capture keys carry the
// cross-axis correction as hand-computed here; and with the cross-axis switches off the chain gives the
// per-bone result bit for bit.
#include "posecorrection/chaincorrect.h"
#include "posecorrection/posecorrect.h"
#include "posecorrection/posesetup.h"
#include "posecorrection/posetest.h"
#include "posecorrection/switches.h"
#include "motion/trackeval.h"
#include "motion/distribute.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"

#include <cstring>
#include <functional>

namespace {

using namespace posetest;
using namespace posecorrection;
using foundation::opt;
using testsupport::ConsoleCapture;

using keylist = std::vector<motion::vmdbonekey>;

keylist keysof(int b) {
    const motion::vmdbonetrack& t = motion::channel(bonechannel(b));
    return keylist(t.block.get(), t.block.get() + t.maxblock);
}

// The chain parent of a bone (-1 for the shoulders and upper legs, whose parent is the trunk).
int parentbone(int b) {
    for (int side = 0; side < 2; ++side) {
        const int sh = side == 0 ? bLeftShoulder : bRightShoulder, t0 = side == 0 ? bLeftThumb0 : bRightThumb0;
        const int ul = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
        if (b == sh || b == ul) return -1;
        if (b > sh && b <= sh + 3) return b - 1;
        if (b > ul && b <= ul + 2) return b - 1;
        if (b == t0) return sh + 3;
        if (b > t0 && b <= t0 + 2) return b - 1;
        const int f = b - (t0 + 3);
        if (f >= 0 && f < 12) return f % 3 == 0 ? sh + 3 : b - 1;
    }
    return -1;
}

// The rest direction of every corrected bone of a model, from its points the way the model type lays its
// bones, a VRM model's arm, hand and finger bones turned down by its arm angle (its shoulders and legs are
// never turned).
void restdirections(const std::map<std::string, dv>& p, bool vrm, double angle, dv out[kBoneCount]) {
    for (int side = 0; side < 2; ++side) {
        const std::string L = side == 0 ? "L" : "R";
        auto d = [&](const char* from, const char* to) { return pointdiff(p.at(L + from), p.at(L + to)); };
        const int sh = side == 0 ? bLeftShoulder : bRightShoulder, t0 = side == 0 ? bLeftThumb0 : bRightThumb0;
        const int ul = side == 0 ? bLeftUpperLeg : bRightUpperLeg;
        out[sh] = d("SL", "UA");
        out[sh + 1] = d("UA", "LA");
        out[sh + 2] = d("LA", "W");
        out[sh + 3] = d("W", "HT");
        out[t0] = vrm ? d("W", "TP") : d("TP", "TI");
        out[t0 + 1] = vrm ? d("TP", "TI") : d("TI", "TD");
        out[t0 + 2] = vrm ? d("TI", "TD") : d("TD", "TT");
        const char* fk[4] = {"I", "M", "R", "L"};
        for (int f = 0; f < 4; ++f) {
            const std::string F = fk[f];
            out[t0 + 3 + 3 * f] = d((F + "P").c_str(), (F + "I").c_str());
            out[t0 + 4 + 3 * f] = d((F + "I").c_str(), (F + "D").c_str());
            out[t0 + 5 + 3 * f] = d((F + "D").c_str(), (F + "T").c_str());
        }
        out[ul] = d("UL", "LL");
        out[ul + 1] = d("LL", "F");
        out[ul + 2] = d("F", "FT");
        if (!vrm) continue;
        const double c = std::cos(angle), s = std::sin(angle);
        auto turn = [&](dv& v) {
            v = side == 0 ? dv{v.x * c + v.y * s, -v.x * s + v.y * c, v.z} : dv{v.x * c - v.y * s, v.x * s + v.y * c, v.z};
        };
        for (int b = sh + 1; b <= sh + 3; ++b) turn(out[b]);
        for (int b = t0; b < t0 + 15; ++b) turn(out[b]);
    }
}

// A whole motion of the corrected bones, and of the two shoulder P bones.
struct motionset {
    keylist bone[kBoneCount];
    keylist shoulderp[2];

    static int spchannel(int side) { return side == 0 ? motion::LeftShoulderP : motion::RightShoulderP; }
    static motionset take() {
        motionset m;
        for (int b = 0; b < kBoneCount; ++b) m.bone[b] = keysof(b);
        for (int side = 0; side < 2; ++side) {
            const motion::vmdbonetrack& t = motion::channel(spchannel(side));
            m.shoulderp[side].assign(t.block.get(), t.block.get() + t.maxblock);
        }
        return m;
    }
    void give() const {
        auto put = [](int ch, const keylist& k) {
            motion::vmdbonetrack& t = motion::channel(ch);
            t.allocate();
            std::copy(k.begin(), k.end(), t.block.get());
            std::fill(t.blockflag.get(), t.blockflag.get() + k.size(), std::uint8_t{255});
            t.maxblock = static_cast<std::int32_t>(k.size());
        };
        for (int b = 0; b < kBoneCount; ++b) put(bonechannel(b), bone[b]);
        for (int side = 0; side < 2; ++side) put(spchannel(side), shoulderp[side]);
    }
    std::int32_t lastframe() const {
        std::int32_t last = 0;
        for (const keylist& k : bone)
            if (!k.empty()) last = std::max(last, k.back().frame);
        for (const keylist& k : shoulderp)
            if (!k.empty()) last = std::max(last, k.back().frame);
        return last;
    }
    // The bone's turn in the model at a frame: its chain's keys from the trunk down, the shoulder hung
    // from its shoulder P and the arm from the shoulder C, which undoes the shoulder P's turn.
    dq world(int b, std::int32_t f) const {
        auto play = [f](const keylist& k) { return playat(k.data(), static_cast<std::int32_t>(k.size()), f); };
        dq w;
        for (int c = b; c >= 0; c = parentbone(c)) {
            dq local = play(bone[c]);
            for (int side = 0; side < 2; ++side) {
                if (c == (side == 0 ? bLeftShoulder : bRightShoulder)) local = mul(play(shoulderp[side]), local);
                if (c == (side == 0 ? bLeftArm : bRightArm)) local = mul(conj(play(shoulderp[side])), local);
            }
            w = mul(local, w);
        }
        return w;
    }
};

class PoseProperties : public PoseTest {
protected:
    static constexpr double kTurn = 1.2;  // how far (radians) keyall's keys turn at most
    // Random keys on every corrected channel: frames of their own per channel, or shared ones.
    static void keyall(std::mt19937& rng, bool sharedframes) {
        std::uniform_int_distribution<int> gap(3, 25);
        for (int b = 0; b < kBoneCount; ++b) {
            std::vector<std::int32_t> frames;
            std::int32_t f = sharedframes ? 0 : gap(rng) - 3;
            for (int k = 0; k < 5; ++k) {
                frames.push_back(f);
                f += sharedframes ? 15 : gap(rng);
            }
            setkeys(bonechannel(b), randomkeys(rng, frames, kTurn));
        }
    }
    void correct() {
        ConsoleCapture cap;
        posecnvsetup(1, settings());
        EXPECT_EQ(correctposes(settings()), 0);
        console = cap.text();
    }
    std::string console;  // what the last correction printed
    // The motion corrected from a clean program with the two models' pose files, after the options are
    // set.
    motionset correctedwith(const motionset& m, const posefile& src, const posefile& trg,
                            const std::function<void()>& options) {
        testsupport::resetallstate();
        SetUp();
        options();
        load(src, trg);
        m.give();
        correct();
        return motionset::take();
    }
    // How far, at worst over every frame and bone, the corrected target's bones point from where the
    // reference's source bones pointed, as a share of the bone's bound (radians); skip names bones not
    // measured.
    struct worstpoint {
        double share = 0;
        int bone = -1;
        std::int32_t frame = 0;
    };
    static worstpoint worst(const motionset& reference, const motionset& corrected, const dv s[kBoneCount],
                            const dv t[kBoneCount], const std::function<double(int)>& bound,
                            const std::function<bool(int)>& skip) {
        worstpoint w;
        const std::int32_t last = std::max(reference.lastframe(), corrected.lastframe());
        for (std::int32_t f = 0; f <= last; ++f) {
            for (int b = 0; b < kBoneCount; ++b) {
                if (skip(b)) continue;
                const dv ds = unit(rotate(reference.world(b, f), s[b]));
                const dv dt = unit(rotate(corrected.world(b, f), t[b]));
                const double a = std::acos(std::min(1.0, dot(ds, dt))) / bound(b);
                if (a > w.share) w = {a, b, f};
            }
        }
        return w;
    }
    // Where the arm follows a turning shoulder P: twice the admittance for the arm and all that hangs
    // from it, else exact.
    static double followbound(int b, float admittance) {
        for (int c = b; admittance > 0.0f && c >= 0; c = parentbone(c))
            if (c == bLeftArm || c == bRightArm) return 2.0 * admittance * 3.14159265358979 / 180;
        return 2e-5;
    }
};

TEST_F(PoseProperties, PerBoneKeyIsParentTimesKeyTimesConjugateOwn) {
    std::mt19937 rng(11);
    for (int b = 0; b < kBoneCount; ++b) {
        pose.bonecorrtable[b].own = tof(randomrot(rng, 3.0));
        pose.bonecorrtable[b].parent = tof(randomrot(rng, 3.0));
        std::vector<key> keys = randomkeys(rng, {0, 7, 19}, 3.0);
        keys[1].rot = dq{-keys[1].rot.x, -keys[1].rot.y, -keys[1].rot.z, -std::fabs(keys[1].rot.w)};  // w < 0
        keys[2].pos[1] = 2.5f;
        setkeys(bonechannel(b), keys);
    }
    for (int b = 0; b < kBoneCount; ++b) {
        const keylist before = keysof(b);
        posecnvbone(b);
        const keylist after = keysof(b);
        ASSERT_EQ(after.size(), before.size());
        const dq P = of(corr(b).parent), Q = of(corr(b).own);
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_TRUE(samerot(of(after[i].rot), mul(mul(P, of(before[i].rot)), conj(Q)), 1e-6)) << b << " key " << i;
            EXPECT_GE(after[i].rot.w, 0.0f);
            motion::vmdbonekey rest = after[i];
            rest.rot = before[i].rot;
            EXPECT_EQ(std::memcmp(&rest, &before[i], sizeof rest), 0) << "only the rotation changes";
        }
    }
}

TEST_F(PoseProperties, IdenticalPosesLeaveEveryKeyUnchangedInBothModes) {
    const posefile model{"PMX", modelpoints(limbshape{}, false), ""};
    for (const int fcap : {0, 0xFF}) {
        testsupport::resetallstate();
        SetUp();
        opt.PoseCorrectionLeftThumbZero = opt.PoseCorrectionRightThumbZero = 1;
        opt.FULLCAPTURE_mode = static_cast<std::uint8_t>(fcap);
        load(model, model);
        std::mt19937 rng(5);
        for (int b = 0; b < kBoneCount; ++b) {
            std::vector<key> keys = randomkeys(rng, {0, 10, 20, 30}, 2.0);
            for (key& k : keys) k.rot = wpos(k.rot);
            setkeys(bonechannel(b), keys);
        }
        keylist before[kBoneCount];
        for (int b = 0; b < kBoneCount; ++b) before[b] = keysof(b);
        correct();
        for (int b = 0; b < kBoneCount; ++b) {
            const keylist after = keysof(b);
            ASSERT_EQ(after.size(), before[b].size());
            for (std::size_t i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i].rot.x, before[b][i].rot.x) << fcap << " bone " << b;
                EXPECT_EQ(after[i].rot.y, before[b][i].rot.y) << fcap << " bone " << b;
                EXPECT_EQ(after[i].rot.z, before[b][i].rot.z) << fcap << " bone " << b;
                EXPECT_EQ(after[i].rot.w, before[b][i].rot.w) << fcap << " bone " << b;
            }
        }
    }
}

// How far, at worst over every frame, a side's thumbs 1 and 2 point from where the reference's pointed,
// in degrees, each seen from its wrist (so that what the arm strays is left out): the target's through
// the wrist's own correction (wrist, the shortest arc of the two models' wrist directions) undone. Thumb
// 0 of an inactive thumb 0 is not measured: it keeps the two models' rest difference.
double thumbstray(const motionset& reference, const motionset& corrected, const dv s[kBoneCount],
                  const dv t[kBoneCount], int side, dq wrist) {
    const int w = side == 0 ? bLeftWrist : bRightWrist, t0 = side == 0 ? bLeftThumb0 : bRightThumb0;
    double worst = 0;
    const std::int32_t last = std::max(reference.lastframe(), corrected.lastframe());
    for (std::int32_t f = 0; f <= last; ++f) {
        const dq wr = conj(reference.world(w, f)), wc = mul(conj(wrist), conj(corrected.world(w, f)));
        for (int b = t0 + 1; b < t0 + 3; ++b) {
            const dv ds = unit(rotate(mul(wr, reference.world(b, f)), s[b]));
            const dv dt = unit(rotate(mul(wc, corrected.world(b, f)), t[b]));
            worst = std::max(worst, std::acos(std::min(1.0, dot(ds, dt))) * 180 / 3.14159265358979);
        }
    }
    return worst;
}

// What the users see: run once with the source model's pose file on both sides (the reference, so
// that full capture's added keys are there too) and once with the target's, then every corrected bone of
// the target, turned by its corrected motion, must point at every frame where the source's bone pointed
// in the reference, per bone and chain by chain. Legs, thumbs with and without a thumb-0 switch or keys,
// bones without keys between bones with keys or below them in their stretch, shoulder P keys between the
// shoulder and the arm (the arm fitted to them within the admittance), and a VRM target. An inactive
// thumb 0 keeps its own turn and rest: thumbs 1 and 2 then stay within twice the admittance (thumb 1
// fitted to thumb 0's turns), and no line says they stray.
TEST_F(PoseProperties, CorrectedTargetBonesPointWhereTheSourceBonesPointed) {
    constexpr double kArmsDown = 40 * 3.14159265358979 / 180;
    struct variant {
        const char* name;
        bool vrm;        // a VRM target (PMX otherwise)
        bool thumbzero;  // -PCLTZ -PCRTZ
        bool thumb0keys;
        bool shoulderp;  // keys on both shoulder P bones
        bool sharedframes;
        std::vector<int> keyless;  // bones whose keys are taken away
        float admittance = 1.5f;   // -EA: how far (half the angle, degrees) the arm may stray from the
                                   // shoulder P's compensation between its keys
        double thumb0turn = kTurn;  // how far (radians) thumb 0's keys turn at most
        double armsdown = 0;        // radians: the target's arm, elbow, hand and thumb rests are the
                                    // source's turned down by this about z (arms lowered), when not 0
    } variants[] = {
        {"PMX to PMX", false, false, true, false, false, {}},
        {"PMX to PMX, keys on shared frames", false, true, true, false, true, {}},
        {"PMX to VRM", true, true, true, false, false, {}},
        {"thumb 0 switch on, thumb 0 without keys", false, true, false, false, false, {}},
        {"thumb 0 switch off, thumb 0 without keys", false, false, false, false, false, {}},
        {"thumb 0 switch off, arms 40 degrees down, thumb 0 without keys",
         false,
         false,
         false,
         false,
         false,
         {},
         1.5f,
         0,
         kArmsDown},
        {"thumb 0 switch off, arms 40 degrees down, thumb 0 turning little",
         false,
         false,
         true,
         false,
         false,
         {},
         1.5f,
         0.05,
         kArmsDown},
        {"thumb 0 switch off, arms 40 degrees down, thumb 0 turning far",
         false,
         false,
         true,
         false,
         false,
         {},
         1.5f,
         0.8,
         kArmsDown},
        {"bones without keys above bones with keys",
         false,
         false,
         true,
         false,
         false,
         {bLeftIndex2, bRightLowerLeg, bLeftElbow, bRightRing1, bRightRing2}},
        {"the same, thumb 0 switch on, keys on shared frames",
         false,
         true,
         true,
         false,
         true,
         {bLeftIndex2, bRightLowerLeg, bLeftElbow, bRightRing1, bRightRing2}},
        {"bones without keys below keyed bones of their stretch",
         false,
         true,
         true,
         false,
         false,
         {bLeftIndex3, bRightThumb2, bRightMiddle2, bRightMiddle3, bLeftFoot, bRightLittle3}},
        {"the same, thumb 0 switch off, keys on shared frames",
         false,
         false,
         true,
         false,
         true,
         {bLeftIndex3, bRightThumb2, bRightMiddle2, bRightMiddle3, bLeftFoot, bRightLittle3}},
        {"shoulder P keys", false, false, true, true, false, {}},
        {"shoulder P keys on the arm's frames", false, true, true, true, true, {}},
        {"shoulder P keys, admittance 0", false, false, true, true, false, {}, 0.0f},
    };
    for (const variant& v : variants) {
        for (const int fcap : {0, 0xFF}) {
            SCOPED_TRACE(std::string(v.name) + (fcap != 0 ? ", full capture" : ", per bone"));
            std::mt19937 rng(23);
            const limbshape srcshape;
            limbshape trgshape = srcshape.perturbed(rng, 0.4);
            if (v.vrm) trgshape.shoulder = srcshape.shoulder;  // a VRM model's shoulders are not corrected
            if (v.armsdown != 0) {
                const dq down = axisangle(dv{0, 0, 1}, -v.armsdown);
                trgshape.arm = rotate(down, srcshape.arm);
                trgshape.elbow = rotate(down, srcshape.elbow);
                trgshape.hand = rotate(down, srcshape.hand);
                for (int j = 0; j < 3; ++j) trgshape.thumb[j] = rotate(down, srcshape.thumb[j]);
            }
            const auto srcpts = modelpoints(srcshape, false), trgpts = modelpoints(trgshape, v.vrm);
            testsupport::resetallstate();
            SetUp();
            keyall(rng, v.sharedframes);
            for (const int t0 : {bLeftThumb0, bRightThumb0}) {
                if (!v.thumb0keys)
                    setkeys(bonechannel(t0), {});
                else if (v.thumb0turn != kTurn)
                    setkeys(bonechannel(t0), randomkeys(rng, framesof(bonechannel(t0)), v.thumb0turn));
            }
            for (const int b : v.keyless) setkeys(bonechannel(b), {});
            for (int side = 0; v.shoulderp && side < 2; ++side) {
                std::vector<std::int32_t> frames;
                for (std::int32_t f = 0; f <= 60; f += v.sharedframes ? 15 : 4 + side) frames.push_back(f);
                setkeys(motionset::spchannel(side), randomkeys(rng, frames, 0.6));
            }
            const motionset original = motionset::take();
            auto options = [&] {
                opt.FULLCAPTURE_mode = static_cast<std::uint8_t>(fcap);
                opt.ErrorAdmittance = v.admittance;
                opt.PoseCorrectionLeftThumbZero = opt.PoseCorrectionRightThumbZero = v.thumbzero ? 1 : 0;
            };
            const posefile src{"PMX", srcpts, ""};
            const motionset reference = correctedwith(original, src, src, options);
            const motionset corrected = correctedwith(original, src, posefile{v.vrm ? "VRM" : "PMX", trgpts, ""}, options);
            dv s[kBoneCount], t[kBoneCount];
            restdirections(srcpts, false, 0, s);
            restdirections(trgpts, v.vrm, 30 * 3.14159265358979 / 180, t);
            // Exact, but where the arm follows a turning shoulder P, and for the thumb of an inactive
            // thumb 0 (measured below).
            const auto thumbof = [&](int b) {
                for (const int t0 : {bLeftThumb0, bRightThumb0})
                    if (!v.thumbzero && b >= t0 && b < t0 + 3) return true;
                return false;
            };
            const worstpoint w = worst(
                reference, corrected, s, t, [&](int b) { return v.shoulderp ? followbound(b, v.admittance) : 2e-5; },
                thumbof);
            EXPECT_LT(w.share, 1.0) << "bone " << w.bone << " frame " << w.frame;
            for (int side = 0; !v.thumbzero && side < 2; ++side) {
                const int wb = side == 0 ? bLeftWrist : bRightWrist;
                const double stray = thumbstray(reference, corrected, s, t, side, arc(s[wb], t[wb]));
                EXPECT_LE(stray, 2.0 * v.admittance + 1e-3) << "side " << side;
            }
            EXPECT_EQ(console.find("thumb 0 is not corrected"), std::string::npos) << console;
        }
    }
}

// The thumb below an inactive thumb 0 that turns far, in the three cases users meet: models whose
// shoulders differ (the arm turned with them), full capture from a source with its arms 40 degrees down
// onto a target in the T pose, and a target with its arms 40 degrees down. Thumbs 1 and 2 point, at every
// frame and seen from the wrist, where the source's pointed within twice the admittance, where thumb 1
// with the wrist's correction alone strays past it; thumb 0 keeps its keys; the thumb is claimed and no
// line says it strays.
TEST_F(PoseProperties, ThumbsBelowATurningInactiveThumbZeroPointWhereTheSourcesPointed) {
    const double deg = 3.14159265358979 / 180;
    const auto turned = [](limbshape shape, dq r) {
        for (dv* d : {&shape.shoulder, &shape.arm, &shape.elbow, &shape.hand}) *d = rotate(r, *d);
        for (dv& d : shape.thumb) d = rotate(r, d);
        for (auto& f : shape.finger)
            for (dv& d : f) d = rotate(r, d);
        return shape;
    };
    // The arm from the upper arm down lowered about z (the shoulder stays).
    const auto armsdown = [&](double angle) {
        limbshape shape = turned(limbshape{}, axisangle(dv{0, 0, -1}, angle));
        shape.shoulder = limbshape{}.shoulder;
        return shape;
    };
    const struct {
        const char* name;
        bool fullcapture;
        limbshape src, trg;
    } cases[] = {
        {"shoulders 14 degrees apart", false, limbshape{},
         turned(limbshape{}, mul(axisangle(dv{0, 0, 1}, 12 * deg), axisangle(dv{0, 1, 0}, 8 * deg)))},
        {"full capture, arms 40 degrees down onto the T pose", true, armsdown(40 * deg), limbshape{}},
        {"arms 40 degrees down", false, limbshape{}, armsdown(40 * deg)},
    };
    for (const auto& c : cases) {
        for (const float admittance : {1.5f, 0.3f}) {
            SCOPED_TRACE(std::string(c.name) + ", admittance " + std::to_string(admittance));
            std::mt19937 rng(61);
            testsupport::resetallstate();
            SetUp();
            keyall(rng, false);
            for (const int t0 : {bLeftThumb0, bRightThumb0})
                setkeys(bonechannel(t0), randomkeys(rng, {2, 9, 30, 41, 57, 80, 96}, 0.8));
            const motionset original = motionset::take();
            auto options = [&] {
                opt.FULLCAPTURE_mode = c.fullcapture ? 0xFF : 0;
                opt.ErrorAdmittance = admittance;
            };
            const auto srcpts = modelpoints(c.src, false), trgpts = modelpoints(c.trg, false);
            const posefile src{"PMX", srcpts, ""};
            const motionset reference = correctedwith(original, src, src, options);
            const motionset corrected = correctedwith(original, src, posefile{"PMX", trgpts, ""}, options);
            dv s[kBoneCount], t[kBoneCount];
            restdirections(srcpts, false, 0, s);
            restdirections(trgpts, false, 0, t);
            for (int side = 0; side < 2; ++side) {
                SCOPED_TRACE(side);
                const int w = side == 0 ? bLeftWrist : bRightWrist, t0 = side == 0 ? bLeftThumb0 : bRightThumb0;
                const double bound = 2.0 * admittance;
                EXPECT_LE(thumbstray(reference, corrected, s, t, side, arc(s[w], t[w])), bound + 1e-3);
                // Thumb 1 by the plain rule: the wrist's correction in front of its keys.
                motionset plain = corrected;
                plain.bone[t0 + 1] = reference.bone[t0 + 1];
                for (motion::vmdbonekey& k : plain.bone[t0 + 1])
                    k.rot = tof(mul(mul(of(corr(t0 + 1).parent), of(k.rot)), conj(of(corr(t0 + 1).own))));
                EXPECT_GT(thumbstray(reference, plain, s, t, side, arc(s[w], t[w])), bound);
                ASSERT_EQ(corrected.bone[t0].size(), reference.bone[t0].size());
                for (std::size_t i = 0; i < reference.bone[t0].size(); ++i)
                    EXPECT_TRUE(samerot(of(corrected.bone[t0][i].rot), of(reference.bone[t0][i].rot), 1e-6));
            }
            EXPECT_EQ(console.find("thumb 0 is not corrected"), std::string::npos) << console;
            if (!c.fullcapture) {
                EXPECT_NE(console.find("Corrected Left Thumb bone angles. \n"), std::string::npos);
                EXPECT_NE(console.find("Corrected Right Thumb bone angles. \n"), std::string::npos);
            }
        }
    }
}

// A real motion whose shoulder P turns (made keys: the motions here hold none that turn), converted for a
// target model whose shoulders rest 14 degrees from the source's: the arm follows the shoulder P within
// twice the admittance at every frame, with few keys more than it had, where a key at every frame where
// the shoulder P turns grew the motion by half again and more.
TEST_F(PoseProperties, ArmOfARealMotionFollowsATurningShoulderPWithFewKeys) {
    const std::string path = testsupport::testdata_vmd("vmdgadgets_gunner.vmd");
    SKIP_WITHOUT_TESTDATA(path, "vmdgadgets_gunner.vmd");
    motion::initbonenames();
    std::int64_t keys = 0;
    {
        ConsoleCapture quiet;
        ASSERT_EQ(motion::vmdreadtoMEMA(path.c_str()), 0);
        ASSERT_EQ(motion::vmdreadfromMEM(), 0);
        motion::sortchannels();
        keys = motion::mot.actualnumdat;
    }
    // Shrugs about z and turns about y, keyed every 4 frames, each side in its own phase.
    std::int32_t last = 0;
    for (int b = 0; b < kBoneCount; ++b) last = std::max(last, motion::vmdlastframe(motion::channel(bonechannel(b)).block.get(), motion::channel(bonechannel(b)).maxblock));
    for (int side = 0; side < 2; ++side) {
        std::vector<key> sp;
        for (std::int32_t f = 0; f <= last; f += 4) {
            const double ph = 1.3 * side, deg = 3.14159265358979 / 180;
            sp.push_back({f, mul(axisangle(dv{0, 0, 1}, 12 * deg * std::sin(2 * 3.14159265358979 * f / 60 + ph)),
                                 axisangle(dv{0, 1, 0}, 5 * deg * std::sin(2 * 3.14159265358979 * f / 37 + ph)))});
        }
        keys += static_cast<std::int64_t>(sp.size()) - motion::channel(motionset::spchannel(side)).maxblock;
        setkeys(motionset::spchannel(side), sp);
    }
    const motionset original = motionset::take();
    const limbshape srcshape;
    limbshape trgshape = srcshape;
    trgshape.shoulder = rotate(axisangle(dv{0, 0, 1}, 14 * 3.14159265358979 / 180), srcshape.shoulder);
    const auto srcpts = modelpoints(srcshape, false), trgpts = modelpoints(trgshape, false);
    const posefile src{"PMX", srcpts, ""};
    dv s[kBoneCount], t[kBoneCount];
    restdirections(srcpts, false, 0, s);
    restdirections(trgpts, false, 0, t);
    for (const int fcap : {0, 0xFF}) {
        SCOPED_TRACE(fcap != 0 ? "full capture" : "per bone");
        auto options = [&] { opt.FULLCAPTURE_mode = static_cast<std::uint8_t>(fcap); };
        const motionset reference = correctedwith(original, src, src, options);
        const motionset corrected = correctedwith(original, src, posefile{"PMX", trgpts, ""}, options);
        const worstpoint w = worst(
            reference, corrected, s, t, [](int b) { return followbound(b, 1.5f); }, [](int) { return false; });
        EXPECT_LT(w.share, 1.0) << "bone " << w.bone << " frame " << w.frame;
        EXPECT_GT(w.share, 0.1);  // the compensation is no identity
        const std::int64_t added = static_cast<std::int64_t>(corrected.bone[bLeftArm].size() + corrected.bone[bRightArm].size()) -
                                   static_cast<std::int64_t>(reference.bone[bLeftArm].size() + reference.bone[bRightArm].size());
        EXPECT_LE(added * 20, keys) << added << " keys added to " << keys;
    }
}

// Full capture: with a correction that is not a plain arc (thumb 0 with an added rotation) the key also
// takes the cross-axis correction, and the child the carried one; plain arcs (the legs) carry none.
TEST_F(PoseProperties, FullCaptureCarriesTheCrossAxisCorrectionAsHandComputed) {
    opt.FULLCAPTURE_mode = 0xFF;
    opt.PoseCorrectionLeftThumbZero = 1;
    opt.ForceLeftThumbZeroAddRotZ = 25.0f;
    opt.ForceLeftThumbZeroAddRotX = -10.0f;
    std::mt19937 rng(31);
    const limbshape srcshape;
    limbshape trgshape = srcshape.perturbed(rng, 0.4);
    trgshape.shoulder = srcshape.shoulder, trgshape.arm = srcshape.arm;  // the arm down to the wrist alike:
    trgshape.elbow = srcshape.elbow, trgshape.hand = srcshape.hand;      // no cross-axis correction there
    const auto sp = modelpoints(srcshape, false), tp = modelpoints(trgshape, false);
    load(posefile{"PMX", sp, ""}, posefile{"PMX", tp, ""});
    for (int b = 0; b < kBoneCount; ++b) setkeys(bonechannel(b), randomkeys(rng, {0, 12, 24}, 1.5));
    keylist before[kBoneCount];
    for (int b = 0; b < kBoneCount; ++b) before[b] = keysof(b);
    ConsoleCapture cap;
    posecnvsetup(0, settings());
    EXPECT_EQ(correctposes(settings()), 0);
    const std::string out = cap.text();

    // The corrections from the points, as the bone rules derive them.
    auto dir = [](const std::map<std::string, dv>& p, const char* a, const char* b) { return pointdiff(p.at(a), p.at(b)); };
    const dq U = arc(dir(sp, "LUL", "LLL"), dir(tp, "LUL", "LLL"));
    const dq knee = arc(dir(sp, "LLL", "LF"), dir(tp, "LLL", "LF"));
    const dq ankle = arc(dir(sp, "LF", "LFT"), dir(tp, "LF", "LFT"));
    const double h = 0.5 * 3.14159265359 / 180;
    const dq E = mul(axisangle(dv{0, 0, 1}, 50 * h), axisangle(dv{1, 0, 0}, -20 * h));
    const dq thumb0 = mul(E, arc(dir(sp, "LTP", "LTI"), dir(tp, "LTP", "LTI")));
    const dq thumb1 = arc(dir(sp, "LTI", "LTD"), dir(tp, "LTI", "LTD"));

    // The cross-axis correction of one key: where R and R conj(Q) put the axis t x s.
    auto crossaxis = [](dq R, dq Q, dv s, dv t) {
        const dv a = unit(cross(unit(t), unit(s)));
        return arc(rotate(R, a), rotate(mul(R, conj(Q)), a));
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const dq rul = of(before[bLeftUpperLeg][i].rot), rll = of(before[bLeftLowerLeg][i].rot);
        const dq rf = of(before[bLeftFoot][i].rot), rt0 = of(before[bLeftThumb0][i].rot);
        const dq rt1 = of(before[bLeftThumb1][i].rot);
        const dq cknee = crossaxis(rll, knee, dir(sp, "LLL", "LF"), dir(tp, "LLL", "LF"));
        const dq ct0 = crossaxis(rt0, thumb0, dir(sp, "LTP", "LTI"), dir(tp, "LTP", "LTI"));
        const dq ct1 = crossaxis(rt1, thumb1, dir(sp, "LTI", "LTD"), dir(tp, "LTI", "LTD"));
        EXPECT_LT(rotangle(cknee, dq{}), 1e-5);  // a plain arc leaves the cross axis where it was
        EXPECT_GT(rotangle(ct0, dq{}), 1e-3);    // thumb 0's correction really is no plain arc
        auto got = [&](int b) { return of(motion::channel(bonechannel(b)).block[i].rot); };
        EXPECT_TRUE(samerot(got(bLeftUpperLeg), mul(rul, conj(U)), 1e-5));
        EXPECT_TRUE(samerot(got(bLeftLowerLeg), mul(mul(U, rll), conj(knee)), 1e-5));
        EXPECT_TRUE(samerot(got(bLeftFoot), mul(mul(knee, rf), conj(ankle)), 1e-5));
        EXPECT_TRUE(samerot(got(bLeftThumb0), mul(mul(rt0, conj(thumb0)), conj(ct0)), 1e-5));
        EXPECT_TRUE(samerot(got(bLeftThumb1), mul(mul(mul(mul(ct0, thumb0), rt1), conj(thumb1)), conj(ct1)), 1e-5));
    }
    EXPECT_NE(out.find("X-axis DIFFER: T("), std::string::npos);  // thumb 0's directions disagree
    EXPECT_EQ(out.find("Z-ROT"), std::string::npos);              // display level 0
}

TEST_F(PoseProperties, ChainGivesThePerBoneResultBitForBitWithTheCrossAxisSwitchesOff) {
    std::mt19937 rng(47);
    const limbshape srcshape;
    load(posefile{"PMX", modelpoints(srcshape, false), ""}, posefile{"PMX", modelpoints(srcshape.perturbed(rng, 0.5), false), ""});
    {
        ConsoleCapture quiet;
        posecnvsetup(0, settings());
    }
    for (int b = 0; b < kBoneCount; ++b) setkeys(bonechannel(b), randomkeys(rng, {0, 9, 21, 40}, 3.0));
    keylist before[kBoneCount];
    for (int b = 0; b < kBoneCount; ++b) before[b] = keysof(b);

    // Every switch off (the records stay as the setup made them).
    for (std::uint8_t* sw : {&opt.PoseCorrectionLeftShoulder, &opt.PoseCorrectionLeftUpperArm, &opt.PoseCorrectionLeftLowerArm,
                             &opt.PoseCorrectionLeftWrist, &opt.PoseCorrectionRightShoulder, &opt.PoseCorrectionRightUpperArm,
                             &opt.PoseCorrectionRightLowerArm, &opt.PoseCorrectionRightWrist, &opt.PoseCorrectionLeftUpperLeg,
                             &opt.PoseCorrectionRightUpperLeg, &opt.PoseCorrectionLeftLowerLeg, &opt.PoseCorrectionRightLowerLeg,
                             &opt.PoseCorrectionLeftFoot, &opt.PoseCorrectionRightFoot, &opt.PoseCorrectionFingerLeftThumb,
                             &opt.PoseCorrectionFingerRightThumb, &opt.PoseCorrectionFingerLeftIndex,
                             &opt.PoseCorrectionFingerRightIndex, &opt.PoseCorrectionFingerLeftMiddle,
                             &opt.PoseCorrectionFingerRightMiddle, &opt.PoseCorrectionFingerLeftRing,
                             &opt.PoseCorrectionFingerRightRing, &opt.PoseCorrectionFingerLeftLittle,
                             &opt.PoseCorrectionFingerRightLittle})
        *sw = 0;
    opt.Info_displayLevel = 1;
    {
        ConsoleCapture cap;
        EXPECT_EQ(posecnvAllSyetem(settings()), 0);
        EXPECT_EQ(cap.text().find("Z-ROT"), std::string::npos);
    }
    keylist chain[kBoneCount];
    for (int b = 0; b < kBoneCount; ++b) chain[b] = keysof(b);
    for (int b = 0; b < kBoneCount; ++b) {
        setkeys(bonechannel(b), {});
        motion::vmdbonetrack& t = motion::channel(bonechannel(b));
        std::memcpy(t.block.get(), before[b].data(), before[b].size() * sizeof(motion::vmdbonekey));
        t.maxblock = static_cast<std::int32_t>(before[b].size());
        posecnvbone(b);
    }
    for (int b = 0; b < kBoneCount; ++b) {
        const keylist perbone = keysof(b);
        ASSERT_EQ(perbone.size(), chain[b].size());
        EXPECT_EQ(std::memcmp(perbone.data(), chain[b].data(), perbone.size() * sizeof(motion::vmdbonekey)), 0) << "bone " << b;
    }
}

}  // namespace

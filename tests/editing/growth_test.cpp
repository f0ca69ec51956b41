// Tracks sized to their keys, as the program keeps them, grow where a step inserts keys: every step that
// inserts gives them what it gives tracks of every slot, their earlier keys intact, and at the key limit
// it refuses as before.
#include "editing/autoinsert.h"
#include "editing/mix.h"
#include "editing/twistsep.h"
#include "motion/trackref.h"
#include "motion/vmdtypes.h"
#include "support/support.h"
#include "support/tracksample.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using motion::trackref;
using motion::vmdbonekey;
using motion::vmdbonetrack;

// Keys at the frames first + step * i, turning by `turn` radians per key about an axis of their own and
// moving along x, with curves that differ from key to key.
std::vector<vmdbonekey> keys(std::int32_t n, std::int32_t first, std::int32_t step, float turn, float ax, float ay,
                             const char* name) {
    tracktest::worktrack w;
    for (std::int32_t i = 0; i < n; ++i) {
        const float c1 = static_cast<float>(20 + (i * 13) % 90), c2 = static_cast<float>(10 + (i * 7) % 100);
        const mathematics::beziercurve curve{c1, c2, 107.0f, 117.0f};
        w.add(first + step * i, tracktest::axisangle(ax, ay, 0.3, turn * static_cast<float>(i % 7) - 1.0f),
              0.25f * static_cast<float>(i % 5), 0.0f, 0.0f, curve, curve, name);
    }
    return std::vector<vmdbonekey>(w.keys(), w.keys() + n);
}

// The same keys twice: in a track whose arrays hold just them (one slot when there are none), handed on
// as the program hands its tracks on, and in a track of every slot handed on as arrays that never move.
struct twin {
    vmdbonetrack sized, whole;
    explicit twin(const std::vector<vmdbonekey>& k) {
        const auto n = static_cast<std::int32_t>(k.size());
        for (vmdbonetrack* t : {&sized, &whole}) {
            if (t == &whole)
                t->allocate();
            else
                t->reserve(std::max(n, 1));
            if (n > 0) std::memcpy(static_cast<void*>(t->block.get()), k.data(), k.size() * sizeof(vmdbonekey));
            std::memset(t->blockflag.get(), 255, k.size());
            t->maxblock = n;
        }
    }
    trackref grows() { return motion::refof(sized); }
    trackref fixed() { return trackref{whole.block.get(), &whole.maxblock, whole.blockflag.get()}; }
    void expectsame(const std::string& what) const {
        ASSERT_EQ(sized.maxblock, whole.maxblock) << what;
        const auto n = static_cast<std::size_t>(sized.maxblock);
        EXPECT_LE(sized.slots, motion::kTrackSlots) << what;
        EXPECT_EQ(std::memcmp(sized.block.get(), whole.block.get(), n * sizeof(vmdbonekey)), 0) << what;
        EXPECT_EQ(std::memcmp(sized.blockflag.get(), whole.blockflag.get(), n), 0) << what;
    }
};

// A step on three tracks (two sources and a destination, or a track, its twist and one unused).
using step = std::function<int(const trackref&, const trackref&, const trackref&)>;

struct stepcase {
    const char* what;
    step run;
};

editing::mixsetup mixat(float admittance, bool keep) {
    editing::mixsetup s;
    s.admittance = admittance;
    s.keep = keep;
    if (keep) s.f1.angle = 0.8f;
    return s;
}

const stepcase kSteps[] = {
    {"mix",
     [](const trackref& a, const trackref& b, const trackref& d) {
         return editing::vmdmixbones(editing::mixbones::vmdmixbones, d, a, b, mixat(0.2f, false));
     }},
    {"mix keeping the sources",
     [](const trackref& a, const trackref& b, const trackref& d) {
         return editing::vmdmixbones(editing::mixbones::vmdmixbonesNoRESET, d, a, b, mixat(0.2f, true));
     }},
    {"mix into a source",
     [](const trackref& a, const trackref& b, const trackref&) {
         return editing::vmdmixbones(editing::mixbones::vmdmixbonesFWD, a, a, b, mixat(0.2f, false));
     }},
    {"key insertion",
     [](const trackref& a, const trackref&, const trackref&) {
         editing::insertsetup s;
         s.admittance = 0.05f;
         s.axis = mathematics::quat{0.3f, 1.0f, 0.3f, 0.0f};
         return editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe00, a, s);
     }},
    {"twist separation",
     [](const trackref& a, const trackref&, const trackref& d) {
         editing::tunesetup s;
         s.axis = mathematics::quat{0.3f, 1.0f, 0.3f, 0.0f};
         s.name = "twist";
         return editing::vmdaxistune(editing::axistune::vmdaxistune00, a, d, s);
     }},
};

class Growth : public testsupport::CleanState {};

// A step's result and console text on the three tracks, run once on the tracks of every slot and once on
// the tracks sized to their keys.
struct bothruns {
    int whole = 0, sized = 0;
    std::string wholetext, sizedtext;
};

bothruns runboth(const step& run, twin& a, twin& b, twin& d) {
    bothruns r;
    {
        testsupport::ConsoleCapture cap;
        r.whole = run(a.fixed(), b.fixed(), d.fixed());
        r.wholetext = cap.text();
    }
    {
        testsupport::ConsoleCapture cap;
        r.sized = run(a.grows(), b.grows(), d.grows());
        r.sizedtext = cap.text();
    }
    return r;
}

// Each step on tracks sized to their keys gives what it gives on tracks of every slot: the same result,
// console text and keys, the keys it inserted behind and between the earlier ones, which stay intact.
TEST_F(Growth, StepsThatInsertKeysGiveSizedTracksWhatTheyGiveWholeOnes) {
    for (const stepcase& c : kSteps) {
        twin a(keys(40, 3, 7, 0.45f, 0.0f, 1.0f, "arm")), b(keys(31, 0, 9, 0.5f, 1.0f, 0.2f, "twist"));
        twin d(keys(1, 0, 1, 0.0f, 0.0f, 1.0f, "dst"));
        const bothruns r = runboth(c.run, a, b, d);
        EXPECT_EQ(r.sized, r.whole) << c.what;
        EXPECT_EQ(r.sizedtext, r.wholetext) << c.what;
        a.expectsame(c.what);
        b.expectsame(c.what);
        d.expectsame(c.what);
        // The step did insert: a track holds more keys than it was sized to.
        EXPECT_TRUE(a.sized.maxblock > 40 || b.sized.maxblock > 31 || d.sized.maxblock > 1) << c.what;
    }
}

// At the key limit a sized track refuses as a track of every slot does: a full source cannot take the
// other's frames (the mix refused, both given back), and a key insertion that fills a track ends there.
TEST_F(Growth, SizedTracksAtTheKeyLimitRefuseAsBefore) {
    const auto full = keys(motion::kTrackMaxKeys, 0, 2, 0.001f, 0.0f, 1.0f, "full");
    std::vector<vmdbonekey> filling = keys(motion::kTrackMaxKeys - 2, 0, 1, 0.0f, 0.0f, 1.0f, "arm");
    filling.push_back(keys(1, motion::kTrackMaxKeys + 200, 1, 0.0f, 0.2f, 1.0f, "arm")[0]);
    filling.back().rot = tracktest::axisangle(0.2, 1, 0.5, 2.0);
    struct limitcase {
        const char* what;
        const std::vector<vmdbonekey>& first;
        int (*run)(const trackref&, const trackref&, const trackref&);
        bool refused;  // the mix's refusal, else the keys the insertion could add
    };
    const limitcase cases[] = {
        {"mix of a full source", full,
         [](const trackref& a, const trackref& b, const trackref& d) {
             return editing::vmdmixbones(editing::mixbones::vmdmixbones, d, a, b, mixat(1.5f, false));
         },
         true},
        {"key insertion that fills the track", filling,
         [](const trackref& a, const trackref&, const trackref&) {
             editing::insertsetup s;
             s.admittance = 1e-4f;
             s.axis = mathematics::quat{0.3f, -0.2f, 0.1f, 0.0f};
             return editing::vmdautoinskeyframe(editing::autoinsert::vmdautoinskeyframe00, a, s);
         },
         false},
    };
    for (const limitcase& c : cases) {
        twin a(c.first), b(keys(2, 1, 2, 0.3f, 1.0f, 0.0f, "other")), d(keys(1, 3, 1, 0.0f, 0.0f, 1.0f, "dst"));
        const bothruns r = runboth(c.run, a, b, d);
        EXPECT_EQ(r.sized, r.whole) << c.what;
        if (c.refused) {
            EXPECT_EQ(r.sized, editing::kMixKeyLimit) << c.what;
        }
        EXPECT_EQ(r.sizedtext, r.wholetext) << c.what;
        EXPECT_NE(r.sizedtext.find("  block memory over capacity. (32767+"), std::string::npos)
            << c.what << r.sizedtext;
        EXPECT_EQ(a.sized.maxblock, motion::kTrackMaxKeys) << c.what;
        a.expectsame(c.what);
        b.expectsame(c.what);
        d.expectsame(c.what);
    }
}

}  // namespace

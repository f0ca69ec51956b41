// The macro interpreter over arbitrary script bytes and a small fixed store: the first byte picks the
// encoding, the display level and the console code page. Whatever the script holds, the stores stay
// within their capacities, every name keeps its zero byte, and every value and rotation stays finite.
#include "editing/macro.h"
#include "foundation/runstate.h"
#include "foundation/tokenstream.h"
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "platform/console.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

using motion::mot;

constexpr std::int32_t kBoneSlots = 40;
// Morph keys can double with every copy line up to the store's capacity, and a morph-value line then
// reports each of them: longer scripts only repeat that work.
constexpr std::size_t kScriptMax = 384;

void setname(char (&name)[16], const char* text) {
    std::memset(name, 0, sizeof name);
    std::memcpy(name, text, std::strlen(text));
}

void fixedstore() {
    static const char* const bones[] = {"A", "B", "\x8D\xB6\x98\x72", "A", "C", "\x8D\xB6\x98\x72"};
    // The stores as the reader leaves them: slots for the keys given, more made as keys arrive.
    if (!motion::newbonestore(kBoneSlots, 6) || !motion::reservemorphs(4)) __builtin_trap();
    for (int i = 0; i < 6; ++i) {
        motion::vmdbonekey k{};
        setname(k.name, bones[i]);
        k.frame = i * 5;
        k.pos[0] = static_cast<float>(i);
        k.rot = {0.0f, 0.6f, 0.0f, 0.8f};
        for (int b = 0; b < 64; ++b) k.bz[b] = static_cast<std::uint8_t>(b * 3);
        mot.AllVmdBones[mot.actualnumdat++] = k;
    }
    static const char* const morphs[] = {"s", "t", "\x8F\xCE\x82\xA2", "s"};
    mot.maxmorphframes = 0;
    for (int i = 0; i < 4; ++i) {
        motion::vmdmorphkey k{};
        setname(k.name, morphs[i]);
        k.frame = i * 3;
        k.value = 0.25f * static_cast<float>(i);
        mot.AllVmdMorphs[mot.maxmorphframes++] = k;
    }
}

bool hasend(const char (&name)[16]) { return std::memchr(name, 0, sizeof name) != nullptr; }

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0];
    fixedstore();
    foundation::opt.Info_displayLevel = static_cast<std::int8_t>(mode & 3);
    foundation::run.conoutcp = (mode & 4) != 0 ? 65001 : 932;
    foundation::run.jpui = foundation::run.sjiscon = (mode & 8) != 0 ? -1 : 0;
    const auto enc = (mode & 16) != 0 ? editing::macroencoding::utf8 : editing::macroencoding::sjis;
    platform::capture_begin();
    editing::macrorunmem(data + 1, std::min(size - 1, kScriptMax), enc);
    platform::capture_end();
    check(foundation::tstream.open == 0);

    check(mot.actualnumdat >= 0 && mot.actualnumdat <= mot.maxalloc - 2);
    for (std::int32_t i = 0; i < mot.actualnumdat; ++i) {
        const motion::vmdbonekey& k = mot.AllVmdBones[i];
        check(hasend(k.name) && k.frame >= 0);
        const mathematics::quat q = k.rot;
        const double len = static_cast<double>(q.x) * q.x + static_cast<double>(q.y) * q.y +
                           static_cast<double>(q.z) * q.z + static_cast<double>(q.w) * q.w;
        check(std::fabs(len - 1.0) < 1e-3);
        for (const float p : k.pos) check(std::isfinite(p));
    }
    check(mot.maxmorphframes >= 0 && mot.maxmorphframes < editing::macromorphcapacity());
    for (std::int32_t i = 0; i < mot.maxmorphframes; ++i) {
        check(hasend(mot.AllVmdMorphs[i].name));
        check(std::isfinite(mot.AllVmdMorphs[i].value));
    }
    return 0;
}

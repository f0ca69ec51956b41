// Arbitrary bytes as a VMD file: read, distribute into the channels, sort them and write the converted
// file. Nothing may crash or touch memory it does not own, whatever the bytes.
#include "fuzzfile.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"
#include "motion/vmdwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzfile::tempfile in("in");
    static const fuzzfile::tempfile out("out");
    static const bool named = (motion::initbonenames(), true);
    (void)named;
    if (!fuzzfile::write(in.path, data, size)) return 0;
    platform::capture_begin();
    if (motion::vmdreadtoMEMA(in.path.c_str()) == 0 && motion::vmdreadfromMEM() == 0) {
        for (int ch = 0; ch < motion::kChannelCount; ++ch) {
            auto& c = motion::channel(ch);
            motion::vmdsortbone(c.block.get(), 0, c.maxblock - 1, c.blockflag.get());
        }
        if (motion::mot.maxmorphframes > 0) motion::vmdsortmorph(motion::mot.AllVmdMorphs.get(), 0, motion::mot.maxmorphframes - 1);
        motion::vmdmixcopyA(out.path.c_str(), in.path.c_str());
    }
    motion::vmdfreeallbones();
    platform::capture_end();
    return 0;
}

// Arbitrary bytes as a VMD motion read from memory: read, distribute into the channels, sort them and
// write the converted file (read again from the same bytes; the output is discarded). Nothing may crash
// or touch memory it does not own, whatever the bytes.
#include "fuzzfile.h"
#include "motion/distribute.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "motion/vmdsort.h"
#include "motion/vmdwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool named = (motion::initbonenames(), true);
    (void)named;
    platform::capture_begin();
    if (motion::vmdreadtoMEMmem(data, size) == 0 && motion::vmdreadfromMEM() == 0) {
        motion::sortchannels();
        motion::vmdmixcopyA(fuzzfile::kDiscard, "");
    }
    motion::vmdfreeallbones();
    motion::mot.inputbytes = nullptr;
    // The capture stays on: capture_begin() empties it for the next input and it keeps its buffer.
    return 0;
}

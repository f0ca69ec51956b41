// Arbitrary bytes as a VMD file given to the sorted copy.
#include "fuzzfile.h"
#include "motion/vmdsortcopy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzzfile::tempfile in("sortin");
    static const fuzzfile::tempfile out("sortout");
    if (!fuzzfile::write(in.path, data, size)) return 0;
    platform::capture_begin();
    motion::vmdsortcopyA(out.path.c_str(), in.path.c_str());
    platform::capture_end();
    return 0;
}

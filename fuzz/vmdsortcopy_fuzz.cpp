// Arbitrary bytes as a VMD file given to the sorted copy.
#include "fuzzfile.h"
#include "motion/vmdsortcopy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string in = fuzzfile::path("sortin");
    static const std::string out = fuzzfile::path("sortout");
    if (!fuzzfile::write(in, data, size)) return 0;
    platform::capture_begin();
    motion::vmdsortcopyA(out.c_str(), in.c_str());
    platform::capture_end();
    return 0;
}

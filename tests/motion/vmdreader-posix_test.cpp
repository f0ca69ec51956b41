// Reading a motion whose size the system does not tell (a pipe): the bone store grows with the keys.
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using motion::mot;

class EmulatedReader : public testsupport::CleanState {};

// More keys than the room a file of unknown size starts with: every one is kept, none dropped.
TEST_F(EmulatedReader, AStoreForAFileOfUnknownSizeGrowsWithItsKeys) {
    testsupport::TempDir dir;
    const std::string fifo = dir.file("pipe.vmd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testsupport::vmddesc d;
    d.bones.resize(300000);
    for (std::size_t i = 0; i < d.bones.size(); ++i) {
        d.bones[i].name = "b";
        d.bones[i].frame = static_cast<std::int32_t>(i);
    }
    d.sections = 0;
    const std::string bytes = testsupport::buildvmd(d);
    std::thread writer([&] {
        std::FILE* f = std::fopen(fifo.c_str(), "wb");
        if (f == nullptr) return;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    });
    int r;
    {
        testsupport::ConsoleCapture cap;
        r = motion::vmdreadtoMEMA(fifo.c_str());
    }
    writer.join();
    ASSERT_EQ(r, 0);
    ASSERT_EQ(mot.actualnumdat, 300000);
    EXPECT_GE(mot.maxalloc, 300000);
    EXPECT_EQ(mot.AllVmdBones[299999].frame, 299999);
    EXPECT_EQ(mot.AllVmdBones[0].frame, 0);
    EXPECT_FALSE(mot.inputstamped);  // no file to read again
}

}  // namespace

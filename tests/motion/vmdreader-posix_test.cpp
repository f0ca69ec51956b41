// Reading a motion that holds more keys than its size promised when it was opened (a file still being
// written): the bone store grows with the keys.
#include "foundation/vmdoptions.h"
#include "motion/motionstate.h"
#include "motion/vmdreader.h"
#include "platform/textconv.h"
#include "support/support.h"
#include "support/vmdbuilder.h"

#include <fstream>
#include <string>
#include <string_view>

namespace {

using motion::mot;

class EmulatedReader : public testsupport::CleanState {};

// More keys than the room the file's size at its open gave: every one is kept, none dropped. The file
// holds its header and bone count when it is opened; the keys follow once the reader has said the model
// name (the console is quiet again after that line). The wide road reads by the system's handle, which
// finds what was added at the end, as a C stream that has met the end would not.
TEST_F(EmulatedReader, AStoreForAFileStillBeingWrittenGrowsWithItsKeys) {
    testsupport::TempDir dir;
    testsupport::vmddesc d;
    d.bones.resize(300000);
    for (std::size_t i = 0; i < d.bones.size(); ++i) {
        d.bones[i].name = "b";
        d.bones[i].frame = static_cast<std::int32_t>(i);
    }
    d.sections = 0;
    const std::string bytes = testsupport::buildvmd(d);
    constexpr std::size_t kOpened = 30 + 20 + 4;  // header, model name, bone count
    const std::string path = dir.write("growing.vmd", bytes.substr(0, kOpened));
    bool added = false;
    const auto addthekeys = [&](std::string_view text) {
        if (added || text.find("model name = ") == std::string_view::npos) return;
        added = true;
        std::ofstream(path, std::ios::binary | std::ios::app) << std::string_view(bytes).substr(kOpened);
        foundation::opt.Info_displayLevel = 0;
    };
    foundation::opt.Info_displayLevel = 4;  // "model name = ..." after the open
    int r;
    {
        testsupport::ConsoleCapture cap(addthekeys);
        r = motion::vmdreadtoMEMW(platform::utf8_to_utf16(path).c_str());
    }
    ASSERT_TRUE(added);
    ASSERT_EQ(r, 0);
    ASSERT_EQ(mot.actualnumdat, 300000);
    EXPECT_GE(mot.maxalloc, 300000);
    EXPECT_EQ(mot.AllVmdBones[299999].frame, 299999);
    EXPECT_EQ(mot.AllVmdBones[0].frame, 0);
}

}  // namespace

// Files on Windows where the system answers otherwise than the emulated one: a file another holds.
#include "platform/files.h"

#include "platform/textconv.h"
#include "support/support.h"

#include <string>

namespace {

std::u16string wide(const std::string& utf8) { return platform::utf8_to_utf16(utf8); }

// A file open for writing (shared for a deletion only) is there but does not open for reading: it is
// told apart from a missing one, with the sharing violation, by both roads.
TEST(WindowsFiles, AFileHeldByAWriterIsUnreadable) {
    testsupport::TempDir dir;
    const std::string path = dir.write("timsetup.ini", "-LA3");
    const platform::handle h = platform::createfile_write(wide(path).c_str());
    ASSERT_NE(h, platform::kInvalidHandle);
    for (const platform::readablefile& r :
         {platform::readablefileA(path.c_str()), platform::readthroughW(wide(path).c_str(), 1000)}) {
        EXPECT_EQ(r.kind, platform::filekind::unreadable);
        EXPECT_EQ(r.error, platform::kErrorSharingViolation);
    }
    EXPECT_TRUE(platform::closehandle(h));
    EXPECT_EQ(platform::readthroughA(path.c_str(), 1000).readbytes, 0);  // the write emptied it
}

}  // namespace

// Without a terminal nothing is read and no box or dialog waits (on every system).
#include "platform/dialog.h"
#include "platform/host.h"
#include "platform/terminal.h"
#include "support/support.h"

#include <string>

namespace {

TEST(NotATerminal, NothingIsReadAndBoxesTakeTheirDefaultAtOnce) {
    testsupport::resetallstate();
    EXPECT_FALSE(platform::interactive());
    EXPECT_EQ(platform::readconsolekey(), -1);
    const struct {
        unsigned flags;
        int answer;
    } cases[] = {
        {platform::kMbOk, platform::kIdOk},
        {platform::kMbOkCancel, platform::kIdOk},
        {platform::kMbYesNo, platform::kIdYes},
        {platform::kMbYesNo | platform::kMbDefButton2, platform::kIdNo},
        {platform::kMbYesNoCancel | platform::kMbDefButton3, platform::kIdCancel},
        {platform::kMbRetryCancel, platform::kIdRetry},
        {platform::kMbAbortRetryIgnore | platform::kMbDefButton3, platform::kIdIgnore},
        {platform::kMbOk | platform::kMbDefButton3, platform::kIdOk},  // no third button: the first
    };
    for (const auto& c : cases) EXPECT_EQ(platform::messagebox("c", "t", c.flags), c.answer) << c.flags;
    platform::scriptboxanswer(platform::kIdNo);
    EXPECT_EQ(platform::messagebox("c", "t", platform::kMbYesNo), platform::kIdNo);
    // A scripted default answer takes each box's own default button.
    for (int i = 0; i < 2; ++i) platform::scriptboxanswer(platform::kScriptedDefault);
    EXPECT_EQ(platform::messagebox("c", "t", platform::kMbYesNo | platform::kMbDefButton2), platform::kIdNo);
    EXPECT_EQ(platform::messagebox("c", "t", platform::kMbOkCancel), platform::kIdOk);
    EXPECT_EQ(platform::takeshownboxes().size(), 11u);
    std::string chosen;
    EXPECT_FALSE(platform::getopenfilename(platform::openfilerequest{}, chosen));
}

}  // namespace

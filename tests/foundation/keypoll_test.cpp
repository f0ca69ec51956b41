// The noted key: pollkey keeps it, getkey takes it.
#include "foundation/keypoll.h"

#include "platform/terminal.h"
#include "support/support.h"

namespace {

using KeyPoll = testsupport::CleanState;

TEST_F(KeyPoll, PollKeepsTheKeyUntilGetkeyTakesIt) {
    EXPECT_EQ(foundation::pollkey(), 0);
    platform::scriptkeys("q");
    EXPECT_EQ(foundation::pollkey(), 'q');
    EXPECT_EQ(foundation::pollkey(), 'q');  // an empty console leaves the noted key
    EXPECT_EQ(foundation::getkey(), 'q');
    EXPECT_EQ(foundation::pollkey(), 0);
    EXPECT_EQ(foundation::getkey(), 0);
}

TEST_F(KeyPoll, OneEventPerPollAndALaterKeyReplacesTheNotedOne) {
    platform::scriptkeys(std::string("ab\xE9", 3));
    EXPECT_EQ(foundation::pollkey(), 'a');
    EXPECT_EQ(foundation::pollkey(), 'b');
    EXPECT_EQ(foundation::pollkey(), static_cast<signed char>('\xE9'));  // as a signed byte
    EXPECT_EQ(foundation::getkey(), -23);
}

}  // namespace

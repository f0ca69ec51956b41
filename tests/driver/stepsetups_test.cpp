// What the driver hands the steps below it besides the settings: the console's key poll for their curve
// fits, the run's measure budget for their refining passes, and the poses the run keeps.
#include "config/modelpose.h"
#include "driver/driverstate.h"
#include "driver/mixtracks.h"
#include "driver/posesteps.h"
#include "foundation/keypoll.h"
#include "platform/terminal.h"
#include "support/support.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using StepSetups = testsupport::CleanState;

TEST_F(StepSetups, CarryTheConsolesKeyPollTheRunsMeasureBudgetAndThePoses) {
    driver::drv.start.measurebudget = 1234;
    const editing::mixsetup mix = driver::mixsettings(1.0f);
    const editing::insertsetup insert = driver::insertsettings();
    const editing::tunesetup tune = driver::tunesettings();
    const posecorrection::correctionsetup pose = driver::posesettings();
    struct row {
        const char* step;
        mathematics::keypoll poll;
        std::int64_t budget;
    } rows[] = {{"mix", mix.poll, mix.measurebudget},
                {"insert", insert.poll, insert.measurebudget},
                {"tune", tune.poll, tune.measurebudget},
                {"pose", pose.poll, 1234}};
    for (const row& r : rows) {
        EXPECT_EQ(r.budget, 1234) << r.step;
        ASSERT_FALSE(r.poll == nullptr) << r.step;
        platform::scriptkeys("q");
        EXPECT_EQ(r.poll(), 'q') << r.step;  // the key pressed at the console
        EXPECT_EQ(r.poll(), 0) << r.step;
        platform::clearscriptedkeys();
        foundation::keys.reset();
    }
    EXPECT_EQ(pose.source, &config::poses.srcmodelpose);
    EXPECT_EQ(pose.target, &config::poses.trgmodelpose);
}

}  // namespace

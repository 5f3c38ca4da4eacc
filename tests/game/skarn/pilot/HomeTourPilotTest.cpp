// The home tour's time-outs: a step's clock starts with the home state, its wait for the home screen
// included, so a home screen that never comes ends the tour naming the step.
#include <gtest/gtest.h>

#include "game/skarn/pilot/HomeTourPilot.h"
#include "tests/game/skarn/pilot/PilotTestSupport.h"

namespace skarn::test {
namespace {

class HomeTourPilotTest : public PilotTest {};

TEST_F(HomeTourPilotTest, AStepWithoutItsHomeScreenFailsAfterSixtySecondsNamingItAndOnlyFromTheHomeState) {
    struct Case {
        const char* name;
        bool atHome;
        double seconds;
        bool failed;
    };
    const Case cases[] = {
        {"before the home state no clock runs", false, 200.0, false},
        {"at home, within the step's time", true, 59.0, false},
        {"at home, past the step's time", true, 61.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gm().SetActiveState(c.atHome ? "HomeState" : "OtherState");
        lines.clear();
        HomeTourPilot tour([this](const std::string& l) { lines.push_back(l); });
        for (double t = 0.0; t <= c.seconds; t += 0.5) tour.Tick(100.0 + t);
        EXPECT_EQ(tour.Failed(), c.failed);
        EXPECT_FALSE(tour.Finished());
        if (c.failed) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(
                lines[0],
                "tour: step home not done within 60 s (waiting for the home screen; ui_home not there)");
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

} // namespace
} // namespace skarn::test

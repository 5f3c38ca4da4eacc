// The fte pilot's report of the tutorial steps it saw.
#include "game/skarn/pilot/FtePilot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skarn {
namespace {

TEST(FtePilotTest, TheStepsReadAsARangeOnlyWhenTheyRunFromOneWithoutAGap) {
    struct Case {
        std::vector<int> steps;
        std::string text;
    };
    std::vector<int> all;
    for (int i = 1; i <= 21; ++i)
        all.push_back(i);
    const Case cases[] = {
        {{}, "none"},
        {{1}, "1..1"},
        {all, "1..21"},
        {{2, 3, 4}, "2 3 4"},      // the first step missed
        {{1, 2, 4}, "1 2 4"},      // a step skipped
        {{1, 2, 2, 3}, "1 2 2 3"}, // a step seen twice
        {{1, 9, 10}, "1 9 10"},    // a jump forward, as a death before its step makes
        {{1, 2, 3, 2}, "1 2 3 2"}, // a step back
    };
    for (const Case& c : cases)
        EXPECT_EQ(FtePilot::StepsText(c.steps), c.text);
}

} // namespace
} // namespace skarn

/*
 * Puts one quality word after another under the graphics preference key and checks the level read
 * back: "high", "medium" and "low" in lower case give 10, 5 and 1, the rest give 0.
 */
#include "game/social/settings/UserSettingGraphicsLogic.h"

#include <gtest/gtest.h>

#include "platform/engine/app/Prefs.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class GraphicsLevelTest : public orn::testing::CoreFixture {};

TEST_F(GraphicsLevelTest, StoredQualityGivesTheServerLevel) {
    struct Case {
        const char* stored;
        int level;
    };
    // Must run before the loop, which leaves a value under the key.
    EXPECT_EQ(UserSettingGraphicsLogic::GetQuanliltyLevel(), 0); // nothing stored: automatic
    for (const Case& c : {Case{"high", 10}, Case{"medium", 5}, Case{"low", 1}, Case{"High", 0}, Case{"auto", 0},
                          Case{"", 0}}) {
        SCOPED_TRACE(c.stored);
        eng::Prefs::SetString(UserSettingGraphicsLogic::PREF_KEY, c.stored);
        EXPECT_EQ(UserSettingGraphicsLogic::GetQuanliltyLevel(), c.level);
    }
}

} // namespace
} // namespace skarn

// The shipped friend row and match-room slots carry the portrait widget: the row without a tier frame, the
// slots with one.
#include <gtest/gtest.h>

#include <string>

#include "framework/ui/images/OrnImage.h"
#include "game/rooms/ui/RoomTemplates.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

// Builds the friend row and the match room straight from their templates, with no frame or loading
// involved, and looks up the portrait holder at each path. Each holder is reached twice: through
// the interface, which sets the two pictures, and then through the concrete type, whose images
// show what was set.
class RoomPortraitTest : public orn::testing::CoreFixture {};

TEST_F(RoomPortraitTest, RowAndSlotsShowThePortraitAndOnlySlotsTheFrame) {
    struct Case {
        std::string path;
        bool frame;
    };
    eng::SceneObject* row = eng::SceneObject::Create("row");
    RoomTemplates::FriendRow(*row);
    eng::SceneObject* room = eng::SceneObject::Create("ui_match_room");
    RoomTemplates::MatchRoom()(*room);
    for (const auto& [root, c] :
         {std::pair{row, Case{"portrait_group/player_portrait", false}},
          std::pair{room, Case{"left_container/info_player/player_portrait", true}},
          std::pair{room, Case{"right_container/info_player/player_portrait", true}}}) {
        SCOPED_TRACE(c.path);
        eng::SceneObject* holder = ui::FindObj(root, c.path);
        ASSERT_NE(holder, nullptr);
        // Exactly one hit is required, so that the widget set here and the one read back below are
        // the same.
        const auto widgets = holder->GetComponents<IPlayerPortrait>();
        ASSERT_EQ(widgets.size(), 1u);
        // The row is given a frame name too, so its case also covers SetPortrait on a widget that
        // has no tier frame image.
        widgets[0]->SetPortrait("pic_1", "frame_1");
        auto* p = holder->GetComponent<PlayerPortrait>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->ornImage->AssetName(), "pic_1");
        EXPECT_EQ(static_cast<bool>(p->tierFrameImg), c.frame);
        if (c.frame) EXPECT_EQ(p->tierFrameImg->AssetName(), "frame_1");
    }
    eng::DestroyImmediate(row);
    eng::DestroyImmediate(room);
}

} // namespace
} // namespace skarn::test

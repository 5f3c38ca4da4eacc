// The shipped result row carries the portrait widget with its tier frame.
#include <gtest/gtest.h>

#include "framework/ui/images/OrnImage.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Tpl.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

class PlayerRowPortraitTest : public orn::testing::CoreFixture {};

TEST_F(PlayerRowPortraitTest, TheRowsPortraitShowsThePictureAndTheFrame) {
    eng::SceneObject* root = eng::SceneObject::Create("row");
    // The built template hangs its children directly under root, so the paths looked up below
    // start at root.
    BattleTemplates::PlayerRow().Builder()(*root);
    eng::SceneObject* holder = ui::FindObj(root, "player_portrait");
    ASSERT_NE(holder, nullptr);
    auto* p = holder->GetComponent<PlayerPortrait>();
    ASSERT_NE(p, nullptr);
    // One call fills two images: the first argument becomes the asset name of ornImage, the second
    // that of tierFrameImg.
    p->SetPortrait("https://pics/me.png", "frame_me");
    EXPECT_EQ(p->ornImage->AssetName(), "https://pics/me.png");
    // An assertion rather than an expectation, because the next line dereferences the frame image.
    ASSERT_TRUE(p->tierFrameImg);
    EXPECT_EQ(p->tierFrameImg->AssetName(), "frame_me");
    EXPECT_NE(ui::FindObj(root, "player_portrait/crown_img"), nullptr); // the crown stays beside the images
    eng::DestroyImmediate(root);
}

} // namespace
} // namespace skarn::test

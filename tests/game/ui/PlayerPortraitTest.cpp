// The portrait widget: the portrait image, the tier frame shown or hidden, and its place on the shipped
// card templates beside the tests' recording portrait.
#include <gtest/gtest.h>

#include "framework/ui/images/OrnImage.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/ui/UiTestSupport.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

// Adds nothing to UiTest; it only gives these tests a suite name of their own.
class PlayerPortraitTest : public UiTest {};

TEST_F(PlayerPortraitTest, AnEmptyFrameHidesTheTierFrameAndAFrameShowsIt) {
    eng::SceneObject* holder = eng::SceneObject::Create("player_portrait");
    // The second argument decides whether a tier frame image is created along with the portrait
    // image.
    PlayerPortrait* p = PlayerPortrait::Attach(*holder, true);
    p->SetPortrait("pic_1", "frame_gold");
    EXPECT_EQ(p->ornImage->AssetName(), "pic_1");
    EXPECT_TRUE(p->tierFrameImg->sceneObject()->activeSelf());
    EXPECT_EQ(p->tierFrameImg->AssetName(), "frame_gold");
    p->SetPortrait("pic_2", "");
    EXPECT_EQ(p->ornImage->AssetName(), "pic_2");
    EXPECT_FALSE(p->tierFrameImg->sceneObject()->activeSelf());
    // Setting a frame after an empty one shows that the hiding is undone by the next call and does
    // not stick.
    p->SetPortrait("pic_3", "frame_silver");
    EXPECT_TRUE(p->tierFrameImg->sceneObject()->activeSelf());
    EXPECT_EQ(p->tierFrameImg->AssetName(), "frame_silver");
    // The test created this object outside any frame, so it has to destroy it itself.
    eng::DestroyImmediate(holder);
}

TEST_F(PlayerPortraitTest, WithoutAFrameImageOnlyThePortraitIsSet) {
    eng::SceneObject* holder = eng::SceneObject::Create("player_portrait");
    PlayerPortrait* p = PlayerPortrait::Attach(*holder, false);
    // The frame name is still passed, and has to be ignored because there is no image to take it.
    p->SetPortrait("pic_1", "frame_gold");
    EXPECT_EQ(p->ornImage->AssetName(), "pic_1");
    EXPECT_FALSE(p->tierFrameImg);
    EXPECT_EQ(holder->transform()->Find(PlayerPortrait::TIER_FRAME), nullptr);
    eng::DestroyImmediate(holder);
}

TEST_F(PlayerPortraitTest, TheShippedCardsCarryItAndTheirClonesReachTheirOwnImages) {
    eng::SceneObject* root = eng::SceneObject::Create("ui_match_loading");
    // Runs the screen's builder on a bare root, so the templates can be examined without loading a
    // frame.
    skarnkit::MatchLoadingScreen().Builder()(*root);
    for (const char* card : {"left_loading_item_prefab", "right_loading_item_prefab"}) {
        SCOPED_TRACE(card);
        eng::SceneObject* src = ui::FindObj(root, std::string(card) + "/player_portrait");
        ASSERT_NE(src, nullptr);
        // The lookups of the screens reach both the real widget and the recording one.
        EXPECT_EQ(src->GetComponents<IPlayerPortrait>().size(), 2u);
        // A clone's image references must point at its own children. If they still led to the
        // template, setting the copy's portrait would paint the template, which the last check in
        // this loop rules out.
        eng::SceneObject* copy = eng::InstantiateObject(*ui::FindObj(root, card), root->transform());
        eng::SceneObject* portrait = ui::FindObj(copy, "player_portrait");
        // Goes through the interface, as a screen would, so both widgets on the object receive the
        // same call.
        for (IPlayerPortrait* pp : portrait->GetComponents<IPlayerPortrait>())
            pp->SetPortrait("pic_7", "frame_7");
        auto* real = portrait->GetComponent<PlayerPortrait>();
        ASSERT_NE(real, nullptr);
        EXPECT_EQ(real->ornImage->sceneObject()->transform()->parent(),
                  portrait->transform()); // the clone's own
        EXPECT_EQ(real->ornImage->AssetName(), "pic_7");
        EXPECT_EQ(real->tierFrameImg->AssetName(), "frame_7");
        // One call, recorded on the clone's own recorder.
        EXPECT_EQ(portrait->GetComponent<skarnkit::RecordingPortrait>()->calls.size(), 1u);
        EXPECT_EQ(src->GetComponent<PlayerPortrait>()->ornImage->AssetName(), "");
    }
    eng::DestroyImmediate(root);
}

} // namespace
} // namespace skarn::test

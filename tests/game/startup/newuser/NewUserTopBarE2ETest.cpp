// The top bar's portrait and option buttons tried as a new player would, on the real host from home: the own
// player detail after the showroom's camera, and the settings panel with its graphics popup.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "framework/core/scene/SceneMgr.h"
#include "game/config/AppDef.h"
#include "game/home/ui/HomeMap.h"
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"
#include "game/social/settings/ui/UserSettingLogic.h"
#include "game/social/user/ui/PlayerDetailFrameLogic.h"
#include "game/social/user/ui/PlayerInfoView.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/user.pb.h"
#include "tests/game/startup/newuser/ClientAtHomeFixture.h"

namespace skarn::test {
namespace {

// Drives the client from the home screen by tapping the top bar, then reads what the opened frames
// show. Both tests take the same path: StartAtHome brings the client up, Tap presses a control
// given by frame and node path, RunUntil waits until the target frame is Ready, and the checks
// then read the frame's nodes and logic. The portrait test puts its player data into social_
// before StartAtHome, so the client starts with it. The two static helpers resolve each path from
// the frame's root, so the paths in the tests are relative to that root.
class NewUserTopBarTest : public ClientAtHomeTest {
protected:
    // The result can be null when nothing matches, so the tests compare it with nullptr first
    // where a missing node should fail the test instead of crashing it.
    static eng::Text* TextAt(const std::string& frame, const std::string& path) {
        return ui::FindComp<eng::Text>(RootOf(frame), path);
    }
    // Uses activeInHierarchy, so a node under a hidden parent counts as hidden. A missing node
    // gives false too: a false result does not tell missing from hidden, while a true one proves
    // both that the node exists and that it is visible.
    static bool ShownAt(const std::string& frame, const std::string& path) {
        eng::SceneObject* o = ui::FindObj(RootOf(frame), path);
        return o != nullptr && o->activeInHierarchy();
    }
};

TEST_F(NewUserTopBarTest, ThePortraitShowsTheOwnDetailOnceTheShowroomCameraHasTurned) {
    // The player's own numbers in the social world: 8 ranked matches with 6 wins, 7 kills and 2 deaths.
    std::optional<proto::UserProfile> own = social_->Player("u1");
    // own is dereferenced from here on, so an absent player has to end the test.
    ASSERT_TRUE(own.has_value());
    // Read back below as the popularity count "12".
    own->set_like(12);
    proto::BattleStatisticInfo* ranked = own->add_battlestats();
    ranked->set_type(PlayerInfoView::RANK_STATS_TYPE);
    ranked->set_matchcnt(8);
    ranked->set_win(6);
    ranked->set_kill(7);
    ranked->set_dead(2);
    // own is a copy, so the edits above reach the social world only when the profile is handed
    // back here, before the client starts.
    social_->AddPlayer(*own);
    ASSERT_TRUE(StartAtHome());
    auto* map = Gm().SceneMgr().GetMap<HomeMap>();
    // The state handler below calls through map, so a null map has to stop the test here.
    ASSERT_NE(map, nullptr) << "home shows the showroom";
    // What the camera had done when the frame began to show.
    std::string cameraAtShow;
    float cameraTimeAtShow = 0.0f;
    bool shownBeforeCamera = false;
    // The camera is sampled inside the handler, at the moment the frame enters TransitionIn. By
    // the time RunUntil returns the camera could have finished its move, and a frame shown too
    // early would go unnoticed.
    const auto handler = Fm().AddStateChangedHandler([&](const orn::GUIFrameInfoPtr& info, FS s) {
        if (!info || info->ID != PlayerDetailFrameLogic::RES_ID || s != FS::TransitionIn) return;
        // Without an animator the name stays empty, and the search for STATE_AVATAR below then
        // fails the test.
        eng::Animator* anim = map->ExhibitionAnimator();
        cameraAtShow = anim ? anim->currentStateName() : std::string();
        cameraTimeAtShow = anim ? anim->GetCurrentAnimatorStateInfo().normalizedTime : 0.0f;
        // A trigger that is still set has not been consumed by the animator, which means the turn
        // to the avatar had not begun when the frame appeared.
        shownBeforeCamera = anim != nullptr && anim->IsTriggerSet(HomeMap::TO_AVATAR);
    });
    // In game time, as the frame's wait for the camera runs: a loaded machine's long frames stretch the wall.
    const std::int64_t start = eng::Time::timeNs();
    Tap("ui_top_bar", "container/user_profile_container/player_portrait");
    ASSERT_TRUE(RunUntil([&] { return Ready(PlayerDetailFrameLogic::RES_ID); }));
    // The handler writes to this test's locals by reference; taking it off here also keeps the
    // samples as they were when the frame was shown.
    Fm().RemoveStateChangedHandler(handler);
    // Staying under the limit shows that the frame opened on the camera's answer and not because
    // the wait ran out. The 64-bit operand matters: 3 seconds would already be 3,000,000,000 ns,
    // beyond a 32-bit int.
    EXPECT_LT(eng::Time::timeNs() - start,
              std::int64_t{PlayerDetailFrameLogic::kShowroomWaitSeconds} * 1'000'000'000);
    EXPECT_EQ(Logged("showroom camera did not answer"), 0);
    EXPECT_FALSE(shownBeforeCamera) << "the frame waits for the camera's turn to the avatar";
    // At the end of its move to the avatar, or already resting there.
    EXPECT_NE(cameraAtShow.find(HomeMap::STATE_AVATAR), std::string::npos) << cameraAtShow;
    // A name that contains STATE_AVATAR without being equal to it is taken as the move towards it.
    // A normalizedTime of 1.0 is one full play of that clip, so 0.6 would mean the frame appeared
    // in the middle of the move.
    if (cameraAtShow != HomeMap::STATE_AVATAR) EXPECT_GE(cameraTimeAtShow, 1.0f) << cameraAtShow;

    auto* logic = LogicOf<PlayerDetailFrameLogic>(PlayerDetailFrameLogic::RES_ID);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(logic->CurProfile().uid(), "u1");
    EXPECT_EQ(logic->InfoView()->CurStyle(), PlayerInfoView::DetailStyle::eMyself);
    const std::string info = "tab_panel/con/con_tab_content/info_content/";
    const std::string card = info + "left_container/player_name_card/";
    ASSERT_NE(TextAt(PlayerDetailFrameLogic::RES_ID, card + "info_aligner/name_container/player_name"), nullptr);
    EXPECT_EQ(TextAt(PlayerDetailFrameLogic::RES_ID, card + "info_aligner/name_container/player_name")->text(),
              own->name());
    EXPECT_EQ(TextAt(PlayerDetailFrameLogic::RES_ID,
                     info + "right_container/player_popularity_info/bottom_container_myself/my_popularity/count")
                  ->text(),
              "12");
    const auto& stats = logic->InfoView()->StatisticsItems();
    // The loop below indexes values by the same i, so that array needs exactly STATISTICS_ITEM_NUM
    // entries; a size mismatch stops the test before any read past its end.
    ASSERT_EQ(stats.size(), static_cast<std::size_t>(PlayerInfoView::STATISTICS_ITEM_NUM));
    // From the ranked record above: 8 matches, 6 / 8 = 75% wins, then after the "0" come 7 kills,
    // 2 deaths and 7 / 2 = 3.50.
    const char* const values[] = {"8", "75%", "0", "7", "2", "3.50"};
    for (std::size_t i = 0; i < stats.size(); ++i) {
        ASSERT_NE(stats[i].Get(), nullptr) << i;
        EXPECT_EQ(stats[i]->valueTxt->text(), values[i]) << i;
    }
    EXPECT_EQ(NotShipped(), 0);
}

TEST_F(NewUserTopBarTest, TheOptionButtonShowsTheSettingsWithTheWorldsSwitchesAndOpensTheGraphicsPopup) {
    ASSERT_TRUE(StartAtHome());
    Tap("ui_top_bar", "container/button_container/option_btn");
    ASSERT_TRUE(RunUntil([&] { return Ready(UserSettingLogic::ID); }));
    ASSERT_NE(LogicOf<UserSettingLogic>(UserSettingLogic::ID), nullptr) << "HomeView's factory builds the logic";
    const std::string system = "vertical_tab_panel/con/con_tab_content/System/";
    // The default world's record has Sound and Music "y": both switches read on, without their "off" image.
    for (const char* sw : {"Music", "Sound"}) {
        SCOPED_TRACE(sw);
        EXPECT_FALSE(ShownAt(UserSettingLogic::ID, system + sw + "/Image"));
        ASSERT_NE(TextAt(UserSettingLogic::ID, system + sw + "/IconText/Text"), nullptr);
        EXPECT_EQ(TextAt(UserSettingLogic::ID, system + sw + "/IconText/Text")->text(),
                  seams::LocString("ID_USER_SETTING_SWITCH_ON"));
    }
    // The loop compares the label with LocString itself, which would also hold if both sides gave
    // the same wrong text. This literal pins the real wording.
    EXPECT_EQ(seams::LocString("ID_USER_SETTING_SWITCH_ON"), "On") << "the packaged text table";
    ASSERT_NE(TextAt(UserSettingLogic::ID, system + "Bottom/Version"), nullptr);
    EXPECT_EQ(TextAt(UserSettingLogic::ID, system + "Bottom/Version")->text(), "Version " + AppDef::Version);

    // This tap goes to the settings frame and not to the top bar, so it depends on the first wait
    // having made that frame Ready.
    Tap(UserSettingLogic::ID, system + "Graphics");
    ASSERT_TRUE(RunUntil([&] { return Ready(UserSettingGraphicsLogic::ID); }));
    EXPECT_NE(LogicOf<UserSettingGraphicsLogic>(UserSettingGraphicsLogic::ID), nullptr);
    EXPECT_TRUE(ShownAt(UserSettingGraphicsLogic::ID, "Body/Scroll View/Viewport/Content/Auto"));
    EXPECT_EQ(NotShipped(), 0);
}

} // namespace
} // namespace skarn::test

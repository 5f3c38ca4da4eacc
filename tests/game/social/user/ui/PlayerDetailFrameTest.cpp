/*
 * Drives the player detail frame as a whole through its static open call: the profile fetch, the
 * showroom's turn, the showing, a refresh in place, the hiding and the destruction. The tests step
 * the host until a condition holds and then read the frame's state, the showroom's recorded calls
 * and the counters of the screen blocker. A held showroom callback stops an open between the
 * profile's answer and the frame's appearance. The blocker's two counters are compared with each
 * other, because a finished open must have unblocked as often as it blocked.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnTabs.h"
#include "tests/game/social/user/ui/PlayerDetailFixture.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

// Matches whole strings only, so a call recorded with other arguments does not count.
int Count(const std::vector<std::string>& v, const std::string& s) {
    return static_cast<int>(std::count(v.begin(), v.end(), s));
}

TEST_F(PlayerDetailTest, FirstOpenCreatesTheFrameOnThePanelLayerOnTheInfoTab) {
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    orn::GUIFrame* f = fm().GetFrame(Logic::RES_ID);
    EXPECT_EQ(f->FrameInfo()->ClosedType, orn::GUIFrameClosedType::OutOfScreen);
    EXPECT_EQ(f->FrameInfo()->Layer, fm().GetGUIFrameLayer("ui_panel"));
    EXPECT_EQ(l->TabPanelCurSelectIndex(), 0);
    EXPECT_TRUE(ui::FindObj(DetailRoot(), "tab_panel/con/con_tab_content/info_content")->activeInHierarchy());
    EXPECT_FALSE(ui::FindObj(DetailRoot(), "tab_panel/con/con_tab_content/avatar_content")->activeSelf());
    EXPECT_EQ(TextOf(Card("info_aligner/name_container/player_name")), "Second");
    // The screen was blocked for the fetch and is free again.
    EXPECT_GT(blocker.blocks, 0);
    EXPECT_EQ(blocker.blocks, blocker.unblocks);
    // A second request would mean that the frame or its first tab fetches the profile again after
    // the open already did.
    EXPECT_EQ(social->Requests("/user/profile").size(), 1u);
}

TEST_F(PlayerDetailTest, TheShowroomTurnsToTheAvatarBeforeTheFrameShows) {
    struct Case {
        bool instant;
        std::string focus;
    };
    // The last digit of the focus record follows the instant flag. The first pass creates the
    // frame and the second reuses the hidden one, so both ways have to wait for the showroom.
    for (const Case& c : {Case{false, "Focus:0:0"}, Case{true, "Focus:0:1"}}) {
        SCOPED_TRACE(c.instant);
        calls.clear();
        showroom->hold = true;
        Logic::Open("u2", c.instant);
        ASSERT_TRUE(StepUntil([&] { return showroom->pending != nullptr; }));
        Quiet(5);
        EXPECT_NE(StateOf(Logic::RES_ID), FS::Ready);
        EXPECT_EQ(Count(calls, c.focus), 1);
        EXPECT_GE(Count(calls, "UpdateAvatarModel:"), 1) << "the profile's (empty) avatar is loaded";
        auto cb = std::move(showroom->pending);
        // Cleared by hand after the move, so that the next pass's wait for a pending callback
        // cannot end on the old one.
        showroom->pending = nullptr;
        cb();
        EXPECT_TRUE(StepUntil([&] { return StateOf(Logic::RES_ID) == FS::Ready; }));
        // The frame has to be hidden before the next pass, since an open while it is shown only
        // refreshes it and makes no transition to wait for.
        fm().Close(Logic::RES_ID);
        EXPECT_TRUE(StepUntil([&] { return StateOf(Logic::RES_ID) == FS::Hide; }));
    }
}

TEST_F(PlayerDetailTest, AShowroomThatNeverAnswersShowsTheFrameAfterTheWait) {
    showroom->hold = true;
    Logic::Open("u2", false);
    ASSERT_TRUE(StepUntil([&] { return showroom->pending != nullptr; }));
    // The two steps bracket the wait: half a second before its end the frame must still be held
    // back, half a second after it the frame may come up.
    th().StepFor(Logic::kShowroomWaitSeconds - 0.5);
    EXPECT_NE(StateOf(Logic::RES_ID), FS::Ready);
    th().StepFor(1.0);
    EXPECT_TRUE(StepUntil([&] { return StateOf(Logic::RES_ID) == FS::Ready; }));
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "showroom camera did not answer"));
    // The late answer finds the frame shown and does nothing.
    auto cb = std::move(showroom->pending);
    showroom->pending = nullptr;
    cb();
    th().Step(5);
    EXPECT_EQ(StateOf(Logic::RES_ID), FS::Ready);
}

TEST_F(PlayerDetailTest, WithoutAShowroomTheFrameShowsAtOnce) {
    gm().SceneMgr().SetMap(nullptr);
    // The scene manager owned the map, so the fixture's raw pointer must not outlive it.
    showroom = nullptr;
    ASSERT_NE(OpenDetail("u2"), nullptr);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "showroom camera did not answer"));
}

TEST_F(PlayerDetailTest, AFailedFetchShowsOneToastAndKeepsWhatWasOpen) {
    social->FailPath("/user/profile", 1500);
    Logic::Open("u2", false);
    ASSERT_TRUE(Answered());
    Quiet(5);
    EXPECT_EQ(fm().GetFrame(Logic::RES_ID), nullptr);
    EXPECT_EQ(toast.texts.size(), 1u);

    // Code 0 lifts the failure, and the next open succeeds.
    social->FailPath("/user/profile", 0);
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    social->FailPath("/user/profile", 1500);
    // The first open already left the counters balanced, so the wait below also needs a block
    // newer than this one.
    const int before = blocker.blocks;
    Logic::Open("u3", false);
    ASSERT_TRUE(StepUntil([&] { return blocker.blocks > before && blocker.blocks == blocker.unblocks; }));
    Quiet(5);
    EXPECT_EQ(Detail(), l);
    EXPECT_EQ(l->CurProfile().uid(), "u2");
    EXPECT_EQ(toast.texts.size(), 2u);
}

TEST_F(PlayerDetailTest, AnOpenWhileShownRefreshesInPlaceAndResetsTheIndex) {
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    l->TabPanel()->Select(2);
    EXPECT_EQ(l->TabPanelCurSelectIndex(), 2);
    // The handler is added after the first open has finished, so the list holds only transitions
    // caused by the second one.
    std::vector<FS> states;
    const auto id = fm().AddStateChangedHandler([&](const orn::GUIFrameInfoPtr& info, FS s) {
        if (info && info->ID == Logic::RES_ID) states.push_back(s);
    });
    Logic::Open("u3", true);
    ASSERT_TRUE(StepUntil([&] { return l->CurProfile().uid() == "u3"; }));
    Quiet(5);
    // The handler refers to a local vector and has to go before that vector does.
    fm().RemoveStateChangedHandler(id);
    EXPECT_TRUE(states.empty()) << "no new transition";
    EXPECT_EQ(Detail(), l);
    EXPECT_EQ(l->TabPanelCurSelectIndex(), 0);
    EXPECT_EQ(TextOf(Card("info_aligner/name_container/player_name")), "Third");
}

TEST_F(PlayerDetailTest, AReopenAfterLeavingOnTheAvatarTabStartsOnTheInfoTab) {
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    l->TabPanel()->Select(2);
    fm().Close(Logic::RES_ID);
    ASSERT_TRUE(StepUntil([&] { return StateOf(Logic::RES_ID) == FS::Hide; }));
    // The same logic object comes back, so the tab index was reset by the opening and not by a new
    // object starting at 0.
    ASSERT_EQ(OpenDetail("u1"), l);
    EXPECT_EQ(l->TabPanelCurSelectIndex(), 0);
    EXPECT_TRUE(ui::FindObj(DetailRoot(), "tab_panel/con/con_tab_content/info_content")->activeSelf());
    EXPECT_FALSE(ui::FindObj(DetailRoot(), "tab_panel/con/con_tab_content/avatar_content")->activeSelf());
}

TEST_F(PlayerDetailTest, EachTabShowSetsTheIndexAndShowsTheProfilesAvatar) {
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    // Tab 0 is already selected after the opening, so it comes last to make each selection a real
    // change.
    for (int i : {1, 2, 0}) {
        calls.clear();
        l->TabPanel()->Select(i);
        EXPECT_EQ(l->TabPanelCurSelectIndex(), i);
        // Every tab puts the profile's avatar back on the stage.
        EXPECT_EQ(Count(calls, "UpdateAvatarModel:"), 1) << i;
    }
}

TEST_F(PlayerDetailTest, DestroyingTheFrameRemovesEveryBusHandlerOfTheViewsAndCards) {
    orn::EventMgr& bus = gm().EventMgr();
    // The order matters: before[3] below is the count for the player avatar event.
    const std::vector<std::string_view> names = {
        GGE::USER_PROFILE_FLAG_CHANGED, GGE::USER_PROFILE_NICKNAME_CHANGED,
        GGE::USER_PROFILE_DISPLAY_AVATAR_CHANGED, GGE::USER_PROFILE_PLAYER_AVATAR_CHANGED};
    // Others may listen to these events too, so the counts are compared with this starting point
    // and not with zero.
    std::vector<std::size_t> before;
    for (std::string_view n : names)
        before.push_back(bus.HandlerCount(n));
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    // Brings up the avatar tab so that its cards subscribe; otherwise there would be less for the
    // destruction to remove.
    l->TabPanel()->Select(2);
    th().Step(3);
    EXPECT_GT(bus.HandlerCount(GGE::USER_PROFILE_PLAYER_AVATAR_CHANGED), before[3]) << "the cards listen";
    fm().Destroy(Logic::RES_ID);
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(Logic::RES_ID) == nullptr; }));
    th().Step(2);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(bus.HandlerCount(names[i]), before[i]) << names[i];
}

TEST_F(PlayerDetailTest, ATabAnimationBlocksTheScreenFromItsBeginToItsEnd) {
    Logic* l = OpenDetail("u2");
    ASSERT_NE(l, nullptr);
    const int blocks = blocker.blocks;
    const int unblocks = blocker.unblocks;
    l->TabPanel()->TransitionBegin();
    EXPECT_EQ(blocker.blocks, blocks + 1);
    EXPECT_EQ(blocker.unblocks, unblocks);
    l->TabPanel()->TransitionEnd();
    // The begin raised the difference of the two counters by one, and the end has to bring it
    // back.
    EXPECT_EQ(blocker.blocks - blocker.unblocks, blocks - unblocks);
}

} // namespace
} // namespace skarn::test

/*
 * Exercises the friends frame as a whole: opening, hiding and destroying it, switching its tabs,
 * and the traffic this causes. Data reaches the rows in two ways, through the list request that a
 * tab sends when it is shown and through events that the model emits on a change, and the tests
 * separate the two by holding answers at the server or by changing the model directly. Closing
 * only hides the frame, which keeps listening until it is destroyed. Most checks compare request,
 * handler or toast counts with a value taken beforehand, so the order of reading, acting and
 * waiting matters.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "tests/game/social/friends/ui/FriendsFixture.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

class FriendFrameTest : public FriendsTest {};

TEST_F(FriendFrameTest, OpeningRegistersItsTitleHidesTheShowroomModelsAndLoadsTheDefaultTab) {
    for (bool showroom : {true, false}) {
        SCOPED_TRACE(showroom ? "showroom map" : "another map");
        std::vector<std::string> calls;
        if (showroom) {
            auto map = std::make_unique<FriendShowroom>(&calls);
            map->log = &calls;
            gm().SceneMgr().SetMap(std::move(map));
        } else {
            gm().SceneMgr().SetMap(nullptr);
        }
        social->SetFriends("u1", L({F("u2"), F("u3")}));
        // Parks the list answer at the server, so the loading mark can be seen before the rows
        // replace it.
        social->HoldPath(FriendController::LIST_PATH);
        // The first pass has no frame yet and creates one with its logic; the second reopens the
        // same frame by its id. The single title registration checked at the end relies on both
        // paths being taken.
        if (fm().GetFrame(FriendFrameLogic::ID) == nullptr)
            fm().Open(FriendFrameLogic::MakeFrameInfo(std::make_shared<FriendFrameLogic>()));
        else
            fm().Open(FriendFrameLogic::ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) == FS::Ready; }));
        EXPECT_TRUE(FActive(ListPath(0) + "/Bottom/Loading")) << "up until the answer";
        // The hold is lifted for later requests first, then the answers already parked are let go.
        social->HoldPath(FriendController::LIST_PATH, false);
        server->ReleaseStalled();
        ASSERT_TRUE(Loaded(0));
        th().Step(3);
        EXPECT_EQ(Rows(0).size(), 2u);
        // Read before the frame is closed, so the list holds just what the opening asked of the
        // map.
        if (showroom)
            EXPECT_EQ(calls, (std::vector<std::string>{"EnableCarModel:000", "EnableAvatarModel:0"}));
        else
            EXPECT_TRUE(calls.empty());
        fm().Close(FriendFrameLogic::ID);
        // The next pass waits for Ready, and a frame that had not yet left that state could
        // satisfy it too early.
        ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) != FS::Ready; }));
    }
    ASSERT_FALSE(topBar->styles.empty());
    EXPECT_EQ(topBar->styles.front(), "ui_friends:6:" + seams::LocString("ID_FRIEND_SYSTEM_TITLE"));
    EXPECT_EQ(topBar->styles.size(), 1u) << "registered once, at root load";
}

TEST_F(FriendFrameTest, EveryShowingOfAListTabAsksItsListAgain) {
    OpenFriends();
    SelectTab(1);
    ASSERT_TRUE(Loaded(1));
    SelectTab(3);
    ASSERT_TRUE(Loaded(3));
    SelectTab(1);
    ASSERT_TRUE(Loaded(1));
    // Gives surplus requests time to arrive before the counts are read: tab 1 was shown twice and
    // tab 3 once, hence 2 and 1.
    Quiet();
    EXPECT_EQ(social->Requests(FriendController::REQUEST_LIST_PATH).size(), 2u);
    EXPECT_EQ(social->Requests(FriendController::BLACK_LIST_PATH).size(), 1u);
}

// The panel re-selects its default tab on enable, on start and at the transition; the list is asked once.
TEST_F(FriendFrameTest, AnOpeningAsksItsTabsListOnce) {
    social->SetFriends("u1", L({F("u2")}));
    // The first opening loads the frame and the second shows the hidden one again; each has to
    // come down to one request.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        // Requests add up over the whole test, so each opening is measured as the difference from
        // this value.
        const std::size_t before = social->Requests(FriendController::LIST_PATH).size();
        OpenFriends();
        Quiet();
        EXPECT_EQ(social->Requests(FriendController::LIST_PATH).size() - before, 1u);
        EXPECT_EQ(Rows(0).size(), 1u);
        fm().Close(FriendFrameLogic::ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) != FS::Ready; }));
    }
}

// The frame and its list tabs listen from the root's load to the frame's destruction, each event once.
TEST_F(FriendFrameTest, TheFrameAndItsListsListenOnceUntilTheFrameIsDestroyed) {
    const std::string_view names[] = {GGE::FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED,
                                      GGE::FRIEND_SYSTEM_FRIEND_LIST_CHANGED,
                                      GGE::FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED, GGE::FRIEND_SYSTEM_BLACK_LIST_CHANGED};
    const auto counts = [&] {
        std::vector<std::size_t> n;
        for (std::string_view name : names)
            n.push_back(gm().EventMgr().HandlerCount(name));
        return n;
    };
    // Taken before the first opening. Other listeners may already be registered for these events,
    // so the checks are relative: each count must be exactly one higher while the frame exists.
    const std::vector<std::size_t> base = counts();
    std::vector<std::size_t> once = base;
    for (std::size_t& n : once)
        ++n;
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        OpenFriends();
        EXPECT_EQ(counts(), once);
        fm().Close(FriendFrameLogic::ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) != FS::Ready; }));
        th().Step(3);
        // A second registration on reopening would show here as base plus two, a removal on hiding
        // as base.
        EXPECT_EQ(counts(), once) << "a hidden frame still follows its lists";
    }
    fm().Destroy(FriendFrameLogic::ID);
    th().Step(3);
    ASSERT_EQ(fm().GetFrame(FriendFrameLogic::ID), nullptr);
    // Back to the starting counts, so no handler outlives the frame it would call into.
    EXPECT_EQ(counts(), base);
}

TEST_F(FriendFrameTest, AFriendListSuccessClearsTheNewFriendDotAndAFailureKeepsIt) {
    struct Case {
        const char* name;
        std::vector<proto::FriendRes> friends;
        // 0 lets the list request succeed; another value is the error code the server answers
        // with.
        std::int32_t failCode;
        std::int32_t dotAfter;
    };
    // The dot starts at 2 in each case. An empty list is still a successful answer and clears it;
    // only the error 1500 leaves the 2 in place.
    const Case cases[] = {{"empty list", {}, 0, 0}, {"one friend", {F("u2")}, 0, 0}, {"failure", {F("u2")}, 1500, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        social->SetFriends("u1", L(c.friends));
        social->FailPath(FriendController::LIST_PATH, c.failCode);
        counts->SetNotificationCount(GameNotificationIDs::FRIEND_NEW_FRIEND, 2);
        // Shown toasts pile up over the cases, so only growth from here on counts for the current
        // one.
        const std::size_t toasts = hooks.toast.shown.size();
        OpenFriends();
        Quiet();
        EXPECT_EQ(counts->GetNotificationCount(GameNotificationIDs::FRIEND_NEW_FRIEND), c.dotAfter);
        EXPECT_EQ(hooks.toast.shown.size() > toasts, c.failCode != 0) << "the shared error toast";
        fm().Close(FriendFrameLogic::ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) != FS::Ready; }));
    }
}

TEST_F(FriendFrameTest, TheRequestCornerFollowsTheCountAndIgnoresOtherBodies) {
    OpenFriends();
    // Tab 1 is the request list, and its button carries the corner with the number.
    auto* button = Friends()->TabPanel()->datas[1].tabButton.Get();
    ASSERT_NE(button, nullptr);
    model->SetNewFriendReqCount(3);
    th().Step(2);
    EXPECT_TRUE(button->iconCorner->sceneObject()->activeSelf());
    EXPECT_EQ(button->txtCorner->text(), "3");
    // One event with a string as its body and one with no body at all. Both reach the frame's
    // handler, which must check the type before it reads the number; the corner stays at 3.
    gm().EventMgr().EmitEvent(
        orn::GeneralEvent(std::string(GGE::FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED), std::any(std::string("9"))));
    gm().EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED)));
    th().Step(2);
    EXPECT_EQ(button->txtCorner->text(), "3") << "a body that is not an int is ignored";
    // A count of zero hides the corner instead of showing "0".
    model->SetNewFriendReqCount(0);
    th().Step(2);
    EXPECT_FALSE(button->iconCorner->sceneObject()->activeSelf());

    // The opening sets it from the model.
    fm().Close(FriendFrameLogic::ID);
    ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) != FS::Ready; }));
    model->SetNewFriendReqCount(5);
    // The hidden frame still listens and may already have put the 5 there. Wiping the corner after
    // the model has changed leaves the opening as the only source of the number checked below.
    button->SetCornerNumber(0);
    OpenFriends();
    EXPECT_EQ(button->txtCorner->text(), "5");
}

TEST_F(FriendFrameTest, TheListsFollowTheModelWhileTheFrameIsHidden) {
    social->SetFriends("u1", L({F("u2"), F("u3")}));
    OpenFriends();
    fm().Close(FriendFrameLogic::ID);
    ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) != FS::Ready; }));
    // The opening's list answers land first, so none of them replaces the list changed below.
    Quiet(40);
    // These go into the model alone; the server still has just u2 and u3 for u1. A list answer
    // after this point would therefore drop u4 again and bring the 3 rows expected below down to
    // 2.
    model->AddPlayerToFriendList(F("u4"));
    model->AddNewFriendRequest(F("u5"));
    // Answers held: what the rows show comes from the events received while hidden.
    social->HoldPath(FriendController::LIST_PATH);
    social->HoldPath(FriendController::REQUEST_LIST_PATH);
    fm().Open(FriendFrameLogic::ID);
    ASSERT_TRUE(StepUntil([&] { return StateOf(FriendFrameLogic::ID) == FS::Ready; }));
    th().Step(3);
    EXPECT_EQ(Rows(0).size(), 3u);
    SelectTab(1);
    th().Step(3);
    EXPECT_EQ(Rows(1).size(), 1u);
    // The checks are done, so the parked answers may now arrive and replace the lists.
    social->HoldPath(FriendController::LIST_PATH, false);
    social->HoldPath(FriendController::REQUEST_LIST_PATH, false);
    server->ReleaseStalled();
}

TEST_F(FriendFrameTest, EveryFriendListRefreshPostsTheStateUpdateAndAFailureIsOnlyLogged) {
    auto updates = [&] { return social->Requests(FriendController::UPDATE_PATH).size(); };
    OpenFriends();
    Quiet();
    // Each list answer gives two: the model's list event and the show step's refresh.
    const std::size_t opened = updates();
    EXPECT_GE(opened, 2u);
    // Tied to the number of list requests and not to a fixed 2, so the check holds however many of
    // them the opening sent.
    EXPECT_EQ(opened, 2 * social->Requests(FriendController::LIST_PATH).size());
    // Changing the model directly raises only its list event, with no show step behind it, so one
    // post is added and not two.
    model->UpdateFriendList(L({F("u2")}));
    Quiet();
    ASSERT_EQ(updates(), opened + 1);
    social->FailPath(FriendController::UPDATE_PATH, 1234);
    // Taken before the failing update; the log line is the only trace the failure may leave,
    // unlike a failed list request, which does raise a toast.
    const std::size_t toasts = hooks.toast.shown.size();
    model->UpdateFriendList(L({F("u3")}));
    ASSERT_TRUE(StepUntil([&] { return th().HasLine(eng::LogKind::Error, "UpdateFriendsState failed. errorcode= 1234"); }));
    Quiet();
    EXPECT_EQ(hooks.toast.shown.size(), toasts);
}

TEST_F(FriendFrameTest, HeadersAndEmptyTextsFollowTheViewType) {
    // Set before the frame opens, because the header of the friend list shows the limit next to
    // the number of friends.
    model->FriendListLimit = 50;
    struct Case {
        int tab;
        const char* emptyId;
        std::string header; // "" where the layout's text stays
    };
    const std::string args2[] = {"1", "50"};
    const std::string args1[] = {"1"};
    // The expected headers are those for a single entry: 1 of 50 friends, and 1 request. Tab 2 is
    // left out and serves below as the place to switch away to.
    const Case cases[] = {
        {0, "ID_FRIEND_SYSTEM_EMPTY_FRIEND_LIST", orn::Localization::GetLocFormatString("ID_FRIEND_SYSTEM_FRIEND_NUM_FORMAT", args2)},
        {1, "ID_FRIEND_SYSTEM_EMPTY_FRIEND_REQ_LIST",
         orn::Localization::GetLocFormatString("ID_FRIEND_SYSTEM_FRIEND_REQUEST_COUNT_FORMAT", args1)},
        {3, "ID_FRIEND_SYSTEM_EMPTY_BLACK_LIST", ""},
    };
    OpenFriends();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        SelectTab(c.tab);
        ASSERT_TRUE(Loaded(c.tab));
        th().Step(3);
        auto* view = FAt<orn::OrnDynamicScrollView>(ListPath(c.tab) + "/Bottom/ScrollView");
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->emptyListLabel(), nullptr);
        EXPECT_EQ(view->emptyListLabel()->text(), seams::LocString(c.emptyId));
        EXPECT_FALSE(FActive(ListPath(c.tab) + "/Top")) << "an empty list hides the header";

        // Only the list of the current tab is filled, so the tabs still to come are found empty
        // when their turn arrives.
        const proto::FriendListRes one = L({F("u2")});
        if (c.tab == 0) social->SetFriends("u1", one);
        if (c.tab == 1) social->SetFriendRequests("u1", one);
        if (c.tab == 3) social->SetBlackList("u1", one);
        // Seeding changes the server alone. Leaving the tab and coming back makes it ask for its
        // list again, which brings the entry to the client.
        SelectTab(2);
        SelectTab(c.tab);
        ASSERT_TRUE(Loaded(c.tab));
        th().Step(3);
        EXPECT_TRUE(FActive(ListPath(c.tab) + "/Top")) << "back with the first entry";
        const std::string header = FAt<eng::Text>(ListPath(c.tab) + "/Top/Right/Text")->text();
        if (!c.header.empty()) EXPECT_EQ(header, c.header);
        else EXPECT_EQ(header, "");
    }
}

} // namespace
} // namespace skarn::test

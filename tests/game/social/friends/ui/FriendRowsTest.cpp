/*
 * Plays the rows of the friends screen from server list to button click. Most tests seed the
 * social world with lists, open the frame, find a row by uid and click its buttons, then compare
 * the row, the model, the server's lists and the toasts. Others put lists straight into the model
 * and bind a row by hand with SetData, which shows what a row keeps or drops when it is reused.
 * Answers arrive over several frames, so lists are seeded before the tab that loads them opens,
 * and a result is awaited before it is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "tests/game/social/friends/ui/FriendsFixture.h"

namespace skarn::test {
namespace {

using Style = FriendInfoItem::InfoStyle;

// The order is part of the tests: they click by index (0 gift, 1 chat, 2 accept, 3 reject, 4
// remove) and compare the result of Buttons by position. A new button belongs at the end, with one
// more value in each expected vector.
const char* const BUTTONS[] = {"ButtonContainer/GiftButton", "ButtonContainer/ChatButton",
                               "ButtonContainer/AcceptButton", "ButtonContainer/RejectButton",
                               "ButtonContainer/RemoveButton"};

class FriendRowsTest : public FriendsTest {
protected:
    // Reads each button's own active flag through On, so a hidden parent does not turn the answer
    // false. A path that is not found reads as false too.
    std::vector<bool> Buttons(FriendInfoItem* row) {
        std::vector<bool> out;
        for (const char* b : BUTTONS)
            out.push_back(On(row, b));
        return out;
    }
    // Looks rows up by uid because a pooled row can be bound to another entry. Rows without data
    // are skipped, and nullptr comes back when no bound row has the uid.
    FriendInfoItem* RowOf(int tab, const std::string& uid) {
        for (FriendInfoItem* r : Rows(tab))
            if (r->Data() && r->Data()->uid() == uid) return r;
        return nullptr;
    }
    // Opens the frame on `tab` with its list answered.
    void OpenOn(int tab) {
        // OpenFriends already waits for tab 0, so only another tab has to be selected and awaited
        // here. The ASSERT leaves just this helper; the calling test goes on after it.
        OpenFriends();
        if (tab != 0) {
            SelectTab(tab);
            ASSERT_TRUE(Loaded(tab));
        }
        th().Step(3);
    }
    // Counts the friend lists the model took in, from now on.
    void CountListsIn() {
        // Has to run before the frame opens, or lists that arrive during the opening are missed
        // and the count stays behind the number of requests.
        gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::FRIEND_SYSTEM_FRIEND_LIST_CHANGED,
                                        orn::EventMgr::EventHandler(this, &FriendRowsTest::OnListIn));
    }
    void OnListIn(const orn::Event&) { ++listsIn; }
    // Compared with the number of list requests sent: equal numbers mean that no answer is still
    // under way.
    std::size_t listsIn = 0;
};

TEST_F(FriendRowsTest, EachStyleShowsItsButtons) {
    social->SetFriends("u1", L({F("u2")}));
    social->SetFriendRequests("u1", L({F("u3")}));
    social->SetBlackList("u1", L({F("u4")}));
    struct Case {
        int tab;
        std::vector<bool> buttons; // gift, chat, accept, reject, remove
    };
    // Tab 2 has no case, as it is the add-friend view in ListPath's order.
    const Case cases[] = {{0, {true, true, false, false, false}},
                          {1, {false, false, true, true, false}},
                          {3, {false, false, false, false, true}}};
    OpenFriends();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        SelectTab(c.tab);
        ASSERT_TRUE(Loaded(c.tab));
        th().Step(3);
        const auto rows = Rows(c.tab);
        // One seeded entry per list, so rows[0] is surely the row of the style under test.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(Buttons(rows[0]), c.buttons);
        EXPECT_FALSE(On(rows[0], "LeftTopText"));
    }

    // The nearby style, which no tab shows: only its two left texts, the buttons as they were.
    SelectTab(0);
    ASSERT_TRUE(Loaded(0));
    th().Step(3);
    model->UpdateNearbyPlayerList(L({F("u5")}));
    // This view is laid over the friend tab's own objects, so it binds nearby entries to the
    // scroll view that Rows(0) reads. Going back to tab 0 first gives the pooled row its friend
    // buttons, and gift and chat are therefore still on below.
    FriendListView nearby(ui::FindObj(FRoot(), ListPath(0)), FriendListView::ViewType::eNearbyList);
    nearby.UpdateView();
    th().Step(3);
    const auto rows = Rows(0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->Style(), Style::ePeopleNearby);
    EXPECT_EQ(Buttons(rows[0]), (std::vector<bool>{true, true, false, false, false}));
    EXPECT_EQ(ui::FindComp<eng::Text>(rows[0]->sceneObject(), "LeftTopText")->text(), "Distance");
    EXPECT_EQ(ui::FindComp<eng::Text>(rows[0]->sceneObject(), "LeftBottomText")->text(), "Calculating...");
}

TEST_F(FriendRowsTest, ARowReusedForARequestShowsAcceptAndReject) {
    proto::FriendRes sent = F("u2");
    // The flag makes the gift button visible but not clickable, so the row starts from a friend
    // state that differs from the default before it is reused.
    sent.set_issendgifttoday(true);
    social->SetFriends("u1", L({sent}));
    OpenOn(0);
    FriendInfoItem* row = RowOf(0, "u2");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(Btn(row, BUTTONS[0])->interactable()) << "a gift already sent today";
    model->AddNewFriendRequest(F("u3"));
    // An item names a style and an index into that style's list. Index 0 is u2 among the friends
    // but u3 among the requests, so the same row changes its entry along with its buttons.
    const FriendInfoItem::ItemData req(Style::eFriendRequest, 0);
    row->SetData(&req);
    EXPECT_EQ(Buttons(row), (std::vector<bool>{false, false, true, true, false}));
    EXPECT_EQ(row->Data()->uid(), "u3");
}

TEST_F(FriendRowsTest, TheCommonPartShowsFlagAllianceAndStatus) {
    struct Case {
        const char* name;
        proto::FriendRes entry;
        bool flag;
        std::string club;
        std::string status; // after a row that showed "online"
    };
    // The fixture's country table knows only "DE", so "XX" finds no flag. An empty club name is
    // replaced by the no-alliance text.
    const Case cases[] = {
        {"known locale", F("u2", "online", "DE", "Reds"), true, "Reds", seams::LocString("ID_FRIEND_SYSTEM_STATUS_ONLINE")},
        {"unknown locale", F("u2", "offline", "XX", "Reds"), false, "Reds",
         seams::LocString("ID_FRIEND_SYSTEM_STATUS_OFFLINE")},
        {"no alliance", F("u2", "inbattle", "DE", ""), true, seams::LocString("ID_LEADERBOARD_NO_ALLIANCE"),
         seams::LocString("ID_FRIEND_SYSTEM_STATUS_INBATTLE")},
        {"other status", F("u2", "away", "DE", "Reds"), true, "Reds", seams::LocString("ID_FRIEND_SYSTEM_STATUS_ONLINE")},
    };
    social->SetFriends("u1", L({F("u9", "online")}));
    OpenOn(0);
    FriendInfoItem* row = RowOf(0, "u9");
    ASSERT_NE(row, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts by binding an online entry again. Otherwise the "away" case would begin
        // with the in-battle text of the case before it, and a row that leaves its text alone for
        // an unknown status would fail.
        model->UpdateFriendList(L({F("u9", "online")}));
        const FriendInfoItem::ItemData first(Style::eFriend, 0);
        row->SetData(&first);
        model->UpdateFriendList(L({c.entry}));
        // The same item is bound a second time: it holds a style and an index, and the row reads
        // whatever the list has at index 0 by now, here the case's entry.
        row->SetData(&first);
        eng::SceneObject* o = row->sceneObject();
        EXPECT_EQ(On(row, "CountryImg"), c.flag);
        if (c.flag) EXPECT_EQ(ui::FindComp<orn::OrnImage>(o, "CountryImg")->AssetName(), "flag_de");
        EXPECT_EQ(ui::FindComp<eng::Text>(o, "ClubImg/ClubName")->text(), c.club);
        EXPECT_EQ(ui::FindComp<eng::Text>(o, "Status")->text(), c.status);
        EXPECT_EQ(ui::FindComp<eng::Text>(o, "CountryImg/PlayerName")->text(), "Name u2");
        // F gives each entry 7 likes.
        EXPECT_EQ(ui::FindComp<eng::Text>(o, "Popularity")->text(), "7");
    }
}

TEST_F(FriendRowsTest, PortraitOpensTheProfileAndChatTheChatFrame) {
    social->SetFriends("u1", L({F("u2")}));
    OpenOn(0);
    FriendInfoItem* row = RowOf(0, "u2");
    ASSERT_NE(row, nullptr);
    Btn(row, "Portrait")->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return !ProfileLookups().empty(); }));
    // The part after the bar is the account id, which is empty: the portrait looks the player up
    // by uid alone.
    EXPECT_EQ(ProfileLookups(), std::vector<std::string>{"u2|"});
    Btn(row, BUTTONS[1])->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return StateOf(ChatFrameLogic::ID) == FS::Ready; }));
    EXPECT_EQ(routes->ValidateTargets(), std::vector<std::string>{"u2"});
}

TEST_F(FriendRowsTest, AcceptedRejectedAndUnblockedRowsLeaveThroughTheModel) {
    // Two requests, so that accepting u2 leaves exactly one row and the rejection of u3 can be
    // told apart from it.
    social->SetFriendRequests("u1", L({F("u2"), F("u3")}));
    social->SetBlackList("u1", L({F("u4")}));
    OpenOn(1);
    ASSERT_EQ(Rows(1).size(), 2u);
    Btn(RowOf(1, "u2"), BUTTONS[2])->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return Rows(1).size() == 1; }));
    const std::string accepted = seams::LocString("ID_FRIEND_SYSTEM_ACCEPT_REQUEST");
    // The toast is awaited separately, so the test does not depend on whether it appears before or
    // after the row leaves.
    ASSERT_TRUE(StepUntil([&] {
        const auto t = ToastTexts();
        return std::find(t.begin(), t.end(), accepted) != t.end();
    }));
    Btn(RowOf(1, "u3"), BUTTONS[3])->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return Rows(1).empty(); }));
    // The server's list is checked as well as the rows: an entry removed only on the client would
    // come back with the next load.
    EXPECT_EQ(social->FriendRequests("u1").list_size(), 0);

    SelectTab(3);
    ASSERT_TRUE(Loaded(3));
    th().Step(3);
    ASSERT_EQ(Rows(3).size(), 1u);
    Btn(Rows(3)[0], BUTTONS[4])->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return Rows(3).empty(); }));
    EXPECT_EQ(social->BlackList("u1").list_size(), 0);
    EXPECT_EQ(hooks.blocker.blocks, 0);
}

TEST_F(FriendRowsTest, AFailedAcceptShowsTheErrorAndKeepsTheRow) {
    social->SetFriendRequests("u1", L({F("u2")}));
    OpenOn(1);
    // Set after the opening, and for the accept path only, so the request list itself still loads
    // normally.
    social->FailPath(FriendController::ACCEPT_PATH, 1500);
    // The count is taken before the click, so toasts from the opening cannot satisfy the wait
    // below.
    const std::size_t toasts = hooks.toast.shown.size();
    Btn(RowOf(1, "u2"), BUTTONS[2])->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return hooks.toast.shown.size() > toasts; }));
    // A row that must stay gives nothing to wait for, so time passes here before it is counted; a
    // late removal would otherwise go unnoticed.
    Quiet();
    EXPECT_EQ(Rows(1).size(), 1u);
}

TEST_F(FriendRowsTest, AnAcknowledgedGiftDisablesThatFriendsButtonUntilTheNextLoad) {
    // The gift travels over the chat connection; without this call the button stays enabled, as
    // AGiftWithoutAChatConnectionLeavesTheButtonAndNoBlocker shows.
    StartChat();
    social->SetFriends("u1", L({F("u2"), F("u3")}));
    CountListsIn();
    OpenOn(0);
    // Every list the opening asked for is in before the gift: one still on its way would land after it with
    // the server's entries, which do not carry the gift.
    ASSERT_TRUE(StepUntil([&] { return listsIn == social->Requests(FriendController::LIST_PATH).size(); }));
    FriendInfoItem* u2 = RowOf(0, "u2");
    FriendInfoItem* u3 = RowOf(0, "u3");
    ASSERT_TRUE(u2 && u3);
    Btn(u2, BUTTONS[0])->onClick.Invoke();
    ASSERT_TRUE(StepUntil([&] { return !Btn(u2, BUTTONS[0])->interactable(); }));
    // u3 is the control: the acknowledgement names one friend, and only that friend's row may
    // react.
    EXPECT_TRUE(Btn(u3, BUTTONS[0])->interactable());
    // Looks for u2 at either position, so the check does not depend on how the model orders its
    // two friends.
    EXPECT_TRUE(model->MyFriendInfoList[0]->uid() == "u2" ? model->MyFriendInfoList[0]->issendgifttoday()
                                                            : model->MyFriendInfoList[1]->issendgifttoday());

    // The next load takes the server's entries.
    SelectTab(2);
    // Leaving the tab and coming back asks for the list again. The entries seeded above have no
    // gift flag, so u2's button is enabled once they replace the marked one.
    SelectTab(0);
    ASSERT_TRUE(Loaded(0));
    th().Step(3);
    // The row is looked up again, because the reload may have bound u2 to another pooled row.
    EXPECT_TRUE(Btn(RowOf(0, "u2"), BUTTONS[0])->interactable());
}

TEST_F(FriendRowsTest, AGiftWithoutAChatConnectionLeavesTheButtonAndNoBlocker) {
    social->SetFriends("u1", L({F("u2")}));
    OpenOn(0);
    FriendInfoItem* row = RowOf(0, "u2");
    ASSERT_NE(row, nullptr);
    Btn(row, BUTTONS[0])->onClick.Invoke();
    Quiet();
    EXPECT_TRUE(Btn(row, BUTTONS[0])->interactable());
    // The entry is checked as well as the button: a flag set too early would disable the button at
    // the next bind.
    EXPECT_FALSE(row->Data()->issendgifttoday());
    EXPECT_EQ(hooks.blocker.blocks, 0);
}

// Without the chat's side of the seam neither the gift nor the chat button reaches the chat: each says so.
TEST_F(FriendRowsTest, WithoutTheChatsViewTheGiftAndChatButtonsOnlyWarn) {
    // Taken out before the frame opens; the fixture's SetUp had added it.
    gm().RemoveView<PrivateChatView>();
    social->SetFriends("u1", L({F("u2")}));
    OpenOn(0);
    FriendInfoItem* row = RowOf(0, "u2");
    ASSERT_NE(row, nullptr);
    Btn(row, BUTTONS[0])->onClick.Invoke();
    Btn(row, BUTTONS[1])->onClick.Invoke();
    Quiet();
    const std::vector<std::string> warnings = th().Lines(eng::LogKind::Warning);
    // Exactly two lines: one from the gift click and one from the chat click. A single line would
    // mean that one of the buttons stayed silent.
    EXPECT_EQ(std::count_if(
                  warnings.begin(), warnings.end(),
                  [](const std::string& l) { return l.find("no private chat for:u2") != std::string::npos; }),
              2);
    EXPECT_NE(StateOf(ChatFrameLogic::ID), FS::Ready);
    EXPECT_TRUE(Btn(row, BUTTONS[0])->interactable());
    EXPECT_EQ(hooks.blocker.blocks, 0);
}

TEST_F(FriendRowsTest, AnIndexOutOfRangeWarnsAndKeepsTheRow) {
    social->SetFriends("u1", L({F("u2")}));
    OpenOn(0);
    FriendInfoItem* row = RowOf(0, "u2");
    ASSERT_NE(row, nullptr);
    // Three ways to miss an entry: index 5 in a list of one, index 0 in a black list that was
    // never filled, and a style value with no list behind it. They share one warning.
    for (const FriendInfoItem::ItemData& d : {FriendInfoItem::ItemData(Style::eFriend, 5),
                                               FriendInfoItem::ItemData(Style::eBlockedPeople, 0),
                                               FriendInfoItem::ItemData(static_cast<Style>(9), 0)}) {
        // Cleared in each round, so that the warning of an earlier item cannot pass for this
        // one's.
        th().ClearLines();
        row->SetData(&d);
        EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "datalist is null or empty or wrong index, fail to update data."));
        // Both the entry and the drawn name must survive, or the row would show one player while
        // its buttons act on another.
        EXPECT_EQ(row->Data()->uid(), "u2");
        EXPECT_EQ(ui::FindComp<eng::Text>(row->sceneObject(), "CountryImg/PlayerName")->text(), "Name u2");
    }
}

TEST_F(FriendRowsTest, ARowKeepsItsEntryAcrossAReloadAndADestroyedRowStopsListening) {
    social->SetFriends("u1", L({F("u2")}));
    OpenOn(0);
    FriendInfoItem* row = RowOf(0, "u2");
    ASSERT_NE(row, nullptr);
    // Shares ownership of the entry, so it can still be read after the list and the row are gone.
    const std::shared_ptr<proto::FriendRes> held = row->Data();
    // The list is first replaced and then emptied, so the entry loses its place in the model both
    // ways.
    model->UpdateFriendList(L({F("u7")}));
    model->UpdateFriendList(L({}));
    EXPECT_EQ(held->uid(), "u2") << "the shared entry outlives the list";
    eng::SceneObject* o = row->sceneObject();
    eng::Destroy(o);
    // The frames let the destruction take effect before the event goes out.
    th().Step(2);
    gm().EventMgr().EmitEvent(orn::GeneralEvent(ChatController::EVENT_SEND_GIFT_SUCCESS, std::string("u2")));
    // The event names u2, the entry this row was bound to. A row that still listened would set the
    // flag on the shared entry, where it would be seen here.
    EXPECT_FALSE(held->issendgifttoday());
}

} // namespace
} // namespace skarn::test

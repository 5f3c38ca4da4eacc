// The other player's card: opening by user or account id, the widget states, the friend and block actions
// and their dialogs, and the like flow with its paid confirmation.
#include "game/social/user/ui/PlayerProfileLogic.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/images/OrnImage.h"
#include "game/services/LocLangService.h"
#include "game/social/user/UserCache.h"
#include "game/social/user/ui/LikeFlow.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "protocol/social.pb.h"
#include "tests/game/social/user/ui/ProfileFixture.h"

namespace skarn::test {
namespace {

using P = PlayerProfileLogic;
const char* const DIALOG = CommonDialogLogic::RES_ID;

// Resolves the id through the same service the expected texts are meant to come from, so the tests
// do not depend on the wording of a language.
std::string Loc(const char* id) {
    return LocLangService::GetLocString(id);
}
// Passes the address of the one argument and a count of 1; the string has to live only as long as
// the call.
std::string Fmt(const char* id, const std::string& arg) {
    return LocLangService::GetLocFormatString(id, {&arg, 1});
}

// Adds what the tests share on top of the profile fixture: showing a card, reading its widgets by
// path, counting requests by path and pressing a dialog's buttons. The request counts are totals
// since the start of a test, so loops compare against a count taken earlier.
class PlayerProfileTest : public ProfileTest {
protected:
    // Stored already at construction, so tests that call the open directly, without Show, find u2
    // in the world.
    PlayerProfileTest() { world->AddPlayer(Bob()); }

    // Opens u2's card (after the profile `p` is stored) and waits until it is shown.
    void Show(const proto::UserProfile& p = Bob()) {
        world->AddPlayer(p);
        P::Open(p.uid(), "");
        // A failed ASSERT leaves only this helper and the calling test goes on, so later errors in
        // a test may just follow from this one.
        ASSERT_TRUE(StepTo(P::RES_ID, FS::Ready));
        th().Step(2);
    }
    P* Card() { return Logic<P>(P::RES_ID); }
    eng::SceneObject* Obj(const std::string& path) { return ui::FindObj(Root(P::RES_ID), path); }
    // A missing object counts as inactive, so an expected false does not prove that the path
    // exists.
    bool Active(const std::string& path) {
        eng::SceneObject* o = Obj(path);
        return o != nullptr && o->activeSelf();
    }
    // Reads only whether the button can be pressed; a hidden button can still be enabled, so
    // visibility needs its own check.
    bool Enabled(const std::string& path) {
        auto* b = ui::FindComp<eng::Button>(Root(P::RES_ID), path);
        return b != nullptr && b->interactable();
    }
    std::size_t Sent(const std::string& path) { return world->Requests(path).size(); }
    // Waits for the dialog, or gives false.
    bool DialogShown() { return StepTo(DIALOG, FS::Ready); }
    // Waits until the dialog has left its ready state and then steps a little further, so that the
    // effects of the press can follow before the test goes on.
    void Press(const char* button) {
        Click(DIALOG, std::string("BottomButtons/") + button);
        ASSERT_TRUE(StepUntil([&] { return StateOf(DIALOG) != FS::Ready; }));
        th().Step(3);
    }
    // A request in the log only shows that it was sent; the blocker dropping back to 0 shows that
    // the wait for the answer is over. The comma expression then steps three times for the view to
    // settle and still yields true, and it is skipped when the wait failed. Here n is the total
    // for the path, not the number of new requests.
    bool WaitFor(const std::string& path, std::size_t n) {
        return StepUntil([&] { return Sent(path) >= n && hooks.blocker.blocks == 0; }) &&
               (th().Step(3), true);
    }
};

// ---- opening

struct OpenCase {
    const char* name;
    std::string uid, aid;
    std::string sentUid, sentAid; // the request's ids; both "-" when nothing is sent
};

TEST_F(PlayerProfileTest, OpenFetchesByUserIdFirstThenByAccountIdAndNotAtAllWithoutEither) {
    // When both ids are given the user id wins and the account id is left out of the request, so
    // "a9" must not be sent. With neither id there is nothing to look up.
    const std::vector<OpenCase> cases = {
        {"both", "u2", "a9", "u2", ""},
        {"account only", "", "a2", "", "a2"},
        {"neither", "", "", "-", "-"},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = Sent("/user/profile");
        int calls = 0;
        P::Open(c.uid, c.aid, [&](bool) { ++calls; });
        if (c.sentUid == "-") {
            th().Step(10);
            EXPECT_EQ(Sent("/user/profile"), before);
            // An open without any id does not report a result at all, not even false, so a caller
            // cannot rely on being called back.
            EXPECT_EQ(calls, 0);
            continue;
        }
        ASSERT_TRUE(StepUntil([&] { return calls == 1; }));
        // The recorded body is parsed back, so the check covers what went over the wire and not
        // what the caller passed in.
        proto::UserProfileReq req;
        ASSERT_TRUE(req.ParseFromString(world->Requests("/user/profile").back().body));
        EXPECT_EQ(req.uid(), c.sentUid);
        EXPECT_EQ(req.aid(), c.sentAid);
        EXPECT_TRUE(StepTo(P::RES_ID, FS::Ready));
        EXPECT_EQ(Card()->Profile().uid(), "u2");
    }
}

TEST_F(PlayerProfileTest, AFailedFetchShowsItsToastAndReportsFalseThenASuccessReportsTrue) {
    world->FailPath("/user/profile", SocialWorld::ERR_NOT_FOUND);
    std::vector<bool> results;
    P::Open("u2", "", [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(StepUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results, std::vector<bool>{false});
    ASSERT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(hooks.toast.shown[0], orn::NetErrorCodeUtil::GetErrorDescription(SocialWorld::ERR_NOT_FOUND));
    // The callback has already run at this point; the extra steps give a frame that is wrongly
    // created afterwards time to show up.
    th().Step(10);
    EXPECT_EQ(fm().GetFrame(P::RES_ID), nullptr) << "no card without a profile";

    // Code 0 lifts the failure, and the same open now succeeds.
    world->FailPath("/user/profile", 0);
    P::Open("u2", "", [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(StepUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_TRUE(StepTo(P::RES_ID, FS::Ready));
}

TEST_F(PlayerProfileTest, ASecondOpenReplacesTheCallbackAndTheFirstAnswerCallsAndClearsIt) {
    // The delay keeps the first answer away until the second open has been made, so both requests
    // are under way together.
    world->DelayPath("/user/profile", 200);
    std::vector<std::string> calls;
    P::Open("u2", "", [&](bool) { calls.push_back("first"); });
    P::Open("", "a2", [&](bool) { calls.push_back("second"); });
    // Waits until both answers are in. The callback is one static slot: the second open overwrites
    // the first one's entry, the first answer calls and clears it, and the second answer finds it
    // empty. So "second" is recorded once and "first" is lost.
    ASSERT_TRUE(StepUntil([&] { return Sent("/user/profile") == 2 && hooks.blocker.blocks == 0; }));
    th().Step(5);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    EXPECT_EQ(P::OpenResultCallback, nullptr);
}

TEST_F(PlayerProfileTest, TheClosedCardIsReusedAndShowsTheNewProfileOnTheNextOpening) {
    Show();
    P* first = Card();
    Click(P::RES_ID, "Mask");
    ASSERT_TRUE(StepTo(P::RES_ID, FS::Hide));
    // A different player, so that text left over from the first opening would be noticed on the
    // reused card.
    proto::UserProfile carol = Bob();
    carol.set_uid("u3");
    carol.set_name("Carol");
    Show(carol);
    // The same logic object as before: closing only hides the card, and the next opening has to
    // overwrite everything the last profile left behind.
    EXPECT_EQ(Card(), first);
    EXPECT_EQ(TextAt(P::RES_ID, "Top/Player/NickName"), "Carol");
}

TEST_F(PlayerProfileTest, TheCardShowsTheProfileFields) {
    Show();
    EXPECT_EQ(TextAt(P::RES_ID, "Top/Level"), Fmt("ID_COMMON_LEVEL_FORMAT", "7"));
    EXPECT_EQ(TextAt(P::RES_ID, "Top/PlayerAID"), Fmt("ID_USER_PROFILE_ID_FORMAT", "a2"));
    EXPECT_EQ(TextAt(P::RES_ID, "Top/Alliance/Text"), "Club");
    EXPECT_EQ(TextAt(P::RES_ID, "Top/Like/Text"), "4");
    EXPECT_EQ(ui::FindComp<orn::OrnPoolImage>(Root(P::RES_ID), "Top/Player/CountryFlag")->AssetName(),
              "flag_us");
    EXPECT_EQ(ui::FindComp<orn::OrnImage>(Root(P::RES_ID), "Top/Portrait/portrait")->AssetName(), "pic_bob");
}

struct FlagCase {
    const char* name;
    std::string flag, club;
};

TEST_F(PlayerProfileTest, NoAllianceShowsItsTextAndAnEmptyOrUnknownFlagTheDefaultSprite) {
    for (const FlagCase& c : std::vector<FlagCase>{{"no flag", "", ""}, {"unknown flag", "zz", ""}}) {
        SCOPED_TRACE(c.name);
        // Shows a profile with a flag and a club first, so the next one has to clear the old
        // sprite and text and cannot pass just because the widgets started out empty.
        Show(Bob());
        proto::UserProfile p = Bob();
        p.set_flag(c.flag);
        p.set_clubname(c.club);
        Click(P::RES_ID, "Mask");
        ASSERT_TRUE(StepTo(P::RES_ID, FS::Hide));
        Show(p);
        EXPECT_EQ(TextAt(P::RES_ID, "Top/Alliance/Text"), Loc("ID_USER_PROFILE_NO_ALLIANCE"));
        auto* flag = ui::FindComp<orn::OrnPoolImage>(Root(P::RES_ID), "Top/Player/CountryFlag");
        // For both an empty and an unknown flag the image ends up with no asset name and its
        // default sprite; the unknown code is not asked for as an asset.
        EXPECT_EQ(flag->AssetName(), "");
        EXPECT_EQ(flag->sprite, flag->DefaultSprite());
        EXPECT_EQ(hooks.dialog.opened.size(), 0u);
        Click(P::RES_ID, "Mask");
        ASSERT_TRUE(StepTo(P::RES_ID, FS::Hide));
    }
}

// ---- widget states

struct StateCase {
    bool isFriend, blocked, requested;
    bool del, add, block, unblock, pm, addEnabled;
    const char* addLabel;
};

TEST_F(PlayerProfileTest, TheButtonsFollowFriendBlockedAndRequestSent) {
    const char* const ADD = "ID_FRIEND_SYSTEM_ADD_FRIEND";
    const char* const SENT = "ID_FRIEND_SYSTEM_ADD_FRIEND_REQUEST_SENT";
    // Each flag drives its own widgets. Friend alone decides between delete and add, and blocked
    // alone decides between block and unblock and whether a message can be sent. The request flag
    // alone picks the label, even while the player is blocked or the button is hidden. The add
    // button is enabled only when the player is neither blocked nor already asked, as the fifth
    // row shows with both set.
    const std::vector<StateCase> cases = {
        // friend blocked requested | delete add block unblock pm add-enabled label
        {false, false, false, false, true, true, false, true, true, ADD},
        {true, false, false, true, false, true, false, true, true, ADD},
        {false, true, false, false, true, false, true, false, false, ADD},
        {false, false, true, false, true, true, false, true, false, SENT},
        {false, true, true, false, true, false, true, false, false, SENT},
        {true, true, false, true, false, false, true, false, false, ADD},
    };
    P logic;
    bool opened = false;
    for (const StateCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "friend " << c.isFriend << " blocked " << c.blocked << " requested " << c.requested);
        proto::UserProfile p = Bob();
        p.set_isfriend(c.isFriend);
        p.set_isblocked(c.blocked);
        p.set_isrequesttoday(c.requested);
        // Only the first case fetches and opens. The others put a profile into the shown card and
        // redraw it, so each row also has to undo what the row before it left on the widgets.
        if (!opened) {
            Show(p);
            opened = true;
        } else {
            Card()->SetProfile(p);
            Card()->UpdateView();
        }
        EXPECT_EQ(Active("Bottom/DeleteFriend"), c.del);
        EXPECT_EQ(Active("Bottom/AddFriend"), c.add);
        EXPECT_EQ(Active("Top/BlockUser"), c.block);
        EXPECT_EQ(Active("Top/UnblockUser"), c.unblock);
        EXPECT_EQ(Enabled("Bottom/PrivateMessage"), c.pm);
        EXPECT_EQ(Enabled("Bottom/AddFriend"), c.addEnabled);
        EXPECT_EQ(TextAt(P::RES_ID, "Bottom/AddFriend/IconText/Text"), Loc(c.addLabel));
    }
}

// ---- actions

TEST_F(PlayerProfileTest, PrivateMessageClosesTheCardThenOpensTheChatOnThePlayer) {
    Show();
    Click(P::RES_ID, "Bottom/PrivateMessage");
    // The chat screen first validates the conversation with the player.
    EXPECT_TRUE(StepUntil([&] {
        // Searches the whole log, because other requests may come before or after this one; only a
        // validation that names u2 counts.
        for (const RecordedRequest& r : server->Requests()) {
            proto::ChatValidateReq req;
            if (r.path == "/chat/validate" && req.ParseFromString(r.body) && req.target() == "u2") return true;
        }
        return false;
    }));
    EXPECT_TRUE(StepTo(P::RES_ID, FS::Hide));
}

TEST_F(PlayerProfileTest, ViewProfileOpensTheDetailAtOnceAndClosesTheCard) {
    Show();
    // Showing the card already fetched the profile once, so the detail frame's own fetch is the
    // one above this count.
    const std::size_t before = Sent("/user/profile");
    Click(P::RES_ID, "Bottom/CheckWholeProfile");
    // The detail frame fetches the player's profile first.
    ASSERT_TRUE(StepUntil([&] { return Sent("/user/profile") == before + 1; }));
    proto::UserProfileReq req;
    ASSERT_TRUE(req.ParseFromString(world->Requests("/user/profile").back().body));
    EXPECT_EQ(req.uid(), "u2");
    EXPECT_TRUE(StepTo(P::RES_ID, FS::Hide));
}

TEST_F(PlayerProfileTest, AddFriendToastsAndStaysSentAfterAReopenFromAFreshProfile) {
    Show();
    Click(P::RES_ID, "Bottom/AddFriend");
    ASSERT_TRUE(WaitFor("/friend/request/send", 1));
    EXPECT_EQ(hooks.toast.shown, std::vector<std::string>{Loc("ID_FRIEND_SYSTEM_SEND_REQUEST_TOAST")});
    // The card marks the request as sent in its own copy of the profile after the answer, without
    // fetching the profile again.
    EXPECT_TRUE(Card()->Profile().isrequesttoday());
    EXPECT_FALSE(Enabled("Bottom/AddFriend"));
    Click(P::RES_ID, "Mask");
    ASSERT_TRUE(StepTo(P::RES_ID, FS::Hide));
    // The next opening fetches the profile anew and replaces the card's copy, so the sent state
    // survives only if the answer carries the flag. The test sets it by hand to play that part of
    // the server.
    proto::UserProfile fresh = Bob();
    fresh.set_isrequesttoday(true);
    Show(fresh);
    EXPECT_FALSE(Enabled("Bottom/AddFriend"));
    EXPECT_EQ(TextAt(P::RES_ID, "Bottom/AddFriend/IconText/Text"),
              Loc("ID_FRIEND_SYSTEM_ADD_FRIEND_REQUEST_SENT"));
}

struct ConfirmCase {
    const char* button;
    const char* title;
    const char* content;
    const char* remark;
    const char* path;
};

TEST_F(PlayerProfileTest, DeleteAndBlockAskFirstAndOnlyConfirmPosts) {
    // Both actions ask with the shared dialog and differ only in their texts and their path. The
    // player's name is filled into the content, while the title and the remark take no argument.
    const std::vector<ConfirmCase> cases = {
        {"Bottom/DeleteFriend", "ID_FRIEND_SYSTEM_DIALOG_DELETE_FRIEND_TITLE",
         "ID_FRIEND_SYSTEM_DIALOG_DELETE_FRIEND_CONTENT", "ID_FRIEND_SYSTEM_DIALOG_DELETE_FRIEND_REMARK",
         "/friend/remove"},
        {"Top/BlockUser", "ID_FRIEND_SYSTEM_DIALOG_BLOCK_USER_TITLE",
         "ID_FRIEND_SYSTEM_DIALOG_BLOCK_USER_CONTENT", "ID_FRIEND_SYSTEM_DIALOG_BLOCK_USER_REMARK",
         "/friend/blacklist/block"},
    };
    proto::UserProfile p = Bob();
    // The friendship is set in the profile and in the world's list for the user "me", so the card
    // and the server agree from the start.
    p.set_isfriend(true);
    proto::FriendListRes mine;
    mine.add_list()->set_uid("u2");
    world->SetFriends("me", mine);
    Show(p);
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.path);
        Click(P::RES_ID, c.button);
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(TextAt(DIALOG, "Title/Text"), Loc(c.title));
        EXPECT_EQ(TextAt(DIALOG, "Body/Content"), Fmt(c.content, "Bob"));
        EXPECT_EQ(TextAt(DIALOG, "Body/Remark"), Loc(c.remark));
        Press("Cancel");
        // Gives a request that is wrongly posted on cancel time to appear before the count is
        // read.
        th().Step(10);
        EXPECT_EQ(Sent(c.path), 0u) << "cancel posts nothing";

        Click(P::RES_ID, c.button);
        ASSERT_TRUE(DialogShown());
        Press("Confirm");
        ASSERT_TRUE(WaitFor(c.path, 1));
        EXPECT_EQ(Sent(c.path), 1u);
    }
    // Both actions ran on the same card without a new fetch, so these flags were changed by the
    // card itself as the answers came in: the deletion cleared the first and the block set the
    // second.
    EXPECT_FALSE(Card()->Profile().isfriend());
    EXPECT_TRUE(Card()->Profile().isblocked());
}

TEST_F(PlayerProfileTest, ABlockedFriendKeepsDeleteAndAnUnblockBringsTheActionsBack) {
    proto::UserProfile p = Bob();
    p.set_isfriend(true);
    Show(p);
    Click(P::RES_ID, "Top/BlockUser");
    ASSERT_TRUE(DialogShown());
    Press("Confirm");
    ASSERT_TRUE(WaitFor("/friend/blacklist/block", 1));
    // Blocking does not end the friendship on the card: the delete button stays, and only the
    // message button is disabled.
    EXPECT_TRUE(Active("Bottom/DeleteFriend"));
    EXPECT_TRUE(Active("Top/UnblockUser"));
    EXPECT_FALSE(Enabled("Bottom/PrivateMessage"));

    // Swaps in a blocked player who is not a friend; with a friend the add button checked below
    // would be hidden behind delete.
    Card()->SetProfile([] {
        proto::UserProfile q = Bob();
        q.set_isblocked(true);
        return q;
    }());
    Card()->UpdateView();
    // Unblocking needs no confirmation. No dialog button is pressed here, so the request waited
    // for below can only come from this click.
    Click(P::RES_ID, "Top/UnblockUser");
    EXPECT_FALSE(StateOf(DIALOG) == FS::Ready);
    ASSERT_TRUE(WaitFor("/friend/blacklist/unblock", 1));
    EXPECT_TRUE(Active("Top/BlockUser"));
    EXPECT_FALSE(Active("Top/UnblockUser"));
    EXPECT_TRUE(Enabled("Bottom/PrivateMessage"));
    EXPECT_TRUE(Enabled("Bottom/AddFriend"));
    EXPECT_EQ(TextAt(P::RES_ID, "Bottom/AddFriend/IconText/Text"), Loc("ID_FRIEND_SYSTEM_ADD_FRIEND"));
}

TEST_F(PlayerProfileTest, AFailedActionToastsAndKeepsTheProfile) {
    Show();
    world->FailPath("/friend/blacklist/unblock", SocialWorld::ERR_FRIEND_USER_NOT_FOUND);
    // Calls the handler directly, because the unblock button is hidden on a card whose player is
    // not blocked.
    Card()->OnUnblockUserClicked();
    ASSERT_TRUE(WaitFor("/friend/blacklist/unblock", 1));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_FALSE(Card()->Profile().isblocked());
    EXPECT_TRUE(Active("Top/BlockUser"));
}

struct GoneCase {
    const char* button;
    const char* dialogButton;
    const char* path;
};

// The dialog is a frame of its own and outlives the card that asked for it. Its buttons still work
// after the card is gone, so their callbacks have to notice that and stop before they post.
TEST_F(PlayerProfileTest, ADialogButtonPressedAfterTheCardIsDestroyedDoesNothing) {
    for (const GoneCase& c : std::vector<GoneCase>{{"Bottom/DeleteFriend", "Confirm", "/friend/remove"},
                                                   {"Bottom/PayLike", "Purchase", "/user/like"}}) {
        SCOPED_TRACE(c.path);
        proto::UserProfile p = Bob();
        // One profile serves both cases: the friendship shows the delete button, and 3 likes today
        // bring up the paid like button.
        p.set_isfriend(true);
        p.set_liketoday(3);
        Show(p);
        Click(P::RES_ID, c.button);
        ASSERT_TRUE(DialogShown());
        // Destroyed and not closed: a closed card is kept for the next opening, and the dialog's
        // callback would still have a card to act on.
        fm().Destroy(P::RES_ID);
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(P::RES_ID) == nullptr; }));
        th().Step(3);
        Press(c.dialogButton);
        th().Step(20);
        EXPECT_EQ(Sent(c.path), 0u);
        // A callback that reached into the destroyed card could show up as a logged exception even
        // when no request is sent.
        EXPECT_FALSE(th().HasLine(eng::LogKind::Exception, ""));
    }
}

// ---- likes

struct LikeCase {
    const char* name;
    int likeToday;
    bool price;
    int pref;
    bool freeButton;
    const char* outcome; // "free", "paid" (posted with the cost at once) or "dialog"
};

TEST_F(PlayerProfileTest, TheLikeRulePicksFreePaidOrTheConfirmation) {
    // Below the limit of 3 a like is free, whatever the price or the saved preference. From the
    // limit on the paid button shows, but without a price the like still goes out free. With a
    // price, a saved preference of 1 pays at once and 0 asks first. The count of 9 shows that the
    // limit is a threshold and not an exact match.
    const std::vector<LikeCase> cases = {
        {"below the limit", 2, true, 0, true, "free"},
        {"below the limit, preference set", 2, true, 1, true, "free"},
        {"at the limit without a price", 3, false, 0, false, "free"},
        {"at the limit, preference set", 3, true, 1, false, "paid"},
        {"at the limit, asks", 3, true, 0, false, "dialog"},
        {"beyond the limit, asks", 9, true, 0, false, "dialog"},
    };
    for (const LikeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Price and preference are set again in every case, since both live outside the card and
        // would carry over from the case before.
        limits->LikePrice.clear();
        if (c.price) limits->LikePrice = {std::make_shared<RedeemerData>("resource_diamond", 10)};
        UserCache::SetInt(LikeFlow::IGNORE_CONFIRM_KEY, c.pref);
        proto::UserProfile p = Bob();
        p.set_liketoday(c.likeToday);
        if (fm().GetFrame(P::RES_ID) == nullptr) {
            Show(p);
        } else {
            Card()->SetProfile(p);
            Card()->UpdateView();
        }
        EXPECT_EQ(Active("Bottom/Like"), c.freeButton);
        EXPECT_EQ(Active("Bottom/PayLike"), !c.freeButton);
        EXPECT_TRUE(Enabled("Bottom/PayLike")) << "never disabled";
        const std::size_t before = Sent("/user/like");
        Click(P::RES_ID, c.freeButton ? "Bottom/Like" : "Bottom/PayLike");
        if (std::string(c.outcome) == "dialog") {
            ASSERT_TRUE(DialogShown());
            EXPECT_EQ(TextAt(DIALOG, "Title/Text"), Loc("ID_USER_PROFILE_COMFIRM_LIKE_TITLE"));
            EXPECT_EQ(TextAt(DIALOG, "Body/Content"), Fmt("ID_USER_PROFILE_COMFIRM_LIKE_CONTENT", "10"));
            EXPECT_EQ(TextAt(DIALOG, "Body/ToggleWrapper/Toggle/Label"),
                      Loc("ID_FRIEND_SYSTEM_LIKE_TOGGLE_LABEL"));
            EXPECT_EQ(TextAt(DIALOG, "BottomButtons/Purchase/Price"), "10");
            // The purchase button with its price takes the place of the plain confirm button, so
            // Press has to name "Purchase" here.
            EXPECT_FALSE(ui::FindObj(Root(DIALOG), "BottomButtons/Confirm")->activeSelf());
            EXPECT_EQ(Sent("/user/like"), before) << "nothing before the purchase";
            Press("Purchase");
        }
        ASSERT_TRUE(WaitFor("/user/like", before + 1));
        proto::UserLikeRequest req;
        ASSERT_TRUE(req.ParseFromString(world->Requests("/user/like").back().body));
        EXPECT_EQ(req.uid(), "u2");
        // The cost is left out entirely for a free like, not sent as zero; this is how the request
        // tells a free like from a paid one.
        EXPECT_EQ(req.has_cost(), std::string(c.outcome) != "free");
        if (req.has_cost()) {
            EXPECT_EQ(req.cost().id(), "resource_diamond");
            EXPECT_EQ(req.cost().quantity(), 10);
        }
    }
}

TEST_F(PlayerProfileTest, TheToggleSavesAtOnceSoACancelledDialogStillStopsTheNextOne) {
    proto::UserProfile p = Bob();
    p.set_liketoday(3);
    Show(p);
    Click(P::RES_ID, "Bottom/PayLike");
    ASSERT_TRUE(DialogShown());
    // Only the toggle is touched; the preference has to be stored by this change and not by a
    // button that closes the dialog.
    ui::FindComp<eng::Toggle>(Root(DIALOG), "Body/ToggleWrapper/Toggle")->SetIsOn(true);
    EXPECT_EQ(UserCache::GetInt(LikeFlow::IGNORE_CONFIRM_KEY), 1);
    // On disk before any button: what the next host reads.
    std::ifstream in(eng::Paths::persistentDataPath() + "/prefs.json");
    // With exceptions turned off, a missing or broken file gives a discarded value instead of a
    // throw, and the check for an object reports it.
    const nlohmann::json saved = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(saved.is_object());
    const std::string key = UserCache::Prefix(LikeFlow::IGNORE_CONFIRM_KEY);
    ASSERT_TRUE(saved.contains(key)) << saved.dump();
    // The stored entry is an object with its value under "v"; a missing value reads as -1 and
    // fails the comparison.
    EXPECT_EQ(saved[key].value("v", -1), 1);
    Press("Cancel");
    th().Step(10);
    EXPECT_EQ(Sent("/user/like"), 0u);
    EXPECT_EQ(UserCache::GetInt(LikeFlow::IGNORE_CONFIRM_KEY), 1);

    // The cancelled dialog left the preference at 1, so this press posts without asking again.
    Click(P::RES_ID, "Bottom/PayLike");
    ASSERT_TRUE(WaitFor("/user/like", 1));
    EXPECT_NE(StateOf(DIALOG), FS::Ready);
}

TEST_F(PlayerProfileTest, WithoutLimitsThePaidButtonShowsAndLikesForFreeWithoutAPrice) {
    // With a limit of 0 even a player with no likes today is already at the limit, so the paid
    // button shows from the start. With no price to charge, pressing it takes the free way and
    // sends no cost.
    limits->MaxFreeLikeNum = 0;
    limits->LikePrice.clear();
    Show();
    EXPECT_TRUE(Active("Bottom/PayLike"));
    EXPECT_FALSE(Active("Bottom/Like"));
    Click(P::RES_ID, "Bottom/PayLike");
    ASSERT_TRUE(WaitFor("/user/like", 1));
    proto::UserLikeRequest req;
    ASSERT_TRUE(req.ParseFromString(world->Requests("/user/like").back().body));
    EXPECT_FALSE(req.has_cost());
}

TEST_F(PlayerProfileTest, APriceThePlayerCannotPayToastsAndPostsNothing) {
    // One short of the price of 10, so this checks the edge where the player almost has enough.
    holdings->held[{"resource", "resource_diamond"}] = 9;
    // Skips the confirmation, so the click goes straight to the check of what the player holds.
    UserCache::SetInt(LikeFlow::IGNORE_CONFIRM_KEY, 1);
    proto::UserProfile p = Bob();
    p.set_liketoday(3);
    Show(p);
    Click(P::RES_ID, "Bottom/PayLike");
    // Nothing is expected to be sent, so there is nothing to wait for; the fixed steps give a
    // wrong request time to appear.
    th().Step(20);
    EXPECT_EQ(Sent("/user/like"), 0u);
    EXPECT_EQ(hooks.toast.shown,
              std::vector<std::string>{seams::LocString("ID_STORE_DIAMOND_NOT_ENOUGH_TITLE")});
    EXPECT_EQ(Card()->Profile().liketoday(), 3);
}

TEST_F(PlayerProfileTest, ALikeAnswerPlaysTheHeartAppliesBaseAndCountsUntilThePaidButtonShows) {
    proto::UserProfile p = Bob();
    p.set_liketoday(2);
    p.add_lovers()->set_uid("old");
    proto::UserProfile stored = p;
    // The card is opened with the fan "old" while the world later holds "me". The answer to the
    // like therefore brings a different list, and the card has to take it over as a whole instead
    // of adding to its own.
    stored.clear_lovers();
    proto::LikeInfo* fan = stored.add_lovers();
    fan->set_uid("me");
    fan->set_likes(3);
    Show(p);
    // Has to follow Show, which stores the profile it is given and would overwrite this one.
    world->AddPlayer(stored);
    auto* alpha = ui::FindComp<eng::TweenAlpha>(Root(P::RES_ID), "Bottom/heart_anim");
    auto* pos = ui::FindComp<eng::TweenPosition>(Root(P::RES_ID), "Bottom/heart_anim");
    // Moves the animation far past its start, so the check below 0.5 can tell a restart from one
    // that goes on where it stood.
    alpha->SetTweenFactor(0.7f);
    ASSERT_FALSE(alpha->sceneObject()->activeSelf());

    Click(P::RES_ID, "Bottom/Like");
    ASSERT_TRUE(StepUntil([&] { return Card()->Profile().liketoday() == 3; }));
    EXPECT_TRUE(alpha->sceneObject()->activeSelf());
    EXPECT_TRUE(alpha->enabled());
    EXPECT_TRUE(pos->enabled());
    EXPECT_LT(alpha->tweenFactor(), 0.5f) << "played from the start";
    const proto::UserProfile& now = Card()->Profile();
    // The profile had 4 likes, and the accepted like adds one.
    EXPECT_EQ(now.like(), 5);
    ASSERT_EQ(now.lovers_size(), 1);
    EXPECT_EQ(now.lovers(0).uid(), "me") << "replaced, not appended";
    EXPECT_EQ(TextAt(P::RES_ID, "Top/Like/Text"), "5");
    // This like raised today's count from 2 to 3, which is the limit, so the buttons swap without
    // a new opening.
    EXPECT_FALSE(Active("Bottom/Like"));
    EXPECT_TRUE(Active("Bottom/PayLike"));
    EXPECT_TRUE(sinks.empty()) << "a free like spends nothing";

    // Lets the second like pay without the dialog, so that the free and the paid way can be
    // compared on the same card.
    UserCache::SetInt(LikeFlow::IGNORE_CONFIRM_KEY, 1);
    Click(P::RES_ID, "Bottom/PayLike");
    ASSERT_TRUE(StepUntil([&] { return Card()->Profile().liketoday() == 4; }));
    // Only the paid like reports spending: one trade and the 10 it cost, in this order.
    EXPECT_EQ(sinks, (std::vector<std::string>{"trades 1", "spent resource_diamond=10"}));
}

TEST_F(PlayerProfileTest, ARefusedLikeToastsAndChangesNothing) {
    Show();
    world->FailPath("/user/like", SocialWorld::ERR_NOT_FOUND);
    Click(P::RES_ID, "Bottom/Like");
    // Also waits for the blocker to come free, so the refusal has been handled before the card is
    // read.
    ASSERT_TRUE(WaitFor("/user/like", 1));
    EXPECT_EQ(hooks.toast.shown.size(), 1u);
    EXPECT_EQ(Card()->Profile().liketoday(), 0);
    EXPECT_EQ(TextAt(P::RES_ID, "Top/Like/Text"), "4");
    // The heart belongs to an accepted like; it must not start on the click, before the answer is
    // known.
    EXPECT_FALSE(ui::FindObj(Root(P::RES_ID), "Bottom/heart_anim")->activeSelf());
}

} // namespace
} // namespace skarn::test

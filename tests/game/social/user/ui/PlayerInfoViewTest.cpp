/*
 * Checks the info tab of the player detail frame: the numbers it derives from a profile, the
 * widgets it shows for the own player and for others, and the requests its buttons and its text
 * field post. Statistics and rank points are plain static calculations and run without a host; the
 * other tests open the frame through the fixture and read the widgets back by path. The table
 * tests that open the frame share one world and one frame: a case sets up its data, opens, checks,
 * closes and waits for the hidden state, so that the next case goes through a full opening again.
 * A profile therefore has to be stored before the open that fetches it.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/economy/UserEconomyModel.h"
#include "game/social/user/UserSeams.h"
#include "game/ui/PlayerPortrait.h"
#include "protocol/social.pb.h"
#include "protocol/user.pb.h"
#include "tests/game/social/user/ui/PlayerDetailFixture.h"

namespace skarn::test {
namespace {

using GGE = orn::GameGeneralEvents;

// Localised texts show up in these tests as their id in angle brackets, so the expectations name
// ids and need no translation.
std::string Loc(const std::string& id) {
    return "<" + id + ">";
}

proto::UserProfile WithStats(std::int64_t matches, std::int64_t wins, std::int64_t kills,
                             std::int64_t deaths) {
    proto::UserProfile p;
    // The casual entry comes first and has 99 matches, so code that takes the first entry instead
    // of looking for "rank" shows 99 and fails.
    proto::BattleStatisticInfo* other = p.add_battlestats();
    other->set_type("casual");
    other->set_matchcnt(99);
    proto::BattleStatisticInfo* s = p.add_battlestats();
    s->set_type("rank");
    s->set_matchcnt(matches);
    s->set_win(wins);
    s->set_kill(kills);
    s->set_dead(deaths);
    s->set_mvp(4);
    return p;
}

TEST(PlayerInfoNumbers, StatisticsTextsFollowTheRankEntry) {
    struct Case {
        proto::UserProfile profile;
        std::string matches, rate, ratio;
    };
    // 6 wins in 8 matches give 75%, and 7 kills over 2 deaths give 3.50. With no deaths the ratio
    // is the number of kills, 7.00, so nothing is divided by zero. A match count of zero or below
    // gives a rate of 0%, although the negative count itself is shown as it is. A profile without
    // a rank entry reads as zeros.
    const std::vector<Case> cases = {
        {WithStats(8, 6, 7, 2), "8", "75%", "3.50"}, {WithStats(8, 6, 7, 0), "8", "75%", "7.00"},
        {WithStats(0, 0, 0, 0), "0", "0%", "0.00"},  {WithStats(-3, 5, 1, 1), "-3", "0%", "1.00"},
        {proto::UserProfile(), "0", "0%", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.matches + "/" + c.rate);
        const PlayerStatisticsTexts t = PlayerInfoView::StatisticsTexts(c.profile);
        EXPECT_EQ(t.matches, c.matches);
        EXPECT_EQ(t.winRate, c.rate);
        EXPECT_EQ(t.killRatio, c.ratio);
    }
}

TEST(PlayerInfoNumbers, RankPointsSaturateToThirtyTwoBits) {
    struct Case {
        bool hasRank;
        std::int64_t points;
        std::int32_t expected;
    };
    // Points are clamped and must not wrap: INT32_MAX + 5 cut to 32 bits would come out as a large
    // negative number. The sum is formed in 64 bits so that the test itself does not overflow.
    for (const Case& c :
         {Case{false, 0, 0}, Case{true, 130, 130}, Case{true, std::int64_t{INT32_MAX} + 5, INT32_MAX},
          Case{true, std::numeric_limits<std::int64_t>::min(), INT32_MIN}}) {
        proto::UserProfile p;
        // mutable_rank() creates the sub-message, so it is called only when the case wants one;
        // the first case checks a profile that has no rank at all.
        if (c.hasRank) p.mutable_rank()->set_rbpoints(c.points);
        EXPECT_EQ(PlayerInfoView::RankPoints(p), c.expected) << c.points;
    }
}

class PlayerInfoTest : public PlayerDetailTest {};

// Needs the fixture although the calculation is static, because the tiers at 0, 100 and 300 points
// are installed by its SetUp.
TEST_F(PlayerInfoTest, TierProgressInsideATierAndAtTheTop) {
    std::string text;
    float fill = 0.0f;
    PlayerInfoView::TierProgress(130, text, fill);
    // The text is the bare format id, so this checks which format is chosen and not the numbers
    // put into it.
    EXPECT_EQ(text, "<ID_COMMON_PLAYER_RANK_PROGRESS_FORMAT>");
    // 130 points lie in the tier from 100 to 300: (130 - 100) / (300 - 100) = 0.15.
    EXPECT_FLOAT_EQ(fill, 0.15f);
    // 500 is past the start of the last tier, where there is no next tier to measure against, so
    // the bar is full and the text changes.
    PlayerInfoView::TierProgress(500, text, fill);
    EXPECT_EQ(text, Loc("ID_TIER_REACH_MAX_LEVEL"));
    EXPECT_FLOAT_EQ(fill, 1.0f);
}

TEST_F(PlayerInfoTest, TheStatisticsRowsShowTitlesAndValues) {
    proto::UserProfile p = Profile("u2", "Second", "p2.png", "", "DE");
    *p.mutable_battlestats() = WithStats(8, 6, 7, 2).battlestats();
    p.mutable_rank()->set_rbpoints(130);
    social->AddPlayer(p);
    ASSERT_NE(OpenDetail("u2"), nullptr);
    const auto& rows = Detail()->InfoView()->StatisticsItems();
    ASSERT_EQ(rows.size(), 6u);
    // Listed in the order of the rows on screen, because the loop below compares by position; a
    // reordered row fails even if its value is right.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ID_USER_PROFILE_STATISTICS_NUMBER_OF_MATCHES", "8"},
        {"ID_USER_PROFILE_STATISTICS_WINNING_PERCENTAGE", "75%"},
        {"ID_USER_PROFILE_STATISTICS_MVP", "4"},
        {"ID_USER_PROFILE_STATISTICS_KILL", "7"},
        {"ID_USER_PROFILE_STATISTICS_KILLED", "2"},
        {"ID_USER_PROFILE_STATISTICS_KILLER", "3.50"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_NE(rows[i].Get(), nullptr);
        EXPECT_EQ(rows[i]->titleTxt->text(), Loc(expected[i].first));
        EXPECT_EQ(rows[i]->valueTxt->text(), expected[i].second);
    }
    // The same 130 points as in the calculation test, now read from the widget that draws the bar.
    EXPECT_FLOAT_EQ(In<eng::Image>("right_container/player_rank_battle_info/tier_progress/mask")->fillAmount,
                    0.15f);
}

// An empty status means that the status label has to be hidden, not just blank.
struct StyleCase {
    const char* name;
    std::string uid;
    bool checking, reject;
    std::string portrait, status;
};

TEST_F(PlayerInfoTest, TheStyleFollowsWhoseProfileItIs) {
    // The order is part of the test, since the frame is reused. The other player's case comes
    // before the last own one, so widgets hidden for u2 have to come back for u1. That other
    // player has both review flags set and still shows the normal portrait without a status,
    // because the flags count only on the own profile.
    const std::vector<StyleCase> cases = {
        {"own checking", "u1", true, false, "check.png", Loc("ID_USER_PROFILE_UPLOAD_PHOTO_CHECKING2")},
        {"own rejected", "u1", false, true, "check.png", Loc("ID_USER_PROFILE_UPLOAD_PHOTO_REJECT")},
        {"own plain", "u1", false, false, "me.png", ""},
        {"other under review", "u2", true, true, "p2.png", ""},
        {"own after other", "u1", false, false, "me.png", ""},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        proto::UserProfile p = Profile(c.uid, c.uid, c.uid == "u1" ? "me.png" : "p2.png", "", "DE");
        p.set_checking(c.checking);
        p.set_checkreject(c.reject);
        // Set in every case, so the plain own profile also shows that a check url alone, with
        // neither flag set, does not replace the portrait.
        p.set_checkurl("check.png");
        p.set_info("hello");
        social->AddPlayer(p);
        ASSERT_NE(OpenDetail(c.uid), nullptr);
        const bool own = c.uid == "u1";
        auto* portrait = In<PlayerPortrait>(Card("player_portrait"));
        ASSERT_NE(portrait, nullptr);
        EXPECT_EQ(portrait->ornImage->AssetName(), c.portrait);
        EXPECT_EQ(Shown(Card("portrait_status")), !c.status.empty());
        if (!c.status.empty()) EXPECT_EQ(TextOf(Card("portrait_status")), c.status);
        EXPECT_EQ(Shown(Card("exp_container/exp_progress_bar")), own);
        auto* input = In<eng::InputField>(Card("self_desc/InputField"));
        // The field is locked for other players but still shows their text, and it gets the
        // character limit either way.
        EXPECT_EQ(input->interactable(), own);
        EXPECT_EQ(input->characterLimit, 120);
        EXPECT_EQ(input->text(), "hello");
        EXPECT_EQ(Shown(Buttons("change_name_button")), own) << "renames left";
        EXPECT_EQ(Shown(Buttons("change_country_button")), own);
        EXPECT_EQ(In<eng::Button>(Buttons("change_country_button"))->interactable(), own);
        EXPECT_EQ(Shown(Buttons("add_friend_button")), !own);
        EXPECT_EQ(Shown(Buttons("chat_button")), !own);
        EXPECT_EQ(Shown("right_container/player_popularity_info/bottom_container_myself"), own);
        EXPECT_EQ(Shown("right_container/player_popularity_info/bottom_container_other"), !own);
        fm().Close(Logic::RES_ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(Logic::RES_ID) == FS::Hide; }));
    }
}

TEST_F(PlayerInfoTest, RenameFollowsTheRenamesLeft) {
    // The fixture allows 2 renames, so with 0 used the button shows and with 2 used it is gone.
    // The count is changed while the frame is not shown, and the next opening has to pick it up.
    for (int used : {0, 2}) {
        limits->NickNameChangedCount = used;
        ASSERT_NE(OpenDetail("u1"), nullptr);
        EXPECT_EQ(Shown(Buttons("change_name_button")), used < limits->ChangeNickNameLimit) << used;
        fm().Close(Logic::RES_ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(Logic::RES_ID) == FS::Hide; }));
    }
}

TEST_F(PlayerInfoTest, TheExperienceBarIsFullWhenTheLevelNeedsNothing) {
    ASSERT_NE(OpenDetail("u1"), nullptr);
    auto* bar = In<orn::OrnProgressBar>(Card("exp_container/exp_progress_bar"));
    ASSERT_NE(bar, nullptr);
    // No economy model: nothing inside the level and no need.
    EXPECT_FLOAT_EQ(bar->Percent(), 1.0f);
    // The text keeps the raw numbers, even though the bar treats a need of 0 as full and does not
    // divide by it.
    EXPECT_EQ(bar->m_Txt->text(), "0/0");
}

// Stands in for the economy as a model with an ID of its own that is found through the interface
// it implements. Its 30 of 120 gives a bar of 0.25.
class FakeExpProgress : public orn::Model, public IExpProgressSource {
public:
    std::string ID() const override { return "FakeExpProgress"; }
    void GetLocalPlayerExpProgress(std::int32_t& current, std::int32_t& span) const override {
        current = 30;
        span = 120;
    }
};

// The economy sits above the profile: the bar reads whichever model answers the seam, the economy's own in
// the client.
TEST_F(PlayerInfoTest, TheExperienceBarShowsWhatTheSeamsModelAnswers) {
    EXPECT_EQ(seams::ExpProgressSource(), nullptr);
    UserEconomyModel* economy = gm().AddModel(std::make_unique<UserEconomyModel>());
    // Cast to the interface so that both sides of the comparison are the same kind of pointer, the
    // one the seam hands out.
    EXPECT_EQ(seams::ExpProgressSource(), static_cast<IExpProgressSource*>(economy));
    // The economy has to go before the fake is added, or two models could answer the seam. The
    // pointer is not used after this.
    gm().RemoveModel(economy);
    gm().AddModel(std::make_unique<FakeExpProgress>());
    ASSERT_NE(OpenDetail("u1"), nullptr);
    auto* bar = In<orn::OrnProgressBar>(Card("exp_container/exp_progress_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->Percent(), 0.25f);
    EXPECT_EQ(bar->m_Txt->text(), "30/120");
}

struct FriendCase {
    const char* name;
    bool isFriend, blocked, requested;
    std::string path;   // posted, "" for none
    std::string before; // label before
    std::string after;  // label after the answer
};

TEST_F(PlayerInfoTest, TheFriendButtonActsAtOnceByTheProfilesState) {
    // Each row has a different profile state and so a different request. The friend and the
    // blocked player both end on the plain add label, the stranger on the label for a sent
    // request. A request already sent today leaves the button with nothing to do, so its label is
    // the same before and after.
    const std::vector<FriendCase> cases = {
        {"friend", true, false, false, "/friend/remove", "ID_FRIEND_SYSTEM_DELETE_FRIEND",
         "ID_FRIEND_SYSTEM_ADD_FRIEND"},
        {"blocked", false, true, false, "/friend/blacklist/unblock", "ID_USER_PROFILE_UNBLOCK_USER",
         "ID_FRIEND_SYSTEM_ADD_FRIEND"},
        {"stranger", false, false, false, "/friend/request/send", "ID_FRIEND_SYSTEM_ADD_FRIEND",
         "ID_FRIEND_SYSTEM_ADD_FRIEND_REQUEST_SENT"},
        {"asked today", false, false, true, "", "ID_FRIEND_SYSTEM_ADD_FRIEND_REQUEST_SENT",
         "ID_FRIEND_SYSTEM_ADD_FRIEND_REQUEST_SENT"},
    };
    for (const FriendCase& c : cases) {
        SCOPED_TRACE(c.name);
        proto::UserProfile p = Profile("u2", "Second", "p2.png", "", "DE");
        p.set_isfriend(c.isFriend);
        p.set_isblocked(c.blocked);
        p.set_isrequesttoday(c.requested);
        social->AddPlayer(p);
        proto::FriendListRes list;
        list.add_list()->set_uid("u2");
        // The lists in the world are set to agree with the profile's flags and emptied in the
        // other cases, because all cases share one world and would otherwise inherit the last
        // one's lists.
        social->SetFriends("u1", c.isFriend ? list : proto::FriendListRes());
        social->SetBlackList("u1", c.blocked ? list : proto::FriendListRes());
        ASSERT_NE(OpenDetail("u2"), nullptr);
        const std::string label = Buttons("add_friend_button/IconText/Text");
        EXPECT_EQ(TextOf(label), Loc(c.before));
        // A blocked player's chat button is disabled, not hidden.
        EXPECT_EQ(In<eng::Button>(Buttons("chat_button"))->interactable(), !c.blocked);
        // Counts requests on every path, so the case that must post nothing also catches a request
        // sent to an unexpected place.
        const std::size_t before = social->Requests().size();
        Detail()->InfoView()->OnFriendClicked();
        if (c.path.empty()) {
            Quiet(10);
            EXPECT_EQ(social->Requests().size(), before);
        } else {
            EXPECT_TRUE(StepUntil([&] { return TextOf(label) == Loc(c.after); }));
            // The log is not cleared between cases; a total of one works because no two cases post
            // to the same path.
            EXPECT_EQ(social->Requests(c.path).size(), 1u);
            // The info tab acts on the first click, while the smaller card of PlayerProfileLogic
            // asks before it deletes a friend.
            EXPECT_EQ(fm().GetFrame("ui_common_dialog"), nullptr) << "no confirmation";
        }
        if (c.path == "/friend/request/send") EXPECT_TRUE(StepUntil([&] { return !ToastTexts().empty(); }));
        fm().Close(Logic::RES_ID);
        ASSERT_TRUE(StepUntil([&] { return StateOf(Logic::RES_ID) == FS::Hide; }));
    }
}

TEST_F(PlayerInfoTest, EveryEndOfEditingPostsAndTheAnswerReplacesTheText) {
    proto::UserProfile me = Profile("u1", "Me", "me.png", "", "CN");
    me.set_info("same");
    social->AddPlayer(me);
    ASSERT_NE(OpenDetail("u1"), nullptr);
    auto* input = In<eng::InputField>(Card("self_desc/InputField"));
    ASSERT_NE(input, nullptr);
    // The text equals the stored one and is still posted: the view does not compare the two to
    // save a request.
    input->onEndEdit.Invoke("same");
    ASSERT_TRUE(StepUntil([&] { return social->Requests("/user/changeinfo").size() == 1u; }));
    // Puts the text in without raising an event, and the end of editing is then invoked by hand,
    // so one edit makes exactly one request.
    input->SetTextWithoutNotify("new text");
    input->onEndEdit.Invoke("new text");
    ASSERT_TRUE(StepUntil([&] { return social->Requests("/user/changeinfo").size() == 2u; }));
    EXPECT_TRUE(StepUntil([&] { return Detail()->InfoView()->CurProfile().info() == "new text"; }));
    EXPECT_EQ(input->text(), "new text");

    social->FailPath("/user/changeinfo", 1500);
    const std::size_t shown = toast.texts.size();
    input->SetTextWithoutNotify("typed");
    input->onEndEdit.Invoke("typed");
    ASSERT_TRUE(StepUntil([&] { return toast.texts.size() > shown; }));
    // After a failure the field keeps what the player typed while the profile keeps the last
    // accepted text, so the two differ until a later edit succeeds.
    EXPECT_EQ(input->text(), "typed");
    EXPECT_EQ(Detail()->InfoView()->CurProfile().info(), "new text");
}

// The self-description's limit counts UTF-16 units, as the server does: an emoji is two.
TEST_F(PlayerInfoTest, TheSelfDescriptionIsCutToItsLimitInUtf16Units) {
    limits->SelfDescCharLimit = 4;
    proto::UserProfile me = Profile("u1", "Me", "me.png", "", "CN");
    social->AddPlayer(me);
    ASSERT_NE(OpenDetail("u1"), nullptr);
    auto* input = In<eng::InputField>(Card("self_desc/InputField"));
    ASSERT_NE(input, nullptr);
    struct Case {
        const char* name;
        std::string typed;
        std::string sent;
    };
    const std::string e1 = "\U0001F600", e2 = "\U0001F601", e3 = "\U0001F602";
    // With a limit of 4 units, two emoji take 2 + 2 and fit, and a third would make 6 and is
    // dropped. In "abc" plus an emoji the total is 5, and a cut at 4 would leave half of a
    // surrogate pair, so the whole emoji goes and only 3 units are sent. The wide letters are
    // three bytes each in UTF-8 but one unit in UTF-16, so four of the five remain.
    const Case cases[] = {
        {"letters at the limit", "abcd", "abcd"},
        {"two emoji fill it", e1 + e2, e1 + e2},
        {"a third emoji is cut", e1 + e2 + e3, e1 + e2},
        {"an emoji is never split", "abc" + e1, "abc"},
        {"wide letters count one each", "\u4e00\u4e8c\u4e09\u56db\u4e94", "\u4e00\u4e8c\u4e09\u56db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests add up over the cases, so each case waits for one more than it found.
        const std::size_t before = social->Requests("/user/changeinfo").size();
        input->SetTextWithoutNotify(c.typed);
        input->onEndEdit.Invoke(c.typed);
        ASSERT_TRUE(StepUntil([&] { return social->Requests("/user/changeinfo").size() == before + 1; }));
        proto::ChangeUserInfoRequest req;
        ASSERT_TRUE(req.ParseFromString(social->Requests("/user/changeinfo").back().body));
        EXPECT_EQ(req.info(), c.sent);
        EXPECT_TRUE(StepUntil([&] { return Detail()->InfoView()->CurProfile().info() == c.sent; }));
        // The field had the longer text, so this shows that the answer also shortens what is on
        // screen.
        EXPECT_EQ(input->text(), c.sent);
    }
}

TEST_F(PlayerInfoTest, FlagAndNicknameEventsUpdateTheShownProfile) {
    ASSERT_NE(OpenDetail("u1"), nullptr);
    // The new value travels in the event as a std::string. No step follows before the checks, so
    // the view has to handle both events inside EmitEvent.
    gm().EventMgr().EmitEvent(
        orn::GeneralEvent(std::string(GGE::USER_PROFILE_NICKNAME_CHANGED), std::string("Renamed")));
    gm().EventMgr().EmitEvent(
        orn::GeneralEvent(std::string(GGE::USER_PROFILE_FLAG_CHANGED), std::string("FR")));
    EXPECT_EQ(TextOf(Card("info_aligner/name_container/player_name")), "Renamed");
    EXPECT_EQ(Detail()->InfoView()->CurProfile().flag(), "FR");
}

TEST_F(PlayerInfoTest, ThePaidLikeIsShownButDisabledWithoutAPrice) {
    proto::UserProfile p = Profile("u2", "Second", "p2.png", "", "DE");
    // 3 likes today reach the fixture's limit of 3 free likes, so the free button gives way to the
    // paid one. The fixture sets no price, which leaves that button visible but disabled; the card
    // of PlayerProfileLogic keeps its paid button enabled in the same state.
    p.set_liketoday(3);
    p.set_like(12);
    social->AddPlayer(p);
    ASSERT_NE(OpenDetail("u2"), nullptr);
    const std::string other = "right_container/player_popularity_info/bottom_container_other/";
    EXPECT_FALSE(Shown(other + "like_button"));
    EXPECT_TRUE(Shown(other + "pay_like_button"));
    EXPECT_FALSE(In<eng::Button>(other + "pay_like_button")->interactable());
    EXPECT_EQ(TextOf(other + "popularity/bottom/count"), "12");
}

TEST_F(PlayerInfoTest, ChatOpensTheChatFrameAndTheDetailFrameStays) {
    ASSERT_NE(OpenDetail("u2"), nullptr);
    Detail()->InfoView()->OnChatClicked();
    EXPECT_TRUE(StepUntil([&] { return StateOf(ChatFrameLogic::ID) == FS::Ready; }));
    // The detail frame stays open under the chat, unlike the smaller card, which closes when its
    // message button is pressed.
    EXPECT_NE(fm().GetFrame(Logic::RES_ID), nullptr);
}

// The chat sits above the profile and installs its side of the seam: without it a chat tap opens nothing and
// says so.
TEST_F(PlayerInfoTest, WithoutTheChatsViewAChatTapOnlyWarns) {
    gm().RemoveView<PrivateChatView>();
    ASSERT_NE(OpenDetail("u2"), nullptr);
    Detail()->InfoView()->OnChatClicked();
    // There is no event to wait for when nothing should happen, so a fixed number of steps gives a
    // wrongly opened chat time to appear.
    th().Step(30);
    EXPECT_EQ(fm().GetFrame(ChatFrameLogic::ID), nullptr);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no private chat for:u2"));
    EXPECT_NE(fm().GetFrame(Logic::RES_ID), nullptr);
}

} // namespace
} // namespace skarn::test

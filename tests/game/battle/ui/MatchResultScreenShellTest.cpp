// The result screen's shell over its shipped template: the hidden top bar and the team panels' rows filled
// from the battle model, each real player's row asking for the profile.
#include "game/battle/ui/MatchResultPlayerResultItem.h"
#include "game/social/user/UserProfileController.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/user.pb.h"
#include "tests/game/battle/ui/MatchResultTestSupport.h"

namespace skarn::test {
namespace {

class MatchResultScreenShellTest : public MatchResultTest {
protected:
    void SetUp() override {
        MatchResultTest::SetUp();
        gm().AddController(std::make_unique<UserProfileController>());
        topBar = gm().AddView(std::make_unique<RecordingTopBarView>());
        battle->SetLocalUidSource([] { return std::string("u1"); });
    }

    // The local player (actor 1) in camp `myCamp` with `mates` computer players beside it; `rivals`
    // computer players in the other camp. Camp A is listed first, as the server does.
    void Play(std::int32_t myCamp, int mates, int rivals) {
        auto map = std::make_shared<BattleMapData>();
        BattlePlayerData me;
        me.actorId = 1;
        me.camp = myCamp;
        map->playerDatas.push_back(me);
        battle->UpdateMapData(map);
        battle->UpdateLocalPlayerId(1);
        proto::MatchInfo info;
        proto::SCBattleMatchOver over;
        auto team = [&](bool mine, int bots) {
            auto& players = *(mine == (myCamp == 1) ? info.mutable_campa() : info.mutable_campb());
            auto& result = *(mine == (myCamp == 1) ? over.mutable_campa() : over.mutable_campb());
            if (mine) {
                players.Add()->set_memid("u1");
                result.add_statisdatas()->set_uid("u1");
            }
            for (int i = 0; i < bots; ++i) {
                const std::string nick = std::string(mine ? "mate" : "rival") + std::to_string(i);
                players.Add()->set_nickname(nick);
                result.add_statisdatas()->set_kills(i + 1);
            }
        };
        team(true, mates);
        team(false, rivals);
        battle->UpdateMatchInfo(info);
        battle->UpdateMatchResult(std::make_shared<proto::SCBattleMatchOver>(over));
    }
    eng::SceneObject* ScreenRoot() { return fm().GetFrame(MatchResultView::RESULT_FRAME)->Root(); }
    std::string Name(const std::string& row) {
        return ui::FindComp<eng::Text>(ScreenRoot(), row + "/info_container/name")->text();
    }
    bool Shown(const std::string& path) { return ui::FindObj(ScreenRoot(), path)->activeSelf(); }
    std::vector<std::string> ProfileUids() {
        std::vector<std::string> out;
        for (const RecordedRequest& r : world->Requests("/user/profile")) {
            proto::UserProfileReq q;
            out.push_back(q.ParseFromString(r.body) ? q.uid() : "<undecodable>");
        }
        return out;
    }

    RecordingTopBarView* topBar = nullptr;
};

const std::string kMine = "player_detail_state/my_team_details/my_player_detail_";
const std::string kTheirs = "player_detail_state/opponent_team_details/oppo_player_detail_";

TEST_F(MatchResultScreenShellTest, ItHidesTheTopBarAndFillsEachTeamsRowsFromItsOwnCamp) {
    proto::UserProfile me;
    me.set_uid("u1");
    me.set_name("Me");
    world->SetAnswer("/user/profile", 0, Bytes(me));
    Play(2, 2, 1); // the local player in camp B, which the server lists second
    EnterResult();
    EXPECT_EQ(topBar->styles, std::vector<std::string>{"ui_match_result:0:"});
    MatchResultFrameLogic* screen = Screen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->MyTeamRows().size(), 3u);
    ASSERT_EQ(screen->OpponentTeamRows().size(), 1u);
    EXPECT_EQ(screen->MyTeamRows()[0]->Root(), ui::FindObj(ScreenRoot(), kMine + "0"));
    // Only the real player's row asks for a profile; the computer players show their nicks at once.
    ASSERT_TRUE(Pump([&] { return Name(kMine + "0") == "Me"; }));
    EXPECT_EQ(ProfileUids(), std::vector<std::string>{"u1"});
    EXPECT_EQ(Name(kMine + "1"), "mate0");
    EXPECT_EQ(Name(kMine + "2"), "mate1");
    EXPECT_EQ(Name(kTheirs + "0"), "rival0");
    EXPECT_TRUE(Shown(kMine + "0/white_frame")) << "the own row is highlighted";
    EXPECT_FALSE(Shown(kMine + "1/white_frame"));
    EXPECT_EQ(ui::FindComp<eng::Text>(ScreenRoot(), kTheirs + "0/data_container/kill_container/kill")->text(), "1");
    // The rows wait hidden for the screen's slide-in; a row without statistics gets no item.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(Shown(kMine + std::to_string(i)));
        EXPECT_FALSE(Shown(kTheirs + std::to_string(i)));
    }
    EXPECT_EQ(Name(kTheirs + "1"), "");
}

TEST_F(MatchResultScreenShellTest, WithoutAResultThereAreNoRowsAndNoRequests) {
    EnterResult();
    ASSERT_NE(Screen(), nullptr);
    EXPECT_TRUE(Screen()->MyTeamRows().empty());
    EXPECT_TRUE(Screen()->OpponentTeamRows().empty());
    th().Step(5);
    EXPECT_TRUE(world->Requests("/user/profile").empty());
}

TEST_F(MatchResultScreenShellTest, AProfileAnsweredAfterTheScreenHasGoneReachesNoRow) {
    Match("room");
    world->HoldPath("/user/profile");
    Play(1, 0, 0);
    EnterResult();
    ASSERT_TRUE(Pump([&] { return world->Requests("/user/profile").size() == 1; }));
    // The shell quits by itself: the state ends and the screen with its rows is destroyed.
    ASSERT_TRUE(th().StepUntil([&] { return Active() == "HomeState"; }, 200));
    ASSERT_EQ(fm().GetFrame(MatchResultView::RESULT_FRAME), nullptr);
    world->HoldPath("/user/profile", false);
    world->ReleaseHeld();
    // A later profile request's answer: by then the released one has been handled too.
    bool later = false;
    gm().GetController<UserProfileController>()->GetUserProfileByUid(
        "u2", [&](orn::HttpRequest&, orn::HttpResponse&) { later = true; });
    ASSERT_TRUE(Pump([&] { return later; }));
    EXPECT_EQ(Active(), "HomeState");
}

} // namespace
} // namespace skarn::test

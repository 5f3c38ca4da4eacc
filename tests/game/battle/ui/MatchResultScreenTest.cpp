// The result screen over its shipped template, played on game time: the rows filled from the battle model,
// the player-detail half (banner, rows, crown, buttons), continue by match type and validity, the reward
// half's sequence and layout, the tutorial's hand and steps, and the screen's own guards.
#include "game/config/LoginModel.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/game/battle/ui/MatchResultScreenKit.h"

namespace skarn::test {
namespace {

using FL = MatchResultFrameLogic;
using Steps_ = std::vector<std::string>;

// Lists the uid of each recorded profile request, in the order the world returns them. A body that
// does not parse still adds an entry, "<undecodable>", so a malformed request breaks the callers'
// comparison instead of dropping out of the list.
std::vector<std::string> ProfileUids(RoomsWorld& world) {
    std::vector<std::string> out;
    for (const RecordedRequest& r : world.Requests("/user/profile")) {
        proto::UserProfileReq q;
        out.push_back(q.ParseFromString(r.body) ? q.uid() : "<undecodable>");
    }
    return out;
}

// ---- the rows ----

TEST_F(MatchResultScreenTest, ItHidesTheTopBarAndFillsEachTeamsRowsFromItsOwnCamp) {
    proto::UserProfile me;
    me.set_uid("u1");
    me.set_name("Me");
    // The answer has to be in place before the screen is entered, because the rows send their
    // profile requests without further prompting from the test.
    world->SetAnswer("/user/profile", 0, Bytes(me));
    // Result() tests `my == (myCamp == 1)`: for camp 2 the own team goes to campb and rival0 to
    // campa. A screen that took the first listed camp for its own would show rival0 in row 0 of
    // the local player's team.
    Result(2, {{}, {"mate0"}, {"mate1"}}, {{"rival0", 1}}, 2); // camp B, which the server lists second
    EnterResult();
    EXPECT_EQ(topBar->styles, std::vector<std::string>{"ui_match_result:0:"});
    // Stops at the first recorded step. By then the rows have been built, yet none has slid in,
    // which the visibility checks at the end of the test depend on.
    ASSERT_TRUE(th().StepUntil([&] { return !Steps().empty(); }, 30));
    MatchResultFrameLogic* screen = Screen();
    ASSERT_EQ(screen->MyTeamRows().size(), 3u);
    ASSERT_EQ(screen->OpponentTeamRows().size(), 1u);
    EXPECT_EQ(screen->MyTeamRows()[0]->Root(), At(std::string(kMine) + "0"));
    // Only the real player's row asks for a profile; the computer players show their nicks at once.
    ASSERT_TRUE(Pump([&] { return Text(std::string(kMine) + "0/info_container/name") == "Me"; }));
    EXPECT_EQ(ProfileUids(*world), std::vector<std::string>{"u1"});
    EXPECT_EQ(Text(std::string(kMine) + "1/info_container/name"), "mate0");
    EXPECT_EQ(Text(std::string(kTheirs) + "0/info_container/name"), "rival0");
    EXPECT_TRUE(At(std::string(kMine) + "0/white_frame")->activeSelf()) << "the own row is highlighted";
    EXPECT_EQ(Text(std::string(kTheirs) + "0/data_container/kill_container/kill"), "1");
    // Every row waits hidden for its slide-in.
    for (int i = 0; i < 3; ++i) {
        // activeSelf reads the row's own flag. Shown() would also be false because of a hidden
        // parent and so could not tell whether the row itself is waiting. The loop covers three
        // rows per side, so the two opponent rows without a player are checked too.
        EXPECT_FALSE(At(kMine + std::to_string(i))->activeSelf());
        EXPECT_FALSE(At(kTheirs + std::to_string(i))->activeSelf());
    }
}

// Nothing is put into the battle model here. The sequence must still reach its last step, because
// the buttons are the player's way off the screen.
TEST_F(MatchResultScreenTest, WithoutAResultTheScreenStillPlaysToItsButtons) {
    EnterResult();
    ASSERT_TRUE(UntilButtons(1));
    EXPECT_TRUE(Screen()->MyTeamRows().empty());
    EXPECT_TRUE(Screen()->OpponentTeamRows().empty());
    EXPECT_EQ(Steps(), (Steps_{"detail", "mvp", "buttons"}));
    EXPECT_TRUE(world->Requests("/user/profile").empty());
    // Without a result neither camp has won, so the banner is the same as for a match with winner
    // 0.
    EXPECT_TRUE(Shown("player_detail_state/battle_result/draw"));
}

TEST_F(MatchResultScreenTest, AProfileAnsweredAfterTheScreenHasGoneReachesNoRow) {
    Match("room");
    // Holding the path keeps the row's request unanswered while its screen is destroyed. It has to
    // be held before EnterResult(), or the answer could arrive while the row still exists.
    world->HoldPath("/user/profile");
    // The own row is the only one here, so exactly one profile request is expected below.
    Result(1, {{}}, {}, 1);
    EnterResult();
    ASSERT_TRUE(Play([&] { return world->Requests("/user/profile").size() == 1; }));
    ASSERT_TRUE(UntilButtons(1));
    Continue();
    ASSERT_TRUE(Pump([&] { return Active() == "HomeState"; }));
    // The frame is still torn down over the next few steps after the state change, and the held
    // answer may be released only once the frame is gone.
    th().Step(3);
    ASSERT_EQ(fm().GetFrame(MatchResultView::RESULT_FRAME), nullptr);
    world->HoldPath("/user/profile", false);
    world->ReleaseHeld();
    bool later = false;
    // The second request serves as a marker: once its answer has come, the one released before it
    // has been handled as well, so a callback into a destroyed row would have shown itself by now.
    gm().GetController<UserProfileController>()->GetUserProfileByUid(
        "u2", [&](orn::HttpRequest&, orn::HttpResponse&) { later = true; });
    ASSERT_TRUE(Pump([&] { return later; }));
    EXPECT_EQ(Active(), "HomeState");
}

// ---- the player-detail half ----

TEST_F(MatchResultScreenTest, TheDetailHalfPlaysBannerRowsAndCrownThenFadesTheButtonsIn) {
    // The snapshot must be set before the screen is entered. Its size of 64 by 32 is what the
    // sprite's rect is compared with below: a width of 64 means the sprite spans the whole
    // texture.
    battle->SetBattleScreenSnapshot(std::make_shared<eng::Texture2D>(64, 32));
    Won();
    EnterResult();
    // Until the in-transition has built the halves, the detail half stays hidden.
    EXPECT_FALSE(Shown("player_detail_state"));
    EXPECT_FALSE(Shown("bottom_buttons"));
    auto* bg = ui::FindComp<eng::Image>(Root(), "bg");
    ASSERT_NE(bg->sprite, nullptr) << "the battle snapshot is the background";
    EXPECT_EQ(bg->sprite->texture(), battle->BattleScreenSnapshot);
    EXPECT_FLOAT_EQ(bg->sprite->rect().width, 64);
    EXPECT_FLOAT_EQ(bg->sprite->pivot().x, 0.5f);
    ASSERT_NE(Screen()->VictoryEffect(), nullptr);

    ASSERT_TRUE(UntilButtons(1));
    EXPECT_EQ(Steps(), (Steps_{"detail", "mvp", "buttons"}));
    EXPECT_EQ(Screen()->CurState(), FL::ResultFrameState::PlayerDetailState);
    // Won() lists three players in each camp, so after the slide-in all six rows are visible.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Shown(kMine + std::to_string(i)));
        EXPECT_TRUE(Shown(kTheirs + std::to_string(i)));
    }
    // Rows follow the order of the statistics: the local player is row 0, mate0 row 1 and mate1,
    // who carries the "mvp" title, row 2.
    EXPECT_TRUE(Shown(std::string(kMine) + "2/player_portrait/crown_img"));
    EXPECT_FALSE(Shown(std::string(kMine) + "0/player_portrait/crown_img"));
    EXPECT_TRUE(Triggered(std::string(kMine) + "2", "my_team_mvp"));
    EXPECT_TRUE(Shown("bottom_buttons/continue_button"));
    EXPECT_FALSE(Shown("bottom_buttons/share_button"));
    // Again belongs to the reward half; in this half only continue is offered.
    EXPECT_FALSE(Shown("bottom_buttons/again_button"));
    EXPECT_FALSE(Shown("bottom_buttons/continue_button/hand_container")) << "no tutorial running: no hand";
    EXPECT_FALSE(Shown("player_detail_state/loading_status")) << "hidden again once home was ready";
    EXPECT_EQ(home->preloads, 1);
    // The victory particles came on at the banner's two effect moments.
    eng::SceneObject* fx = Screen()->VictoryEffect()->Go();
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->activeSelf());
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(ui::FindObj(fx, "ParticleSystem" + std::to_string(i))->activeSelf()) << i;
}

TEST_F(MatchResultScreenTest, TheBannerFollowsTheOutcomeForTheLocalCamp) {
    // One outcome as seen from the local camp. `child` names both the banner object that shows and
    // the end of its animator trigger, and `particles` tells whether the victory effect plays.
    struct Case {
        std::int32_t myCamp, winner;
        const char* child;
        const char* text;
        eng::Color colour;
        const char* sound;
        bool particles;
    };
    // The outcome depends on both numbers: winner 2 is a victory for camp 2 and a defeat for camp
    // 1. With winner 0 Result() marks neither camp as winner, which gives the draw; it has its own
    // text and colour but shares the defeat's sound.
    const Case cases[] = {
        {2, 2, "victory", "<ID_RESULT_WIN>", eng::Color(1.0f, 156 / 255.0f, 28 / 255.0f), FL::WIN_SOUND,
         true},
        {1, 2, "defeat", "<ID_RESULT_LOSE>", eng::Color(146 / 255.0f, 146 / 255.0f, 146 / 255.0f),
         FL::LOSE_SOUND, false},
        {1, 0, "draw", "<ID_RESULT_DARW>", eng::Color(32 / 255.0f, 134 / 255.0f, 214 / 255.0f),
         FL::LOSE_SOUND, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.child);
        // The recorder keeps its plays across cases, so without clearing it the counts of exactly
        // one and zero below would include the previous case's sound.
        eng::AudioRecorder::Clear();
        Result(c.myCamp, {{}}, {{"rival0"}}, c.winner);
        EnterResult();
        ASSERT_TRUE(UntilButtons(1));
        for (const char* child : {"victory", "draw", "defeat"})
            EXPECT_EQ(Shown(std::string("player_detail_state/battle_result/") + child),
                      std::string(child) == c.child);
        auto* text = ui::FindComp<eng::Text>(Root(), "player_detail_state/battle_result/Text");
        EXPECT_EQ(text->text(), c.text);
        EXPECT_NEAR(text->color().r, c.colour.r, 1e-4);
        EXPECT_NEAR(text->color().g, c.colour.g, 1e-4);
        EXPECT_NEAR(text->color().b, c.colour.b, 1e-4);
        EXPECT_EQ(GlobalSounds::Plays(c.sound), 1u);
        EXPECT_EQ(GlobalSounds::Plays(c.sound == FL::WIN_SOUND ? FL::LOSE_SOUND : FL::WIN_SOUND), 0u);
        const std::string trigger =
            std::string("start_") + (std::string(c.child) == "victory" ? "victory" : c.child);
        EXPECT_TRUE(Triggered("player_detail_state/battle_result", trigger));
        // The effect object is expected for each outcome, since it is loaded before the result
        // matters. Only the activation of its particle systems depends on a victory.
        eng::SceneObject* fx = Screen()->VictoryEffect() ? Screen()->VictoryEffect()->Go() : nullptr;
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(ui::FindObj(fx, "ParticleSystem4")->activeSelf(), c.particles);
        // Leaves the result state so that the next case enters a new screen; the three steps give
        // the old frame time to go.
        ctl->BackHome();
        th().Step(3);
    }
}

TEST_F(MatchResultScreenTest, RowsSlideInOnlyForThePlayersPresentAndOneCrownPlays) {
    // Expected rows and crown for one line-up. An empty `crown` equals no row path, so the loop
    // below then demands that no crown shows and no MVP trigger fires on any of the six rows.
    struct Case {
        const char* name;
        std::vector<Stat> mine, theirs;
        int myRows, theirRows;
        std::string crown; // the row whose crown shows, or ""
        std::string trigger;
    };
    // Row numbers count from the start of each list: m0 follows the local player and is row 1, r0
    // is row 0 of the other team. When both camps have an MVP, only the own camp's row is crowned.
    const Case cases[] = {
        {"a two-player opponent team",
         {{}, {"m0"}, {"m1"}},
         {{"r0", 0, true}, {"r1"}},
         3,
         2,
         std::string(kTheirs) + "0",
         "opponent_team_mvp"},
        {"a team without statistics",
         {{}, {"m0", 0, true}},
         {},
         2,
         0,
         std::string(kMine) + "1",
         "my_team_mvp"},
        {"two MVPs", {{}, {"m0", 0, true}}, {{"r0", 0, true}}, 2, 1, std::string(kMine) + "1", "my_team_mvp"},
        {"no MVP", {{}}, {{"r0"}}, 1, 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result(1, c.mine, c.theirs, 1);
        EnterResult();
        ASSERT_TRUE(UntilButtons(1));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Shown(kMine + std::to_string(i)), i < c.myRows) << i;
            EXPECT_EQ(Shown(kTheirs + std::to_string(i)), i < c.theirRows) << i;
            for (const char* prefix : {kMine, kTheirs}) {
                const std::string row = prefix + std::to_string(i);
                EXPECT_EQ(Shown(row + "/player_portrait/crown_img"), row == c.crown) << row;
                EXPECT_EQ(Triggered(row, "my_team_mvp") || Triggered(row, "opponent_team_mvp"),
                          row == c.crown)
                    << row;
            }
        }
        // The loop accepts either trigger name on the crowned row; this line pins down the one
        // that belongs to its team.
        if (!c.crown.empty()) EXPECT_TRUE(Triggered(c.crown, c.trigger));
        // The "mvp" step is recorded even when nobody is crowned, so the sequence has the same
        // length with and without an MVP.
        EXPECT_EQ(Steps(), (Steps_{"detail", "mvp", "buttons"}));
        ctl->BackHome();
        th().Step(3);
    }
}

TEST_F(MatchResultScreenTest, UnknownOrMissingEventNamesOnlyWarn) {
    Won();
    EnterResult();
    ASSERT_TRUE(UntilButtons(1));
    // An event arrives as two std::any values. The first holds a name the screen does not know and
    // the second is empty; the third call below passes an empty value in place of the name as
    // well.
    const std::array<std::any, 2> named{std::any(std::string("match_result_bogus")), std::any()};
    Screen()->OnDetailAnimEvent(named[0], named[1]);
    Screen()->OnRewardAnimEvent(named[0], named[1]);
    Screen()->OnDetailAnimEvent(std::any(), std::any());
    EXPECT_EQ(CountLines("unknown event:match_result_bogus"), 1);
    EXPECT_EQ(CountLines("unknown match result animation event:match_result_bogus"), 1);
    // The two lines come from the detail half: one with the bogus name and one for the event
    // without a name. The reward half words its warning differently and is not counted here.
    EXPECT_EQ(CountLines("unknown event:"), 2);
    EXPECT_EQ(Steps(), (Steps_{"detail", "mvp", "buttons"}));
}

class MatchResultWithoutEffectTest : public MatchResultScreenTest {
protected:
    // Set in the constructor because GoogleTest runs it before SetUp(), and the base SetUp() reads
    // the flag to decide whether to register the effect's template.
    MatchResultWithoutEffectTest() { withEffect = false; }
};

TEST_F(MatchResultWithoutEffectTest, AVictoryEffectThatNeverLoadsHoldsTheScreenForFiveSecondsAtMost) {
    Won();
    EnterResult();
    // Turns the limit into frames at 60 per second and stops 30 short of it. For the five seconds
    // in the test's name that is 5000 * 60 / 1000 - 30 = 270 frames, half a second before the
    // screen gives up waiting.
    th().Step(FL::EFFECT_WAIT_MS * 60 / 1000 - 30);
    EXPECT_TRUE(Steps().empty()) << "still waiting for the effect";
    ASSERT_TRUE(UntilButtons(1));
    EXPECT_EQ(Steps(), (Steps_{"detail", "mvp", "buttons"}));
}

// ---- continue ----

TEST_F(MatchResultScreenTest, ContinueActsByMatchTypeAndValidity) {
    AddScreen(UiTemplates::CommonDialog());
    // `mine` tells whether the result holds statistics for the local player, and `leaves` how many
    // leave requests the case adds.
    struct Case {
        const char* name;
        const char* type;
        bool valid, mine, rewards;
        const char* outcome; // "home", "rewards" or "dialog"
        std::size_t leaves;
    };
    // Validity matters only for rank: the practice case is invalid and still goes straight home. A
    // rank match lacking the local player's statistics is treated like an invalid one. Room and
    // practice send no leave request, and neither does the move to the reward half.
    const Case cases[] = {
        {"quick", "quick", true, true, true, "home", 1},
        {"room", "room", true, true, true, "home", 0},
        {"practice", "practice", false, true, true, "home", 0},
        {"valid rank with rewards", "rank", true, true, true, "rewards", 0},
        {"valid rank without rewards", "rank", true, true, false, "home", 1},
        {"invalid rank", "rank", false, true, true, "dialog", 1},
        {"rank without the local statistics", "rank", true, false, true, "dialog", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match(c.type);
        if (c.mine) {
            Result(1, {{}}, {{"r0"}}, 1, c.valid);
        } else {
            // The only own entry has a nick, so Result() writes no statistics under uid u1: the
            // local player is in the camp but missing from the result.
            Result(1, {{"m0"}}, {{"r0"}}, 1);
        }
        if (c.rewards) {
            Rewards({{"resource_gold", 5}});
        } else {
            // The battle model is shared by the cases, so the rewards of the previous one have to
            // be removed explicitly.
            battle->UpdateMatchRewards(nullptr);
        }
        EnterResult();
        ASSERT_TRUE(UntilButtons(1));
        // Requests add up over the cases, hence the comparison with the count taken before the
        // press.
        const std::size_t before = Count("/match/leave");
        Continue();
        if (Root() != nullptr) Continue(); // a second press while the first acts does nothing
        EXPECT_EQ(gm().MusicMgr().PlayingSound(), FL::MUSIC);
        EXPECT_TRUE(gm().MusicMgr().Loop());
        const std::string outcome = c.outcome;
        if (outcome == "home") {
            ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
        } else if (outcome == "rewards") {
            ASSERT_TRUE(Play([&] { return Screen()->CurState() == FL::ResultFrameState::RewardState; }));
            EXPECT_FALSE(Shown("player_detail_state"));
            EXPECT_FALSE(Shown("bg"));
            EXPECT_EQ(Count("/match/leave"), before);
            ctl->BackHome();
        } else {
            ASSERT_TRUE(StepTo(CommonDialogLogic::RES_ID, FS::Ready, 60));
            eng::SceneObject* d = fm().GetFrame(CommonDialogLogic::RES_ID)->Root();
            EXPECT_EQ(ui::FindComp<eng::Text>(d, "Title/Text")->text(), "<ID_RESULT_MATCH_INVALID_TITLE>");
            EXPECT_EQ(ui::FindComp<eng::Text>(d, "Body/Content")->text(),
                      "<ID_RESULT_MATCH_INVALID_CONTENT>");
            EXPECT_EQ(ui::FindComp<eng::Text>(d, "BottomButtons/Confirm/IconText/Text")->text(),
                      "<ID_RESULT_MATCH_INVALID_BUTTON>");
            EXPECT_EQ(Active(), MatchResultState::STATE_ID);
            ui::FindComp<eng::Button>(d, "BottomButtons/Confirm")->onClick.Invoke();
            ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
            EXPECT_EQ(fm().GetFrame(CommonDialogLogic::RES_ID)->State(), FS::Hide)
                << "one dialog for two presses";
        }
        th().Step(3);
        EXPECT_EQ(Count("/match/leave"), before + c.leaves);
        // Stops the music so that the next case's check can be met only by its own press of
        // continue.
        gm().MusicMgr().Stop();
    }
}

TEST_F(MatchResultScreenTest, AFailedLeaveLetsContinueActAgain) {
    Match("quick");
    Result(1, {{}}, {{"r0"}}, 1);
    EnterResult();
    ASSERT_TRUE(UntilButtons(1));
    world->SetAnswer("/match/leave", 500, "");
    Continue();
    ASSERT_TRUE(Pump([&] { return Count("/match/leave") == 1; }));
    th().Step(2);
    // The predicate never holds, so this simply pumps 50 rounds and lets the failed answer reach
    // the screen before the state is checked.
    Pump([] { return false; }, 50);
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
    world->SetAnswer("/match/leave", 0, "");
    Continue();
    ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
    EXPECT_EQ(Count("/match/leave"), 2u);
}

// Every road the result screen waits on ends with its buttons acting again: "again" whose group cannot be
// made, and the chest dialog's give-up whose leave fails (the dialog then shows again).
TEST_F(MatchResultScreenTest, AFailedAgainOrGiveUpLetsTheButtonsActAgain) {
    struct Case {
        const char* name;
        bool fullSlots;
        bool again;
    };
    const Case cases[] = {
        {"again without a group, push down", false, true},
        {"continue, give up, the leave fails", true, false},
    };
    // The request counts in both branches are totals for the whole test, with no count taken
    // beforehand. They hold because each counted path is used by one case only; a further case
    // using the same path would need a difference instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match("rank", false);
        Result(1, {{}}, {{"r0"}}, 1, true);
        chestModel->full = c.fullSlots;
        if (c.fullSlots) {
            WinChest();
        } else {
            Rewards({{"resource_gold", 5}});
        }
        EnterResult();
        ASSERT_TRUE(UntilButtons(1));
        Continue();
        ASSERT_TRUE(UntilButtons(2));
        if (c.again) {
            // While the push service is still logging in, again asks for the match status but
            // stops there: the toast appears and no group is created.
            push->SetStatusCode(PushService::ST_LOGGING_IN);
            Again();
            ASSERT_TRUE(Play([&] { return !hooks.toast.shown.empty(); }));
            EXPECT_EQ(hooks.toast.shown.back(), "<ID_MATCH_DISCONNECTED_FROM_MATCH_SERVER>");
            EXPECT_EQ(Count("/match/create"), 0u);
            push->SetStatusCode(PushService::ST_LOGGED_IN);
            Again(); // acts again: asks the server once more
            ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
            // One status request for each press, but only the second press gets as far as creating
            // a group.
            EXPECT_EQ(Count("/match/status"), 2u);
            EXPECT_EQ(Count("/match/create"), 1u);
        } else {
            world->FailPath("/match/leave", 1234);
            Continue();
            ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 60));
            Press("Close");
            ASSERT_TRUE(Play([&] { return !hooks.toast.shown.empty(); }));
            EXPECT_EQ(Active(), MatchResultState::STATE_ID);
            // Drops the lines logged so far, so that the check below speaks only for the second
            // showing of the dialog.
            th().ClearLines();
            world->FailPath("/match/leave", 0);
            Continue(); // the screen is armed again and the dialog shows again
            ASSERT_TRUE(StepTo(MatchResultView::DIALOG_FRAME, FS::Ready, 60));
            EXPECT_EQ(CountLines("no match result dialog"), 0);
            Press("Close");
            ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
            EXPECT_EQ(Count("/match/leave"), 2u);
        }
        th().Step(30);
        // The waits above end as soon as a toast has been shown, so one left over from this case
        // would end the next case's wait at once.
        hooks.toast.shown.clear();
        chestModel->full = false;
    }
}

// The reward half's buttons act only once they have faded in, as the first half's do.
TEST_F(MatchResultScreenTest, TheRewardButtonsTakeNoTapWhileTheRewardsCountIn) {
    Match("rank");
    Result(1, {{}}, {{"r0"}}, 1, true);
    Rewards({{"resource_gold", 50}});
    EnterResult();
    ASSERT_TRUE(UntilButtons(1));
    Continue();
    ASSERT_TRUE(Play([&] { return Screen()->CurState() == FL::ResultFrameState::RewardState; }));
    // The first half's "buttons" step is already in the list, so the last entry is what matters:
    // anything else there means that the reward half's fade-in has not ended.
    ASSERT_FALSE(Steps().back() == "buttons");
    Continue();
    Again();
    th().Step(2);
    // Gives a wrongly accepted press time to send its request; without it the zero counts below
    // would prove little.
    Pump([] { return false; }, 20);
    EXPECT_EQ(Count("/match/leave"), 0u) << "continue during the count";
    EXPECT_EQ(Count("/match/status"), 0u) << "again during the count";
    EXPECT_EQ(Active(), MatchResultState::STATE_ID);
    ASSERT_TRUE(UntilButtons(2));
    Continue();
    ASSERT_TRUE(Play([&] { return Active() == "HomeState"; }));
    EXPECT_EQ(Count("/match/leave"), 1u);
}

// ---- the reward half ----

TEST_F(MatchResultScreenTest, TheRewardHalfRunsInOrderAndFadesTheButtonsInWithAgain) {
    Match("rank");
    Experience(110); // after the match: 80 before it, so the +30 crosses level 2 at 100
    Won();
    Rewards({{"resource_xp", 30}, {"resource_rb_point", 12}, {"resource_gold", 50}}, {}, true);
    EnterResult();
    ASSERT_TRUE(UntilButtons(1));
    Continue();
    EXPECT_EQ(showroom.front(), "Focus:3:1") << "the camera turns to the avatar";
    ASSERT_TRUE(UntilButtons(2));
    // There is no "diamond" step because the rewards hold no diamonds; a resource without an
    // amount is skipped and not played empty.
    EXPECT_EQ(Steps(), (Steps_{"detail", "mvp", "buttons", "continue", "rewards", "exp", "tier", "gold",
                               "chest", "buttons"}));
    EXPECT_TRUE(Shown("bottom_buttons/again_button"));
    EXPECT_TRUE(Shown("bottom_buttons/continue_button"));
    EXPECT_TRUE(Triggered("rewards_state/reward_container_exp", "level_up")) << "the bar paused at level 2";
    EXPECT_TRUE(Triggered("rewards_state/reward_container_exp/reward_item_exp/exp_progress_bar", "fade_out"));
    ASSERT_NE(Screen()->GoldItem(), nullptr);
    EXPECT_EQ(Screen()->DiamondItem(), nullptr);
    ASSERT_NE(Screen()->ChestItem(), nullptr);
    eng::SceneObject* chest = Screen()->ChestItem()->Root();
    EXPECT_TRUE(ui::FindObj(chest, "count_text")->activeSelf()) << "slots free: the count shows";
    EXPECT_FALSE(ui::FindObj(chest, "price_text")->activeSelf());
    EXPECT_FALSE(Shown("rewards_state/reward_container_resource/resource_empty"));
}

TEST_F(MatchResultScreenTest, ResourceRowsShowOnlyPositiveAmountsOrTheNoRewardText) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::int32_t>> obtained, spent;
        bool chest;
        Steps_ tail;
        bool empty;
    };
    // A chest alone is enough to keep the no-reward text away, while a change in rank points is
    // not, as it belongs to the tier bar. The last case lists diamonds first, yet gold is played
    // first: the order is the screen's and not the trade's.
    const Case cases[] = {
        {"only a chest", {}, {}, true, {"rewards", "exp", "tier", "chest", "buttons"}, false},
        {"non-positive gold and diamonds",
         {{"resource_gold", 0}, {"resource_diamond", -3}},
         {},
         false,
         {"rewards", "exp", "tier", "buttons"},
         true},
        {"a rank-point loss",
         {},
         {{"resource_rb_point", 7}},
         false,
         {"rewards", "exp", "tier", "buttons"},
         true},
        {"gold and diamonds",
         {{"resource_diamond", 4}, {"resource_gold", 9}},
         {},
         false,
         {"rewards", "exp", "tier", "gold", "diamond", "buttons"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match("rank");
        Won();
        Rewards(c.obtained, c.spent, c.chest);
        EnterResult();
        ASSERT_TRUE(UntilButtons(1));
        Continue();
        ASSERT_TRUE(UntilButtons(2));
        const Steps_ s = Steps();
        ASSERT_GE(s.size(), c.tail.size());
        // Compares only the end of the list; what comes before it belongs to the detail half and
        // the press of continue.
        EXPECT_EQ(Steps_(s.end() - static_cast<std::ptrdiff_t>(c.tail.size()), s.end()), c.tail);
        EXPECT_EQ(Shown("rewards_state/reward_container_resource/resource_empty"), c.empty);
        EXPECT_EQ(Shown("rewards_state/reward_container_resource/resource_group"), !c.empty);
        if (c.empty)
            EXPECT_EQ(Text("rewards_state/reward_container_resource/resource_empty"),
                      "<ID_RESULT_NO_REWARD>");
        // Gold with quantity 0 must not even create an item, so only the last case has one.
        EXPECT_EQ(Screen()->GoldItem() != nullptr, c.name == std::string("gold and diamonds"));
        ctl->BackHome();
        th().Step(3);
    }
}

TEST_F(MatchResultScreenTest, ARankPointLossWinsOverAGainAndShowsANegativeChange) {
    Match("rank");
    Won();
    Rewards({{"resource_rb_point", 5}}, {{"resource_rb_point", 9}});
    EnterResult();
    ASSERT_TRUE(th().StepUntil([&] { return Screen()->TierItem() != nullptr; }, 60));
    // The loss replaces the gain and is not offset against it: 5 obtained and 9 spent give -9, not
    // -4.
    EXPECT_EQ(Screen()->TierItem()->RewardCount(), -9);
    EXPECT_EQ(Screen()->ExpItem()->RewardCount(), 0) << "no experience: the bar has no reward";
}

TEST_F(MatchResultScreenTest, ThreeResourceItemsSitAtEqualGaps) {
    Match("rank");
    Won();
    Rewards({{"resource_gold", 9}, {"resource_diamond", 4}}, {}, true);
    EnterResult();
    ASSERT_TRUE(th().StepUntil([&] { return Screen()->ChestItem() != nullptr; }, 60));
    auto* group =
        ui::FindComp<eng::RectTransform>(Root(), "rewards_state/reward_container_resource/resource_group");
    // The expected positions below hold only for this width, so a changed template stops the test
    // here.
    ASSERT_FLOAT_EQ(group->rect().width, 600);
    // Three items of 120 leave 600 - 360 = 240 free, which makes four gaps of 60, the outer edges
    // included. The first centre is at -300 + 60 + 60 = -180, and each following one lies 120 + 60
    // = 180 further on.
    const float expected[] = {-180, 0, 180};
    eng::SceneObject* roots[] = {Screen()->GoldItem()->Root(), Screen()->DiamondItem()->Root(),
                                 Screen()->ChestItem()->Root()};
    for (int i = 0; i < 3; ++i) {
        auto* rt = roots[i]->GetComponent<eng::RectTransform>();
        EXPECT_EQ(rt->parent(), group) << i;
        EXPECT_FLOAT_EQ(rt->rect().width, 120) << i;
        EXPECT_NEAR(rt->anchoredPosition().x, expected[i], 1e-3) << i;
        // Anchored to the middle of the group, so the positions above count from its centre.
        EXPECT_FLOAT_EQ(rt->anchorMin().x, 0.5f);
    }
    EXPECT_FALSE(At("rewards_state/reward_item_gold")->activeSelf()) << "the templates stay hidden";
}

// ---- the tutorial ----

TEST_F(MatchResultScreenTest, OnTheTutorialMapAgainStaysHiddenAndEachContinueRecordsItsStep) {
    // An unfinished tutorial entry in the login data, added before the tutorial model and
    // controller exist so that they find it there.
    auto* entry = login->LoginData.add_tutorial();
    entry->set_key(TutorialModel::FTE_UNLOCK_TANK);
    entry->set_value(false);
    gm().AddModel(std::make_unique<TutorialModel>());
    gm().AddController(std::make_unique<TutorialController>());
    // Has to be set before Won(), because Result() copies it into the map data and looks up the
    // map's configuration by it.
    mapId = "m_tut";
    Match("rank");
    Won();
    Rewards({{"resource_gold", 9}});
    EnterResult();
    // Reads the hand's own flag, since the button bar around it is still hidden until its fade-in.
    EXPECT_TRUE(At("bottom_buttons/continue_button/hand_container")->activeSelf())
        << "the hand over continue";
    ASSERT_TRUE(UntilButtons(1));
    Continue();
    ASSERT_TRUE(UntilButtons(2));
    // The same rank match on an ordinary map would offer again in this half.
    EXPECT_FALSE(Shown("bottom_buttons/again_button"));
    Continue();
    ASSERT_TRUE(Play([&] { return world->Requests("/fte/record").size() == 2; }));
    std::vector<std::string> names;
    for (const RecordedRequest& r : world->Requests("/fte/record")) {
        proto::RecordTutorialStepReq q;
        names.push_back(q.ParseFromString(r.body) ? q.name() : "<undecodable>");
    }
    // One record for each press, in order: the first from the detail half, the second from the
    // reward half.
    EXPECT_EQ(names, (std::vector<std::string>{"result_continued", "reward_continued"}));
}

} // namespace
} // namespace skarn::test

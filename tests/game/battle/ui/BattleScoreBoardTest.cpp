// The match clock, the mode score boards with their base bars, and the screen corners, on their shipped
// templates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/flow/BattleEvents.h"
#include "game/battle/ui/BattleCornerFrameLogics.h"
#include "game/battle/ui/BattleSceneHPItem.h"
#include "game/battle/ui/BattleScoreBoardLogics.h"
#include "game/battle/ui/ScoreBoardTimeItem.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/battle/ui/BattleHudKit.h"

namespace skarn::test {
namespace {

// The time-out blinks a test hears.
class BlinkHearer {
public:
    // The handler stores this object's address, so a hearer must stay where it was built until its
    // destructor takes the handler off the bus again.
    explicit BlinkHearer(orn::EventMgr& bus) : bus_(bus) {
        bus_.RegisterHandler(BattleTimeOutBlinkEvent::NAME,
                             orn::EventMgr::EventHandler(this, &BlinkHearer::On));
    }
    ~BlinkHearer() {
        // The bus is touched only while an App instance exists; a hearer that outlives the app
        // skips the unregistering. The handler passed here is built from the same object and
        // method as the one registered, which is how the bus can match it.
        if (orn::App::Instance() != nullptr)
            bus_.UnRegisterHandler(BattleTimeOutBlinkEvent::NAME,
                                   orn::EventMgr::EventHandler(this, &BlinkHearer::On));
    }
    void On(const orn::Event& e) {
        // The cast is unchecked and holds because On is registered under this one event's name.
        const auto& b = static_cast<const BattleTimeOutBlinkEvent&>(e);
        heard.push_back(b.Text + " " + b.ColorStr);
    }
    // Hands over what was heard and leaves the list empty, so two checks in a row do not see the
    // same event twice.
    std::vector<std::string> Take() { return std::exchange(heard, {}); }
    std::vector<std::string> heard;

private:
    orn::EventMgr& bus_;
};

class ScoreBoardTest : public HudFixture {
protected:
    std::string Txt(const char* id, const char* path) {
        auto* t = Comp<eng::Text>(id, path);
        return t != nullptr ? t->text() : "<none>";
    }
    // Plays the local player as `actorId` (1-3 camp 1, 4-6 camp 2).
    void PlayAs(std::int32_t actorId) { model->UpdateLocalPlayerId(actorId); }
};

TEST_F(ScoreBoardTest, TheClockShowsMinutesAndSecondsAndBlinksInTheLastTwentySeconds) {
    auto logic = std::make_shared<TurfCompScoreBoardLogic>();
    Open(TurfCompScoreBoardLogic::RES_ID, CORE_LAYER, logic);
    const char* id = TurfCompScoreBoardLogic::RES_ID;
    eng::Animator* board = Comp<eng::Animator>(id, "con/main_board/time_board");
    ASSERT_NE(board, nullptr);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float left;
        const char *m, *s;
        bool blinks;
        const char* emits; // "" for none
    };
    // The clock drops the fraction before it decides anything: 20.5 counts as 20 and blinks while
    // 21.0 does not, and 6.9 counts as 6 and takes the second colour while 7.0 keeps the first.
    // Blinking starts at 20, but the event starts at 10. Zero whole seconds, as with 0.5, neither
    // blinks nor emits, and NaN and minus infinity read as 00:00.
    const Case cases[] = {
        {65.4f, "01", "05", false, ""},
        {20.5f, "00", "20", true, ""},
        {21.0f, "00", "21", false, ""},
        {10.2f, "00", "10", true, "10 0xFFFFFF99"},
        {7.0f, "00", "07", true, "7 0xFFFFFF99"},
        {6.9f, "00", "06", true, "6 0xF6872599"},
        {4.0f, "00", "04", true, "4 0xF6872599"},
        {3.5f, "00", "03", true, "3 0xFF343499"},
        {1.0f, "00", "01", true, "1 0xFF343499"},
        {0.5f, "00", "00", false, ""},
        {605.0f, "10", "05", false, ""},
        {std::numeric_limits<float>::quiet_NaN(), "00", "00", false, ""},
        {-inf, "00", "00", false, ""},
    };
    BlinkHearer hearer(bus());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        ScoreBoardTimeItem clock(Part(id, "con/main_board")); // fresh counters: the first frame fires
        // Reading the calls also clears them, so the later check sees just this update.
        Calls(board);
        clock.UpdateTimeboard(c.left, 1.0f / 30);
        EXPECT_EQ(Txt(id, "con/main_board/time_board/m"), c.m);
        EXPECT_EQ(Txt(id, "con/main_board/time_board/s"), c.s);
        EXPECT_EQ(Calls(board), c.blinks ? std::vector<std::string>{"blink"} : std::vector<std::string>{});
        // An empty emits string starts with its terminator, so the test on its first character
        // picks the empty list.
        EXPECT_EQ(hearer.Take(), *c.emits ? std::vector<std::string>{c.emits} : std::vector<std::string>{});
    }

    // Frame by frame, one blink and one time-out event per second of match time.
    ScoreBoardTimeItem clock(Part(id, "con/main_board"));
    Calls(board);
    int blinks = 0;
    // The 90 frames run from 10.5 down to about 7.53 seconds, so the whole seconds shown are 10, 9
    // and 8. A clock that fired on each frame would give 90 blinks instead of 3.
    for (int frame = 0; frame < 90; ++frame) {
        clock.UpdateTimeboard(10.5f - frame / 30.0f, 1.0f / 30);
        blinks += static_cast<int>(Calls(board).size());
    }
    EXPECT_EQ(hearer.Take(), (std::vector<std::string>{"10 0xFFFFFF99", "9 0xFFFFFF99", "8 0xFFFFFF99"}));
    EXPECT_EQ(blinks, 3);

    // The board ticks its clock from the stage's time left.
    fake->showTime = 125.0f;
    // The board's own update has to fetch the time here, as nothing calls its clock directly; 125
    // seconds are 2 minutes and 5 seconds.
    th().Step();
    EXPECT_EQ(Txt(id, "con/main_board/time_board/m"), "02");
    EXPECT_EQ(Txt(id, "con/main_board/time_board/s"), "05");
}

TEST_F(ScoreBoardTest, CampBoardsShowTheLocalCampOnTheLeft) {
    // Set before the board opens, because the first two checks read what it took at load, without
    // an UpdateScore call.
    model->SetTurfScoreByCamp(1, 30);
    model->SetTurfScoreByCamp(2, 45);
    auto turf = std::make_shared<TurfCompScoreBoardLogic>();
    Open(TurfCompScoreBoardLogic::RES_ID, CORE_LAYER, turf);
    const char* id = TurfCompScoreBoardLogic::RES_ID;
    EXPECT_EQ(Txt(id, "con/camp_alliance_board/txt_score"), "30") << "scored when the root loads";
    EXPECT_EQ(Txt(id, "con/camp_enemy_board/txt_score"), "45");
    // Actor 4 is in camp 2, so the 45 moves to the left. The sides are worked out again in
    // UpdateScore, hence the call after the switch.
    PlayAs(4);
    turf->UpdateScore();
    EXPECT_EQ(Txt(id, "con/camp_alliance_board/txt_score"), "45");
    EXPECT_EQ(Txt(id, "con/camp_enemy_board/txt_score"), "30");

    // No gem yet: "0" on both sides; then the carried gems of each camp.
    auto gem = std::make_shared<GemCompScoreBoardLogic>();
    Open(GemCompScoreBoardLogic::RES_ID, CORE_LAYER, gem);
    const char* gid = GemCompScoreBoardLogic::RES_ID;
    EXPECT_EQ(Txt(gid, "con/camp_alliance_board/txt_score"), "0");
    EXPECT_EQ(Txt(gid, "con/camp_enemy_board/txt_score"), "0");
    // The local player is still actor 4, so the 2 gems of actor 5 land on the left and the 3 of
    // actor 1 on the right.
    model->GetPlayerDataByActorId(1).gemScore = 3;
    model->GetPlayerDataByActorId(5).gemScore = 2;
    gem->UpdateScore();
    EXPECT_EQ(Txt(gid, "con/camp_alliance_board/txt_score"), "2");
    EXPECT_EQ(Txt(gid, "con/camp_enemy_board/txt_score"), "3");
}

TEST_F(ScoreBoardTest, BallScoresShowAsTensAndUnits) {
    auto ball = std::make_shared<BallCompScoreBoardLogic>();
    Open(BallCompScoreBoardLogic::RES_ID, CORE_LAYER, ball);
    const char* id = BallCompScoreBoardLogic::RES_ID;
    struct Case {
        std::int32_t score;
        const char *tens, *units;
    };
    // The tens field holds the whole quotient, not one digit: 105 gives 10 and 5. A score below
    // ten keeps a leading "0".
    for (const Case& c : {Case{0, "0", "0"}, Case{7, "0", "7"}, Case{12, "1", "2"}, Case{105, "10", "5"}}) {
        model->Camp1BallScore = c.score;
        // The other side stays at 1 throughout, so a score written to the wrong side shows up in
        // the last two checks.
        model->Camp2BallScore = 1;
        ball->UpdateScore();
        EXPECT_EQ(Txt(id, "con/con_camp_alliance/con_tens/txt_num"), c.tens) << c.score;
        EXPECT_EQ(Txt(id, "con/con_camp_alliance/con_units/txt_num"), c.units) << c.score;
        EXPECT_EQ(Txt(id, "con/con_camp_enemy/con_tens/txt_num"), "0");
        EXPECT_EQ(Txt(id, "con/con_camp_enemy/con_units/txt_num"), "1");
    }
    eng::Text tens, units;
    // SetScore is static and writes to the two texts it is given, so no board is needed. The
    // division rounds down: -7 is -1 times 10 plus 3, which keeps the units digit between 0 and 9.
    BallCompScoreBoardLogic::SetScore(-7, &tens, &units); // a hostile score still reads as tens and units
    EXPECT_EQ(tens.text() + "," + units.text(), "-1,3");
}

TEST_F(ScoreBoardTest, BaseBarsFollowTheirOwnCampAndOverlapTheirSlides) {
    auto base = std::make_shared<BaseCompScoreBoardLogic>();
    Open(BaseCompScoreBoardLogic::RES_ID, CORE_LAYER, base);
    BaseHPBarItem* mine = base->AllianceBar();
    BaseHPBarItem* theirs = base->EnemyBar();
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(mine->Camp(), 1);
    EXPECT_EQ(theirs->Camp(), 2);
    // Both fills start full before any event has arrived.
    EXPECT_FLOAT_EQ(mine->Front()->fillAmount, 1);
    EXPECT_FLOAT_EQ(mine->Back()->fillAmount, 1);

    bus().EmitEvent(BaseHPChangeEvent(1, 0.8f, 800));
    EXPECT_FLOAT_EQ(mine->Front()->fillAmount, 0.8f) << "the front jumps";
    EXPECT_TRUE(mine->Highlight()->sceneObject()->activeSelf());
    // The second hit comes 0.1 seconds after the first, while the first hit's slide is still
    // waiting for its delay. That leaves two slides pending on the same back bar.
    th().StepFor(0.1);
    bus().EmitEvent(BaseHPChangeEvent(1, 0.5f, 500));
    EXPECT_FLOAT_EQ(mine->Front()->fillAmount, 0.5f);
    EXPECT_FLOAT_EQ(mine->Back()->fillAmount, 1) << "no slide before its delay";
    th().StepFor(0.25);
    // Sampled while a slide runs: the back has left 1 but has not yet reached the 0.5 of the
    // front.
    const float during = mine->Back()->fillAmount;
    EXPECT_LT(during, 1.0f);
    EXPECT_GT(during, 0.5f);
    th().StepFor(1);
    EXPECT_FLOAT_EQ(mine->Back()->fillAmount, 0.5f) << "both slides ran; the later one ends last";
    EXPECT_FALSE(mine->Highlight()->sceneObject()->activeSelf());
    EXPECT_FLOAT_EQ(theirs->Front()->fillAmount, 1) << "the other camp's bar is untouched";
    EXPECT_FLOAT_EQ(theirs->Back()->fillAmount, 1);

    // Hostile ratios end at a bound.
    bus().EmitEvent(BaseHPChangeEvent(2, std::numeric_limits<float>::quiet_NaN(), 0));
    // NaN compares false with everything, so a plain range check can let it through; the fill has
    // to end at 0 and not carry the NaN on.
    EXPECT_FLOAT_EQ(theirs->Front()->fillAmount, 0);
    bus().EmitEvent(BaseHPChangeEvent(2, 7.0f, 0));
    EXPECT_FLOAT_EQ(theirs->Front()->fillAmount, 1);

    // Destroyed mid-slide: the bars are gone and their routines end without touching them.
    bus().EmitEvent(BaseHPChangeEvent(1, 0.1f, 100));
    // Long enough for the slide to be under way, as the earlier check after the same wait showed,
    // so the frame is destroyed with a routine still running.
    th().StepFor(0.25);
    fm().Destroy(BaseCompScoreBoardLogic::RES_ID);
    // Gives the cut-off routine the time in which it would have finished, so a late write to a
    // destroyed bar would happen here.
    th().StepFor(1);
    EXPECT_EQ(base->AllianceBar(), nullptr);
    // No check follows: the test passes if a base event with no bars left to update runs through
    // without a fault.
    bus().EmitEvent(BaseHPChangeEvent(1, 0.3f, 300));
    th().Step(2);
}

TEST_F(ScoreBoardTest, ABoardWithoutRootMakesNothing) {
    // The prefab request is made to fail, so the frame is loaded but its root does not arrive.
    store().Fail(std::string(GemCompScoreBoardLogic::RES_ID) + ".prefab", 404);
    auto gem = std::make_shared<GemCompScoreBoardLogic>();
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = GemCompScoreBoardLogic::RES_ID;
    info->Layer = fm().GetGUIFrameLayer(CORE_LAYER);
    info->Logic = gem;
    fm().Load(info);
    th().Step(5);
    EXPECT_EQ(gem->TimeItem(), nullptr);
    // Without a root there is no clock and no text to write to; both calls have to return quietly,
    // and getting past them is the check.
    gem->UpdateScore();
    gem->Update();
}

TEST_F(ScoreBoardTest, CornersFireTheirTriggersAndTheRedOneDoesNotRestart) {
    auto dark = std::make_shared<BattleDarkCornerFrameLogic>();
    Open(BattleDarkCornerFrameLogic::RES_ID, SCENE_LAYER, dark);
    eng::Animator* da = Comp<eng::Animator>(BattleDarkCornerFrameLogic::RES_ID, "");
    ASSERT_NE(da, nullptr);
    // With an empty second argument Calls gives the full record, Evaluate included; the default
    // form gives bare trigger names. Here it serves to clear what opening the frame recorded.
    Calls(da, "");
    dark->ShowDarkCorner(true);
    dark->ShowDarkCorner(false);
    dark->HideDarkCorner();
    char frame[32];
    // The instant show evaluates the animator by the current frame's delta, the animated show and
    // the hide by 0. The expected text is built with the same %g form as the record.
    std::snprintf(frame, sizeof frame, "Evaluate:%g", static_cast<double>(eng::Time::deltaTime()));
    // With a delta of 0 both kinds of show would record the same text, and the comparison below
    // could not tell them apart.
    EXPECT_NE(std::string(frame), "Evaluate:0");
    EXPECT_EQ(Calls(da, ""),
              (std::vector<std::string>{"SetTrigger:show_instant", frame, "SetTrigger:show_anim",
                                        "Evaluate:0", "SetTrigger:hide", "Evaluate:0"}));

    auto red = std::make_shared<BattleRedCornerFrameLogic>();
    Open(BattleRedCornerFrameLogic::RES_ID, SCENE_LAYER, red);
    eng::Animator* ra = Comp<eng::Animator>(BattleRedCornerFrameLogic::RES_ID, "");
    Calls(ra);
    // Hiding a corner that is not showing fires nothing, so this call is absent from the record
    // checked at the end.
    red->HideRedCorner();
    red->ShowRedCorner();
    th().StepFor(0.2);
    red->ShowRedCorner();
    EXPECT_EQ(ra->currentStateName(), "show") << "still in its first show clip";
    red->HideRedCorner();
    red->HideRedCorner();
    red->ShowRedCorner();
    // Of the six calls three fire: the first hide, the second show and the repeated hide each find
    // the corner already in that state and are dropped.
    EXPECT_EQ(Calls(ra), (std::vector<std::string>{"show", "hide", "show"}));
    EXPECT_TRUE(red->Showing());
}

} // namespace
} // namespace skarn::test

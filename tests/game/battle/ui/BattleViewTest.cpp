// The battle HUD view: its frames per game mode, its loading share and readiness latch, the routing of the
// battle's HUD events, the playing HUD's open and close, and the target arrows it shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/GameCamera.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/ui/BattleArrowFrameLogic.h"
#include "game/battle/ui/BattleCornerFrameLogics.h"
#include "game/battle/ui/BattleCountdownFrameLogic.h"
#include "game/battle/ui/BattleInfoLogic.h"
#include "game/battle/ui/BattleInputFrameLogic.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "game/battle/ui/BattleRoller.h"
#include "game/battle/ui/BattleScoreBoardLogics.h"
#include "game/battle/ui/BattleTxtFrameLogic.h"
#include "game/battle/ui/BattleView.h"
#include "game/data/Tables.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/stage_snapshot.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/ui/BattleHudKit.h"

namespace skarn::test {
namespace {

using FS = orn::GUIFrame::FrameState;

class BattleViewTest : public HudFixture {
protected:
    BattleViewTest() {
        const std::string input = std::string(BattleInputTemplate::FRAME) + ".prefab";
        // The input frame's prefab comes from a builder. It has to be both in the store, which
        // delivers it, and in the asset list, which names the bundle to find it in.
        store().Add(input, BattleInputTemplate::Builder());
        res().AddAsset(input, store().bundle());
        orn::GameCamera& cam = scene().Camera();
        // The arrow tests compare positions with this camera's own projection, so its pose is
        // fixed here and does not depend on an engine camera.
        cam.SetEngineCamera(nullptr);
        cam.SetPosition({0, 0, -20});
        cam.SetRotation(eng::Quaternion::identity());
        Mode("game_mode_football");
    }
    void TearDown() override {
        // The app may already be gone when a test ends; the scene is reached only while it exists,
        // and before the base class tears things down.
        if (orn::App::Instance() != nullptr) scene().Camera().SetEngineCamera(nullptr);
        HudFixture::TearDown();
    }
    // Replaces the whole map table with a single row for the test map. The view takes its game
    // mode from there, so call this before adding the view whose frames depend on it.
    static void Mode(const std::string& mode) {
        auto lists = TableBlobWriter::fromSchema("map_list");
        lists.row({{"id", std::string("map_test")}, {"game_mode", mode}});
        map_list::Reset(lists.bytes());
    }
    // The manager owns the view; the pointer is good until RemoveView.
    BattleView* Add() { return gm().AddView(std::make_unique<BattleView>()); }
    BattleView* Loaded() {
        BattleView* v = Add();
        EXPECT_TRUE(th().StepUntil([v] { return v->IsReady(); }, 60));
        // The view counts as ready once its frames are loaded, which can be before the text frame
        // has finished opening. The result of this wait is not checked, so a test that needs the
        // frame fails at its own checks.
        th().StepUntil([&] { return Ready(BattleTxtFrameLogic::RES_ID); }, 60);
        return v;
    }
    // Opens the playing HUD and waits for the input frame.
    BattleView* Playing() {
        BattleView* v = Loaded();
        // The frames are loaded but closed until this event, so Loaded has to come first.
        EmitName(orn::GameGeneralEvents::OPEN_BATTLE_GUI_FRAMES);
        EXPECT_TRUE(th().StepUntil([&] { return Ready(BattleInputFrameLogic::RES_ID); }, 60));
        th().StepUntil([&] { return Ready(BattleInfoLogic::RES_ID); }, 60);
        return v;
    }
    // Sends a plain GeneralEvent that carries nothing but the name. That suits handlers that read
    // no payload; events such as the freezes, which carry an actor, are sent as their own types.
    void EmitName(std::string_view name) { bus().EmitEvent(orn::GeneralEvent(std::string(name))); }
    // A frame that does not exist reads as UnInitialized, so callers can compare states without a
    // null check.
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = Frame(id.c_str());
        return f != nullptr ? f->State() : FS::UnInitialized;
    }
};

TEST_F(BattleViewTest, EachModeListsItsScoreBoardLastAndTheOthersNone) {
    struct Case {
        const char* mode;
        const char* board;
    };
    const Case cases[] = {{"game_mode_football", "ui_ball_score_panel"},
                          {"game_mode_base", "ui_base_score_panel"},
                          {"game_mode_gem", "ui_gem_score_panel"},
                          {"game_mode_turf", "ui_turf_score_panel"},
                          {"game_mode_tutorial", nullptr},
                          {"", nullptr}};
    // The order counts, since the lists are compared element by element: eight frames shared by
    // the modes, then the score board if the mode has one.
    const std::vector<std::string> base = {"ui_battle_input", "ui_battle_info", "ui_battle_countdown",
                                           "ui_dark_corner",  "ui_red_corner",  "ui_battle_txt",
                                           "ui_arrow",        "ui_ball_arrow"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Mode(c.mode);
        std::vector<std::string> want = base;
        if (c.board != nullptr) want.push_back(c.board);
        // The list needs no loaded view; a temporary one, not added to the manager, can give it.
        EXPECT_EQ(BattleView().FrameList(), want);
    }
}

TEST_F(BattleViewTest, LoadingCountsTheModesFramesAndReadinessLatches) {
    Mode("game_mode_turf");
    // Three frames arrive first; the other six much later.
    const std::vector<std::string> late = {"ui_battle_input", "ui_battle_info", "ui_battle_countdown",
                                           "ui_dark_corner",  "ui_red_corner",  "ui_battle_txt"};
    // Set before the view is added, because adding it starts the requests. The two arrows and the
    // turf board keep their normal latency and arrive first.
    for (const std::string& id : late)
        store().SetLatency(id + ".prefab", 40);
    BattleView* v = Add();
    EXPECT_FLOAT_EQ(v->LoadingPercent(), 0);
    // The share is 10 times loaded over listed frames. Two of nine give 2.22 and three give 3.33,
    // so passing 3 means that the third frame is in.
    ASSERT_TRUE(th().StepUntil([v] { return v->LoadingPercent() > 3; }, 30));
    EXPECT_NEAR(v->LoadingPercent(), 10.0f * 3 / 9, 1e-4f);
    EXPECT_FALSE(v->IsReady());
    ASSERT_TRUE(th().StepUntil([v] { return v->IsReady(); }, 80));
    EXPECT_FLOAT_EQ(v->LoadingPercent(), 10);

    // The percentage is worked out from the frames present and falls when one goes, whereas
    // readiness is remembered.
    fm().Destroy(BattleView::ARROW);
    th().Step();
    EXPECT_LT(v->LoadingPercent(), 10);
    EXPECT_TRUE(v->IsReady()) << "ready stays once reached";
    // Resetting the view is what clears the remembered readiness, so a view used again would have
    // to load afresh.
    v->OnDestroy();
    EXPECT_FALSE(v->IsReady()) << "the frames went with the reset";
}

TEST_F(BattleViewTest, TheTutorialsEightFramesGiveTheWholeShare) {
    Mode("game_mode_tutorial");
    BattleView* v = Loaded();
    EXPECT_EQ(v->FrameList().size(), 8u);
    // The share is divided by the length of the mode's own list: 8 of 8 gives the same 10 as 9 of
    // 9 in a mode with a board.
    EXPECT_FLOAT_EQ(v->LoadingPercent(), 10);
    for (const char* board :
         {"ui_ball_score_panel", "ui_base_score_panel", "ui_gem_score_panel", "ui_turf_score_panel"})
        EXPECT_EQ(Frame(board), nullptr) << board;
}

TEST_F(BattleViewTest, FramesSitOnTheirLayersAndOnlyCornersAndTextOpen) {
    BattleView* v = Loaded();
    // Loaded waits for the text frame but not for the corners, whose opening may still be running.
    th().StepUntil([&] { return Ready("ui_dark_corner") && Ready("ui_red_corner"); }, 60);
    struct Case {
        const char* id;
        const char* layer;
        bool open;
        bool logicFound;
    };
    // The logic lookups run while this table is built, so the view must have its frames by now.
    const Case cases[] = {
        {"ui_battle_input", "ui_game_core", false, v->InputFrameLogic() != nullptr},
        {"ui_battle_info", "ui_scene", false, v->PlayerInfosLogic() != nullptr},
        {"ui_battle_countdown", "ui_game_core", false, v->CountdownLogic() != nullptr},
        {"ui_ball_score_panel", "ui_game_core", false, v->BallScoreBoardLogic() != nullptr},
        {"ui_dark_corner", "ui_scene", true, v->DarkCornerLogic() != nullptr},
        {"ui_red_corner", "ui_scene", true, v->RedCornerLogic() != nullptr},
        {"ui_battle_txt", "ui_foreground", true, v->BattleTxtLogic() != nullptr},
        {"ui_arrow", "ui_scene", false, v->ArrowLogic() != nullptr},
        {"ui_ball_arrow", "ui_scene", false, v->BallArrowLogic() != nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        orn::GUIFrame* f = Frame(c.id);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->FrameInfo()->Layer, fm().GetGUIFrameLayer(c.layer));
        EXPECT_EQ(f->FrameInfo()->ClosedType, orn::GUIFrameClosedType::Deactive);
        // An open frame is in the Ready state; the closed ones are loaded and present but in
        // another state.
        EXPECT_EQ(f->State() == FS::Ready, c.open);
        EXPECT_TRUE(c.logicFound);
    }
    // The accessors of the other modes' boards find nothing in a football match.
    EXPECT_EQ(v->GemScoreBoardLogic(), nullptr);
    EXPECT_EQ(v->TurfScoreBoardFrame(), nullptr);
    EXPECT_EQ(v->ArrowLogic() == v->BallArrowLogic(), false) << "each arrow has its own logic";
}

TEST_F(BattleViewTest, EveryHandlerComesAndGoesWithTheView) {
    // The names are written out and not taken from the event constants, so a changed value of a
    // constant fails here as well.
    const std::vector<std::string_view> names = {"GameGeneralEvents.MATCH_START",
                                                 "GameGeneralEvents.MATCH_LATE_START",
                                                 "BattleEndTxtBeginEvent",
                                                 "EndCastSkillEvent",
                                                 "StopSkillEvent",
                                                 "GameGeneralEvents.OPEN_BATTLE_GUI_FRAMES",
                                                 "StartFreezeEvent",
                                                 "StopFreezeEvent",
                                                 "GameGeneralEvents.SHOW_INPUT_MOVE_AND_SKILL",
                                                 "GameGeneralEvents.HIDE_INPUT_MOVE_AND_SKILL",
                                                 "BallGoalEvent",
                                                 "ActorPickGemEvent",
                                                 "ActorDropGemEvent",
                                                 "GameGeneralEvents.TURF_SCORE_CHANGE",
                                                 "BaseDestroyEvent",
                                                 "GameGeneralEvents.SHOW_DARK_CORNER",
                                                 "GameGeneralEvents.HIDE_DARK_CORNER",
                                                 "GameGeneralEvents.SHOW_RED_CORNER",
                                                 "GameGeneralEvents.HIDE_RED_CORNER",
                                                 "GameGeneralEvents.BATTLE_TUTORIAL_END",
                                                 "GameGeneralEvents.BATTLE_ARROW_UI_CLOSE",
                                                 "GameGeneralEvents.BATTLE_ARROW_UI_FADE_OUT",
                                                 "GameGeneralEvents.BATTLE_BALL_ARROW_UI_CLOSE",
                                                 "GameGeneralEvents.BATTLE_BALL_ARROW_UI_FADE_OUT",
                                                 "BattleArrowUIShowEvent",
                                                 "BattleBallArrowUIShowEvent"};
    // Other parts may listen to the same names, so the counts are taken before the view exists and
    // later compared with these.
    std::vector<std::size_t> before;
    for (std::string_view n : names)
        before.push_back(bus().HandlerCount(n));
    BattleView* v = Loaded();
    // Catches a handler that was added to the view but is missing from the list above.
    EXPECT_EQ(v->HandlerCount(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_GE(bus().HandlerCount(names[i]), before[i] + 1) << names[i];
    gm().RemoveView<BattleView>();
    th().Step();
    // The counts must be back exactly where they were; one handler too many would call into a view
    // that no longer exists.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(bus().HandlerCount(names[i]), before[i]) << names[i];
    EXPECT_EQ(Frame("ui_battle_input"), nullptr) << "the frames were collected";
    EXPECT_EQ(Frame("ui_battle_txt"), nullptr);
}

TEST_F(BattleViewTest, TheInputHandlersReachTheInputFrameForTheLocalPlayerOnly) {
    BattleView* v = Playing();
    BattleInputFrameLogic* in = v->InputFrameLogic();
    ASSERT_NE(in, nullptr);
    ASSERT_NE(in->MoveRoller(), nullptr);
    // Both paths must give the same joystick, or the stage would watch one that the player does
    // not move.
    EXPECT_EQ(v->MoveRoller(), in->MoveRoller()) << "the stage's first-move hook reaches the input frame";
    EXPECT_TRUE(in->MoveRoller()->IfDispatchRollMoveAction()) << "the playing HUD unlocks the input";

    struct Case {
        const char* what;
        std::function<void()> emit;
        bool dispatch;
    };
    const std::int32_t other = 4;
    // The cases run in order and build on each other. The other player's freeze leaves the input
    // unlocked and that player's unfreeze leaves it locked, so each is sent in the state where a
    // wrong reaction would show. The last two lock and unlock it again through the controls' own
    // events.
    const Case cases[] = {
        {"another's freeze",
         [&] {
             bus().EmitEvent(StartFreezeEvent({other, ""}));
         },
         true},
        {"own freeze",
         [&] {
             bus().EmitEvent(StartFreezeEvent({1, ""}));
         },
         false},
        {"another's unfreeze",
         [&] {
             bus().EmitEvent(StopFreezeEvent({other, ""}));
         },
         false},
        {"own unfreeze",
         [&] {
             bus().EmitEvent(StopFreezeEvent({1, ""}));
         },
         true},
        {"hide the controls", [&] { EmitName(orn::GameGeneralEvents::HIDE_INPUT_MOVE_AND_SKILL); }, false},
        {"show the controls", [&] { EmitName(orn::GameGeneralEvents::SHOW_INPUT_MOVE_AND_SKILL); }, true},
    };
    for (const Case& c : cases) {
        c.emit();
        EXPECT_EQ(in->MoveRoller()->IfDispatchRollMoveAction(), c.dispatch) << c.what;
    }
    // Hiding does two things: it stops the joystick's dispatch, as checked above, and switches off
    // the left control block, checked here.
    EmitName(orn::GameGeneralEvents::HIDE_INPUT_MOVE_AND_SKILL);
    EXPECT_FALSE(Part("ui_battle_input", "con_left")->activeSelf());
    EmitName(orn::GameGeneralEvents::SHOW_INPUT_MOVE_AND_SKILL);
    EXPECT_TRUE(Part("ui_battle_input", "con_left")->activeSelf());
}

TEST_F(BattleViewTest, CapturedActionsReachTheMovementJoystick) {
    BattleView* v = Playing();
    BattleRoller* roller = v->MoveRoller();
    ASSERT_NE(roller, nullptr);
    int first = 0;
    // As the stage watches it at the start of regular time, through the flow's view of the HUD.
    IBattleView& hud = *v;
    hud.WatchFirstMove([&] { ++first; });
    EXPECT_TRUE(roller->CheckFirstMove);
    std::vector<BattleContext::InputActionParam> got;
    auto add = [&](const BattleContext::InputActionParam& p) { got.push_back(p); };
    // A pad deflection moves the joystick without any touch.
    v->CaptureInputAction(
        orn::MakeInputAction<BattleRollMoveAction>(eng::Vector2{}, eng::Vector2{1, 0}, InputSourceDef::JOYSTICK, 0),
        add);
    EXPECT_EQ(first, 1) << "the first move reached the frame's joystick";
    // The captured action reaches the callback once, in the same call, so no frame has to pass.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Id, 2);
    // A null action is accepted and passes nothing on, so the count stays at 1.
    v->CaptureInputAction(nullptr, add);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(BattleViewTest, TheCloseShowsTheAnimatedDarkCornerAndClosesThePlayingHudOnly) {
    for (const char* ending :
         {"BattleEndTxtBeginEvent", "BaseDestroyEvent", "GameGeneralEvents.BATTLE_TUTORIAL_END"}) {
        SCOPED_TRACE(ending);
        // Each ending gets a new view with the playing HUD open, as the removal at the end of the
        // loop takes the frames away.
        Playing();
        auto* dark = Comp<eng::Animator>("ui_dark_corner", "");
        Calls(dark);
        EmitName(ending);
        // The corner fires its trigger within the emit and uses the animated form, not the instant
        // one.
        EXPECT_EQ(Calls(dark), (std::vector<std::string>{"show_anim"}));
        // Gives the closing transitions time to finish before the frames are checked.
        th().StepFor(1.0);
        for (const char* closed :
             {"ui_red_corner", "ui_battle_input", "ui_battle_info", "ui_ball_score_panel"})
            EXPECT_FALSE(Frame(closed)->IsDisplayed()) << closed;
        // The dark corner is part of the ending and the text frame still has notices to show, so
        // neither is closed.
        for (const char* open : {"ui_dark_corner", "ui_battle_txt"})
            EXPECT_TRUE(Ready(open)) << open;
        // A second ending re-plays the corner and leaves the closed frames as they are.
        th().ClearLines();
        EmitName("BaseDestroyEvent");
        EXPECT_EQ(Calls(dark), (std::vector<std::string>{"show_anim"}));
        th().StepFor(0.5);
        EXPECT_FALSE(Frame("ui_battle_input")->IsDisplayed());
        // Closing a frame that is already closed must not log a warning; any warning since the
        // lines were cleared fails the test.
        for (const std::string& l : th().Lines(eng::LogKind::Warning)) ADD_FAILURE() << l;
        gm().RemoveView<BattleView>();
        th().Step();
    }
}

TEST_F(BattleViewTest, CornerEventsReachTheirFrames) {
    BattleView* v = Loaded();
    th().StepUntil([&] { return Ready("ui_dark_corner") && Ready("ui_red_corner"); }, 60);
    auto* dark = Comp<eng::Animator>("ui_dark_corner", "");
    Calls(dark);
    // The event's flag selects the form: true shows the corner at once and false plays the
    // animation.
    bus().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::SHOW_DARK_CORNER), true));
    EXPECT_EQ(Calls(dark), (std::vector<std::string>{"show_instant"}));
    bus().EmitEvent(orn::GeneralEvent(std::string(orn::GameGeneralEvents::SHOW_DARK_CORNER), false));
    EmitName(orn::GameGeneralEvents::HIDE_DARK_CORNER);
    EXPECT_EQ(Calls(dark), (std::vector<std::string>{"show_anim", "hide"}));
    EmitName(orn::GameGeneralEvents::SHOW_RED_CORNER);
    // The red corner is checked through its own state, which changes within the emit.
    EXPECT_TRUE(v->RedCornerLogic()->Showing());
    EmitName(orn::GameGeneralEvents::HIDE_RED_CORNER);
    EXPECT_FALSE(v->RedCornerLogic()->Showing());
}

TEST_F(BattleViewTest, AGoalInAGemMatchChangesNothing) {
    Mode("game_mode_gem");
    // A gem match has no ball score board, yet the view still handles goals, so the handler must
    // cope with finding no board.
    Playing();
    auto* left = Comp<eng::Text>("ui_gem_score_panel", "con/camp_alliance_board/txt_score");
    ASSERT_NE(left, nullptr);
    const std::string before = left->text();
    // A ball score that differs from the board's text, so that a goal refreshing the wrong board
    // can be seen.
    model->Camp1BallScore = 3;
    EmitName(BallGoalEvent::NAME);
    EXPECT_EQ(left->text(), before);
}

TEST_F(BattleViewTest, TheBallGoalRefreshesTheBallBoard) {
    Playing();
    auto* units = Comp<eng::Text>("ui_ball_score_panel", "con/con_camp_alliance/con_units/txt_num");
    ASSERT_NE(units, nullptr);
    // Writing to the model alone does not redraw the board; the goal event makes it read the score
    // again.
    model->Camp1BallScore = 3;
    EmitName(BallGoalEvent::NAME);
    EXPECT_EQ(units->text(), "3");
}

TEST_F(BattleViewTest, ASnapshotRefreshesOnlyTheBallOrGemBoard) {
    struct Case {
        const char* mode;
        const char* board;
        const char* text;
        bool refreshed;
    };
    const Case cases[] = {
        {"game_mode_football", "ui_ball_score_panel", "con/con_camp_alliance/con_units/txt_num", true},
        {"game_mode_gem", "ui_gem_score_panel", "con/camp_alliance_board/txt_score", true},
        {"game_mode_turf", "ui_turf_score_panel", "con/camp_alliance_board/txt_score", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Mode(c.mode);
        BattleView* v = Loaded();
        auto* t = Comp<eng::Text>(c.board, c.text);
        ASSERT_NE(t, nullptr);
        // No score reads as a dash, so any refresh replaces it and an untouched board keeps it.
        t->SetText("-");
        model->Camp1BallScore = 4;
        // The gem board adds up the carried gems of a camp, so a team mate's gems are cleared to
        // leave 4. Each mode reads its own figures, which makes it harmless to set them all.
        model->GetPlayerDataByActorId(1).gemScore = 4;
        model->GetPlayerDataByActorId(2).gemScore = 0;
        // The snapshot is empty: the handler refreshes from the model and not from the message.
        // The turf board is left alone, since its scores have an event of their own.
        v->OnMatchInfoFetchedEvent(MatchInfoFetchedEvent(std::make_shared<proto::SCBattleFetchMatchInfo>()));
        EXPECT_EQ(t->text() != "-", c.refreshed) << t->text();
        gm().RemoveView<BattleView>();
        th().Step();
    }
}

TEST_F(BattleViewTest, AnArrowOpensAtTheScreenPointAndFollowsItsTarget) {
    BattleView* v = Loaded();
    eng::SceneObject* target = eng::SceneObject::Create("target");
    // The target plus the offset is {1, 3, 5}, which is not the {2, 1, 5} sent as the starting
    // point, so the first check can tell which of the two placed the arrow.
    target->transform()->SetPosition({1, 0, 5});
    const eng::Vector3 offset{0, 3, 0};
    const eng::Vector3 world{2, 1, 5};
    bus().EmitEvent(BattleArrowUIShowEvent(world, target->transform(), offset));
    const eng::Vector3 at = scene().Camera().WorldToScreenPoint(world);
    eng::Transform* root = Frame("ui_arrow")->Root()->transform();
    // The arrow is placed during the emit, before the frame has finished opening, so it does not
    // appear in its old place first.
    EXPECT_NEAR(root->position().x, at.x, 1e-3f);
    EXPECT_NEAR(root->position().y, at.y, 1e-3f);
    EXPECT_EQ(v->ArrowLogic()->FollowTarget.Get(), target->transform());
    EXPECT_EQ(v->ArrowLogic()->FollowOffset, offset);
    // Following starts when the frame is Ready, so until then the arrow keeps its starting point.
    ASSERT_TRUE(th().StepUntil([&] { return Ready("ui_arrow"); }, 60));

    // Ready, it follows its target plus the offset and draws above its siblings.
    target->transform()->SetPosition({-1, 1, 6});
    // Created after the arrow under the same parent, it would be last and so drawn on top. The
    // arrow has to move itself to the end again in its update.
    eng::SceneObject::Create("sibling", root->parent());
    th().Step();
    // The offset is added in world space before the projection: {-1, 1, 6} plus {0, 3, 0} gives
    // {-1, 4, 6}.
    const eng::Vector3 follow = scene().Camera().WorldToScreenPoint(eng::Vector3{-1, 1, 6} + offset);
    EXPECT_NEAR(root->position().x, follow.x, 1e-3f);
    EXPECT_NEAR(root->position().y, follow.y, 1e-3f);
    EXPECT_EQ(root->GetSiblingIndex(), static_cast<int>(root->parent()->childCount()) - 1);

    // A destroyed target leaves the arrow where it was.
    const eng::Vector3 kept = root->position();
    eng::Destroy(target);
    th().Step();
    th().Step();
    EXPECT_EQ(root->position(), kept);
    // The reference to the target does not keep it alive and reads as null once it is destroyed,
    // so the update can test it before use.
    EXPECT_EQ(v->ArrowLogic()->FollowTarget.Get(), nullptr);
}

TEST_F(BattleViewTest, AnArrowWithoutTargetStaysAtItsWorldPoint) {
    Loaded();
    const eng::Vector3 world{-2, 2, 8};
    // The offset is not zero, so an arrow that added it without a target would miss the point
    // checked below.
    bus().EmitEvent(BattleBallArrowUIShowEvent(world, nullptr, {0, 1, 0}));
    ASSERT_TRUE(th().StepUntil([&] { return Ready("ui_ball_arrow"); }, 60));
    // Lets the update run for a while, as a drift would not show in the first frame.
    th().StepFor(0.5);
    const eng::Vector3 at = scene().Camera().WorldToScreenPoint(world);
    eng::Transform* root = Frame("ui_ball_arrow")->Root()->transform();
    EXPECT_NEAR(root->position().x, at.x, 1e-3f);
    EXPECT_NEAR(root->position().y, at.y, 1e-3f);
    EXPECT_FALSE(Ready("ui_arrow")) << "the other arrow stays hidden";
}

TEST_F(BattleViewTest, ArrowClosesAndFadesHonourTheReadyState) {
    Loaded();
    const auto show = [&] { bus().EmitEvent(BattleArrowUIShowEvent({0, 0, 5}, nullptr, {})); };
    // A close or a fade during the in-transition leaves the arrow opening.
    show();
    // The transition may start and end within one step. The wait then finds the frame Ready
    // already, and the early close is skipped below because it would close the arrow for good
    // reason.
    th().StepUntil([&] { return StateOf("ui_arrow") == FS::TransitionIn || Ready("ui_arrow"); }, 60);
    if (StateOf("ui_arrow") == FS::TransitionIn) {
        EmitName(orn::GameGeneralEvents::BATTLE_ARROW_UI_CLOSE);
        EmitName(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT);
    }
    ASSERT_TRUE(th().StepUntil([&] { return Ready("ui_arrow"); }, 60));
    // Longer than the fade's 300 ms, so a fade that was wrongly accepted during the transition
    // would have closed the arrow by now.
    th().StepFor(0.5);
    EXPECT_TRUE(Ready("ui_arrow"));

    // A fade closes it 300 ms later.
    auto* anim = Comp<eng::Animator>("ui_arrow", "");
    Calls(anim);
    EmitName(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT);
    EXPECT_EQ(Calls(anim), (std::vector<std::string>{"fade_out"}));
    // At 0.2 seconds the close is still pending, and at 0.4 it is past the 300 ms. The two checks
    // bracket the delay without depending on an exact frame.
    th().StepFor(0.2);
    EXPECT_TRUE(Ready("ui_arrow"));
    th().StepFor(0.2);
    EXPECT_FALSE(Ready("ui_arrow"));
    // Leaving Ready is the start of the close; the frame is gone from the screen only after its
    // closing transition, and the next show needs that finished.
    ASSERT_TRUE(th().StepUntil([&] { return !Frame("ui_arrow")->IsDisplayed(); }, 60));

    // A close inside the fade's 300 ms closes at once; the delayed close then finds it closed.
    show();
    ASSERT_TRUE(th().StepUntil([&] { return Ready("ui_arrow"); }, 60));
    // The fade goes first so that its delayed close is already pending when the direct close
    // arrives.
    EmitName(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT);
    EmitName(orn::GameGeneralEvents::BATTLE_ARROW_UI_CLOSE);
    EXPECT_FALSE(Ready("ui_arrow"));
    // Cleared after the direct close, so a warning found below can come only from the delayed one
    // running into a closed frame.
    th().ClearLines();
    th().StepFor(0.5);
    EXPECT_FALSE(Frame("ui_arrow")->IsDisplayed());
    EXPECT_FALSE(th().HasLine(eng::LogKind::Warning, "not ready"));

    // A show within 300 ms of a fade keeps the pending close.
    show();
    ASSERT_TRUE(th().StepUntil([&] { return Ready("ui_arrow"); }, 60));
    EmitName(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT);
    show();
    // The second show neither cancels the pending close nor restarts its 300 ms, so 0.4 seconds
    // after the fade the arrow is closed.
    th().StepFor(0.4);
    EXPECT_FALSE(Ready("ui_arrow"));
}

TEST_F(BattleViewTest, TheFadesDelayedCloseOutlivesNoView) {
    Loaded();
    bus().EmitEvent(BattleArrowUIShowEvent({0, 0, 5}, nullptr, {}));
    ASSERT_TRUE(th().StepUntil([&] { return Ready("ui_arrow"); }, 60));
    EmitName(orn::GameGeneralEvents::BATTLE_ARROW_UI_FADE_OUT);
    // Removes the view while the fade's close is still pending; the delayed step must end with the
    // view and not reach into it.
    gm().RemoveView<BattleView>();
    // Runs past the 300 ms, to the time at which the delayed close would have come.
    th().StepFor(0.5);
    EXPECT_EQ(Frame("ui_arrow"), nullptr);
}

} // namespace
} // namespace skarn::test

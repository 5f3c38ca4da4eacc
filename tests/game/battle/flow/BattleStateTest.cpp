// The battle state over the real frame manager, match-loading screen, pools and battle sound player, with the
// stage's map and actor parts made ready by the test.
#include <gtest/gtest.h>

#include <stdexcept>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/time/Clock.h"
#include "framework/ui/input/TouchStrategy.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/flow/BattleInputStrategies.h"
#include "game/battle/flow/BattleMatchModel.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleOpMgr.h"
#include "game/battle/flow/BattleScreenSeams.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/stage/BattleState.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "game/battle/ui/BattleHudTemplates.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "game/battle/ui/BattleScreens.h"
#include "game/battle/ui/BattleView.h"
#include "game/tutorial/TutorialController.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/MatchLoading.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/flow/StageKit.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {
namespace {

using Sub = BattleState::SubState;

// Serves the kit's "battle_curves.asset" from the bundle "conf".
class CurveSource : public eng::AssetSource {
public:
    // A single curve, "DeadBlur", running linearly from (0, 0) to (1, 1), is enough for the battle
    // to load its curve asset.
    CurveSource() { curve.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 1)); }
    bool Knows(std::string_view bundle, std::string_view name) const override {
        return bundle == "conf" && name == "battle_curves.asset";
    }
    // Both arguments are ignored because Knows admits only one pair. The answer points at the
    // member below, so the source has to live as long as anything uses the curve; the fixture's
    // shared pointer sees to that.
    eng::AssetAnswer Load(std::string_view, std::string_view) override { return {eng::ASSET_OK, &curve, 2}; }
    eng::CurveAsset curve;
};

// A state with nothing but an id. It stands in for the result state, so a test can leave the
// battle without bringing in the real one.
class NamedState : public orn::State {
public:
    explicit NamedState(std::string id) : id_(std::move(id)) {}
    std::string ID() const override { return id_; }

private:
    std::string id_;
};

// Tests get a complete battle setup from the constructor and then move it forward frame by frame,
// mostly through Load. The stage builds its map and actors through the two factories, which hand
// the fixture raw pointers to them so that a test decides when the map is ready.
class BattleStateTest : public orn::testing::GuiFixture {
protected:
    // The GUI and its assets come first, then the model with its match, then the factories and
    // screens, and the battle state after all of them.
    BattleStateTest() {
        // Multiple frames are allowed exactly where the stack is not used. Of the four layers only
        // "ui_dialog" is stacked.
        auto layer = [](const char* name, int order, bool stack) {
            orn::GUIFrameLayer l;
            l.SetName(name);
            l.Order = order;
            l.StackControl = stack;
            l.AllowMulti = !stack;
            return l;
        };
        Prepare(MakeConfig({layer("ui_scene", 4, false), layer("ui_game_core", 5, false),
                            layer("ui_dialog", 11, true), layer("ui_foreground", 12, false)}));
        AddScreen(skarnkit::MatchLoadingScreen());
        AddScreen(skarnkit::CommonDialog());
        // Each HUD frame is entered twice under one name: its builder in the store, and the name
        // in the resource list with the store's bundle.
        for (auto& [name, builder] : BattleHudTemplates::Frames()) {
            store().Add(name, builder);
            res().AddAsset(name, store().bundle());
        }
        const std::string input = std::string(BattleInputTemplate::FRAME) + ".prefab";
        store().Add(input, BattleInputTemplate::Builder());
        res().AddAsset(input, store().bundle());
        // The pools of the standard football match: the three common ones and the mode's two.
        for (const char* fx :
             {"fx_p_CommonTankRespawn", "fx_P_CommonTankDeath", "fx_p_CommonTankLandingSmoke",
              "fx_p_FireballExplosion", "fx_p_FireballRespawn"})
            AddScreen(uikit::Tpl(fx));
        curves = std::make_shared<CurveSource>();
        eng::Assets::RegisterSource(curves);
        // The name and bundle have to match the pair CurveSource::Knows accepts, or the source
        // would not answer for this asset.
        res().AddAsset("battle_curves.asset", "conf");

        tables = std::make_unique<BattleTables>();
        model = gm().AddModel(std::make_unique<BattleModel>());
        auto m = MatchBuilder::Standard().LocalPlayer(1).Build();
        // The map id and grid come from the same match info that the model deserializes next, so
        // the helper and the model describe one match.
        NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(m.matchinfo().grid()));
        model->UpdateMapData(BattleMapData::Deserialize(m.matchinfo()));
        // Player 1 is also the one the match builder marked as local, so the local player's data
        // can be found in the match.
        model->UpdateLocalPlayerId(1);
        // The stage owns the map while the fixture keeps a raw pointer to it. The local variable
        // hides the member of the same name, hence the explicit this. The map starts out not
        // ready, which lets a test hold the load at the stage.
        BattleStage::MapFactory() = [this] {
            auto map = std::make_unique<KitMap>();
            this->map = map.get();
            return map;
        };
        // The actors are ready from the start, so the map alone decides how long the stage takes.
        // They write their calls into the fixture's log.
        BattleStage::ActorMgrFactory() = [this] {
            auto a = std::make_unique<KitActors>(log);
            a->ready = true;
            actors = a.get();
            return a;
        };
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        InstallBattleScreens();
        state = gm().AddState(std::make_unique<BattleState>());
        // Tests leave the battle by activating this id, so it has to be registered beforehand.
        gm().AddState(std::make_unique<NamedState>("MatchResultState"));
        gm().EventMgr().RegisterHandler(orn::GameGeneralEvents::MATCH_LOADING_PERCENT,
                                        orn::EventMgr::EventHandler(this, &BattleStateTest::OnPercent));
    }
    // The factories are static and capture this fixture, so they are cleared before it goes; a
    // stage made later would otherwise call into a destroyed object.
    ~BattleStateTest() override {
        BattleStage::MapFactory() = nullptr;
        BattleStage::ActorMgrFactory() = nullptr;
    }
    // Runs before the destructor. The app goes first, while the tables, log and factories it may
    // still use exist; after that the raw model, state, map and actor pointers must not be
    // followed.
    void TearDown() override {
        orn::App::Destroy();
        tables.reset();
        phx3dGlobal::ResetForTest();
    }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    // Takes the percent out of the event body. A body of another type, such as an int, makes the
    // any_cast return null and fails the test.
    void OnPercent(const orn::Event& e) {
        auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        ASSERT_NE(g, nullptr);
        const float* v = std::any_cast<float>(&g->body);
        ASSERT_NE(v, nullptr) << "a float body";
        percents.push_back(*v);
    }
    // Enters the battle and steps it to Normal, the map loading when asked; the sub-state after each frame.
    std::vector<Sub> Load(bool enter = true) {
        // Forgets the previous battle's map, which may be gone already. With enter set to false
        // this also drops a map made earlier, so a caller that already has one must make it ready
        // itself.
        map = nullptr;
        if (enter) {
            BattleState::EnterBattle();
            EXPECT_TRUE(th().StepUntil([&] { return gm().GetActiveState().ID() == "BattleState"; }, 60));
        }
        std::vector<Sub> seen;
        // The limit of 300 frames ends a load that never reaches Normal; the caller then gets the
        // sub-states seen so far.
        for (int i = 0; i < 300 && state->CurSubState() != Sub::Normal; ++i) {
            // The map appears only once the stage has been built, so the loop looks for it each
            // frame and readies it before the next step.
            if (map != nullptr && !map->IsReady()) map->MakeReady();
            th().Step();
            const Sub now = state->CurSubState();
            // Repeats are folded and None is skipped: the frames None, WaitStageReady,
            // WaitStageReady, WaitBattleUIReady give just two entries.
            if (now != Sub::None && (seen.empty() || seen.back() != now)) seen.push_back(now);
            if (state->CurSubState() == Sub::Normal)
                EXPECT_FLOAT_EQ(percents.back(), 100) << "in the same frame";
        }
        return seen;
    }

    std::shared_ptr<CurveSource> curves;
    std::unique_ptr<BattleTables> tables;
    // The game manager owns the model and the state; these pointers are only for looking in.
    BattleModel* model = nullptr;
    BattleState* state = nullptr;
    // Null until the stage calls the map factory, which tests use as the sign that the stage is
    // being built.
    KitMap* map = nullptr;
    KitActors* actors = nullptr;
    // Filled by the kit's actors and never cleared here, so it runs on across several battles in
    // one test.
    std::vector<std::string> log;
    std::vector<float> percents;
};

TEST_F(BattleStateTest, LoadsThroughEverySubStateWithRisingPercentsToExactly100) {
    gm().AddController(std::make_unique<BattleNetworkController>());
    const std::vector<Sub> seen = Load();
    EXPECT_FLOAT_EQ(model->LocalPlayerData().loadingPercent, 100) << "each report is stored for the match start";
    EXPECT_EQ(seen, (std::vector<Sub>{Sub::WaitObjPoolMgrReady, Sub::WaitAFXReady, Sub::WaitStageReady,
                                      Sub::WaitBattleUIReady, Sub::Normal}));
    ASSERT_FALSE(percents.empty());
    EXPECT_FLOAT_EQ(percents.front(), 0) << "the first battle of the run reports 0";
    EXPECT_FLOAT_EQ(percents.back(), 100);
    // Strictly greater, so a percent that is reported twice fails as well as one that falls.
    for (std::size_t i = 1; i < percents.size(); ++i)
        EXPECT_GT(percents[i], percents[i - 1]);
    EXPECT_NE(gm().GetModel<BattleMatchModel>(), nullptr);
    EXPECT_NE(orn::SoundPlayerHelper::GetBattleSoundPlayer(), nullptr);
    EXPECT_NE(dynamic_cast<BattleInputMobileStrategy*>(&orn::App::InputMgr().Strategy()), nullptr);
    ASSERT_NE(state->OpMgr(), nullptr);
    EXPECT_EQ(state->OpMgr()->OnCaptureInputAction.Size(), 2u) << "camera manager, then the battle view";
}

TEST_F(BattleStateTest, SubStateObserversHearEverySwitchInOrderPastOneThatThrows) {
    gm().AddController(std::make_unique<BattleNetworkController>());
    std::vector<Sub> heard;
    // The throwing observer is registered ahead of the recording one, so an exception that escaped
    // the notification would keep the second from hearing anything.
    state->AddSubStateObserver([](Sub) { throw std::runtime_error("observer"); });
    const std::uint64_t id = state->AddSubStateObserver([&](Sub s) { heard.push_back(s); });
    Load();
    EXPECT_EQ(heard, (std::vector<Sub>{Sub::WaitObjPoolMgrReady, Sub::WaitAFXReady, Sub::WaitStageReady,
                                       Sub::WaitBattleUIReady, Sub::Normal}));
    // The id removes only the recording observer; the throwing one stays registered while the
    // battle is left.
    state->RemoveSubStateObserver(id);
    gm().SetActiveState("MatchResultState");
    EXPECT_EQ(heard.size(), 5u) << "a removed observer hears nothing more";
}

TEST_F(BattleStateTest, KeyUpOfKeyFourSwitchesTheCameraOnce) {
    Load();
    BattleStage* s = state->stage();
    ASSERT_NE(s, nullptr);
    state->OpMgr()->CaptureInputAction(orn::MakeInputAction<orn::IA_KeyUp>(4));
    // Key 3 must leave the camera alone. The index of 1 checked next therefore comes from key 4 by
    // itself.
    state->OpMgr()->CaptureInputAction(orn::MakeInputAction<orn::IA_KeyUp>(3));
    EXPECT_EQ(s->CamMgr()->CameraIndex(), 1);
    EXPECT_EQ(gm().SceneMgr().Camera().CameraAI().ID(), "BattleTopCameraAI");
}

TEST_F(BattleStateTest, SnapshotsWaitForTheStageAndZeroStartsAreRefused) {
    auto msg = std::make_shared<proto::SCBattleFetchMatchInfo>();
    MatchInfoFetchedEvent zero(msg);
    // A start time of zero means the match has not started, so the snapshot is refused with an
    // error even before any battle is entered.
    zero.MatchStartTime = 0;
    state->OnMatchInfoFetchedEvent(zero);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "match not start why refetch?"));

    BattleState::EnterBattle();
    // Stops at the first waiting sub-state, where there is no stage yet that could take a
    // snapshot.
    ASSERT_TRUE(th().StepUntil([&] { return state->CurSubState() == Sub::WaitObjPoolMgrReady; }, 60));
    MatchInfoFetchedEvent early(msg);
    // Start and elapsed are equal, so the match stands at 100 - 100 = 0 seconds, which puts it in
    // the start animation.
    early.MatchStartTime = 100;
    early.MatchElapsedTime = 100;
    state->OnMatchInfoFetchedEvent(early); // no stage yet: kept
    // Continues the load already under way; entering again would start another battle.
    Load(false);
    // The order matters here: the actors are told of the match info before they are restored from
    // it.
    EXPECT_EQ(log, (std::vector<std::string>{"actors.OnMatchInfoFetched", "actors.RestoreActors"}));
    BattleStage* s = state->stage();
    ASSERT_NE(s, nullptr);
    // Applied right after the 100 % report: the stage starts its phases from it.
    EXPECT_EQ(s->CurState(), BattleStage::State::Normal);
    EXPECT_EQ(s->CurNormalState(), BattleStage::NormalState::StartAnimation);
}

// A snapshot held while the map loads is applied as of now: the match clock and the phases count the wait,
// and battle messages stay gated until it is applied.
TEST_F(BattleStateTest, AHeldSnapshotCountsTheTimeItWaited) {
    // The controller is kept at hand because its message gate is checked before, during and after
    // the wait.
    auto* net = gm().AddController(std::make_unique<BattleNetworkController>());
    struct Case {
        const char* what;
        float start, elapsed; // as the snapshot says
        float waitSeconds;
        BattleStage::NormalState phase;
    };
    // Both durations are read from the stage, so the second case still lands past the count-down
    // if they change.
    const float anim = BattleStage::StartAnimDuration();
    const float k = BattleStage::StartCountDownDuration();
    // First case: 61 - 1 = 60 seconds played, and 6 more waiting make 66. Second case: anim - 0.5
    // seconds played plus a wait of 1 + k give anim + k + 0.5, half a second past the animation
    // and count-down together.
    const Case cases[] = {
        {"in the regular time", 1, 61, 6, BattleStage::NormalState::Regular},
        {"taken in the start animation, held past the count-down", 1, 1 + anim - 0.5f, 1 + k,
         BattleStage::NormalState::Regular},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BattleState::EnterBattle();
        ASSERT_TRUE(th().StepUntil([&] { return state->CurSubState() == Sub::WaitObjPoolMgrReady; }, 60));
        // Opened on purpose, so that the closed gate seen below can only come from the held
        // snapshot.
        net->SetBattleMsgEnable(true);
        MatchInfoFetchedEvent e(std::make_shared<proto::SCBattleFetchMatchInfo>());
        e.MatchStartTime = c.start;
        e.MatchElapsedTime = c.elapsed;
        state->OnMatchInfoFetchedEvent(e);
        // Read in the frame that delivered the snapshot, as the start of the measured wait.
        const double heldAt = orn::App::Clock().FrameTimeSec();
        EXPECT_FALSE(net->BattleMsgEnable());
        // Load clears the map pointer, so in the second case too a non-null value means this
        // battle's own map.
        ASSERT_TRUE(th().StepUntil([&] { return map != nullptr; }, 60));
        th().StepFor(c.waitSeconds); // the map is still loading
        // Has to happen before Load, which forgets the pointer and could no longer ready this map.
        map->MakeReady();
        Load(false);
        BattleStage* s = state->stage();
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(net->BattleMsgEnable());
        // Measured after loading, so it includes the few frames beyond waitSeconds; the clock is
        // compared with this real wait and not with the planned one.
        const double waited = orn::App::Clock().FrameTimeSec() - heldAt;
        EXPECT_GE(waited, c.waitSeconds);
        EXPECT_NEAR(s->CurMatchTime(), c.elapsed - c.start + waited, 0.05);
        EXPECT_EQ(s->CurNormalState(), c.phase);
        // Leaves the battle so that the next case enters a fresh one.
        gm().SetActiveState("MatchResultState");
        th().Step(2);
    }
}

TEST_F(BattleStateTest, TheEndTearsEverythingDownAndTheNextBattleStartsAboveZero) {
    Load();
    gm().SetActiveState("MatchResultState");
    th().Step();
    EXPECT_EQ(state->CurSubState(), Sub::None);
    EXPECT_NE(dynamic_cast<orn::TouchStrategy*>(&orn::App::InputMgr().Strategy()), nullptr);
    EXPECT_EQ(gm().SoundMgr().GetSoundPlayer(orn::SoundPlayerHelper::BATTLE_MULTI), nullptr);
    EXPECT_EQ(gm().SceneMgr().GetStage<BattleStage>(), nullptr);
    EXPECT_EQ(gm().GetView<BattleView>(), nullptr);
    EXPECT_EQ(gm().GetView<BattleMatchLoadingView>(), nullptr);
    EXPECT_EQ(gm().GetModel<BattleMatchModel>(), nullptr);
    EXPECT_EQ(gm().GetService("ObjectPoolService"), nullptr);
    EXPECT_EQ(state->OpMgr(), nullptr);
    // The last percent is back at 0, so in the next battle a report of 0 would be no rise and is
    // not sent.
    EXPECT_FLOAT_EQ(state->lastLoadingPercent(), 0);

    // Drops the first battle's reports, so that front() below belongs to the second.
    percents.clear();
    Load();
    ASSERT_FALSE(percents.empty());
    EXPECT_GT(percents.front(), 0) << "later battles report only rises above 0";
    EXPECT_FLOAT_EQ(percents.back(), 100);
}

TEST_F(BattleStateTest, EachMatchWhoseViewIsReadyRecordsItsTutorialStep) {
    // Keeps the steps in a list in place of the base class's recording, so repeats and their order
    // can be compared.
    struct RecTutorial : TutorialController {
        void RecordStep(const std::string& step) override { steps.push_back(step); }
        std::vector<std::string> steps;
    };
    auto* tutorial = gm().AddController(std::make_unique<RecTutorial>());
    Load();
    EXPECT_EQ(tutorial->steps, (std::vector<std::string>{"battle_loaded"}));
    // The battle has to be left and a frame stepped before the second load, or it would not count
    // as a new match.
    gm().SetActiveState("MatchResultState");
    th().Step();
    Load();
    EXPECT_EQ(tutorial->steps, (std::vector<std::string>{"battle_loaded", "battle_loaded"}));
}

TEST_F(BattleStateTest, TheDebugLineShowsTheLocalBodyOnceLoaded) {
    std::string sb;
    state->DrawStat(sb);
    EXPECT_EQ(sb, "") << "nothing before the match is loaded";
    Load();
    BattleStage* s = state->stage();
    ASSERT_NE(s->PhxWorld(), nullptr);
    // The actor lives on the test's stack, and so do its components; the kit's actors only borrow
    // the player component.
    orn::Actor tank;
    tank.SetGo(eng::SceneObject::Create("tank1"));
    auto body = phxFactory::CreateBallBody(*s->PhxWorld(), 0.5f);
    body->SetVelocity3D({1.234f, -2, 0});
    body->SetPosition({3, 4.006f, 0.123456f});
    body->SetForward3D({0, 1, 0});
    tank.CompMgr().AddComp(std::make_unique<EntityComp>(body));
    // Uses the data of actor 1, the local player, and makes this component the one the debug line
    // reads.
    actors->local = tank.CompMgr().AddComp(std::make_unique<PlayerComp>(model->GetPlayerDataByActorId(1)));
    state->DrawStat(sb);
    // Velocity, position and angle are rounded to two decimals, the height to five: 4.006 gives
    // 4.01 and 0.123456 gives 0.12346. The forward (0, 1) is a quarter turn, pi / 2 or 1.57
    // radians.
    EXPECT_EQ(sb, "Player V:[1.23,-2.00] P:[3.00,4.01] ALT:0.12346 R:1.57\n");
    // The tank is destroyed at the end of this test, before TearDown destroys the app, so the
    // borrowed pointer must not outlast it.
    actors->local = nullptr;
}

TEST_F(BattleStateTest, EnteringWithoutARegisteredStateLogsTheFailure) {
    // The fixture's state pointer is not used from here on, since the manager that owned the state
    // has let it go.
    gm().RemoveState("BattleState");
    BattleState::EnterBattle();
    // The text is matched as it is logged, spelling included.
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "preload battle state failded"));
    th().Step(5);
    EXPECT_NE(gm().GetActiveState().ID(), "BattleState");
}

TEST_F(BattleStateTest, AStalledLoadOffersARestartOnce) {
    // Load is not used here because it would make the map ready.
    BattleState::EnterBattle();
    ASSERT_TRUE(th().StepUntil([&] { return state->CurSubState() == Sub::WaitStageReady; }, 60));
    // The map never loads.
    th().StepFor(BattleState::STALL_SECONDS - 1);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Error, "battle loading stalled:"));
    // One second short of the limit plus two more puts the wait one second past it.
    th().StepFor(2);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "battle loading stalled:WaitStageReady"));
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(CommonDialogLogic::RES_ID) != nullptr; }, 30));
    // A second full stall period passes in the same sub-state, which would bring another line if
    // the check fired again.
    th().StepFor(BattleState::STALL_SECONDS + 1);
    int lines = 0;
    for (const std::string& l : th().Lines(eng::LogKind::Error))
        lines += l.find("battle loading stalled:") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

// The HUD view comes from the screens' library: without its maker installed the state says so and waits, and
// its stall check offers the restart as for a view that never gets ready.
TEST_F(BattleStateTest, WithoutTheScreensInstalledTheLoadWaitsForTheViewAndStalls) {
    // The constructor installed all the makers; this takes out just the one for the HUD view,
    // before the load asks for it.
    seams::BattleScreens().MakeBattleView = nullptr;
    // Normal is never reached, so Load returns after its 300 frames with the last sub-state it
    // saw.
    const std::vector<Sub> seen = Load();
    // The makers are shared beyond this test's state, so they are put back as soon as the load has
    // run.
    InstallBattleScreens();
    EXPECT_EQ(seen.back(), Sub::WaitBattleUIReady);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "no battle view"));
    EXPECT_EQ(gm().GetView<IBattleView>(), nullptr);
    ASSERT_FALSE(percents.empty());
    EXPECT_LT(percents.back(), 100);
    th().StepFor(BattleState::STALL_SECONDS + 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "battle loading stalled:WaitBattleUIReady"));
}

} // namespace
} // namespace skarn::test

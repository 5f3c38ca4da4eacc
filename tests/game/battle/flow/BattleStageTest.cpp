// The battle stage: walls, init states, loading share, render stage, phases and teardown.
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/MusicMgr.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/GrassComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "game/battle/flow/BattleConfMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/IBattleStrategy.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/physics/phxRegistry.h"
#include "game/battle/render/BattleMaterialCollectionMgr.h"
#include "game/battle/render/BattleMaterialFieldControl.h"
#include "game/battle/render/BattleRenderMgr.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/render/DynamicBatchMaterialControl.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/data/GDSHelper.h"
#include "game/render/GlobalRenderMgr.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "protocol/device_report.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/flow/StageKit.h"

namespace skarn::test {
namespace {

using Init = BattleStage::InitState;
using Phase = BattleStage::NormalState;
using Lines = std::vector<std::string>;

constexpr float A = 2.0f; // the kit's start_animation_duration
constexpr float K = 3.0f; // start_countdown_duration
// The seconds of Regular. The end of the match is therefore expected at A + K + M = 2 + 3 + 10 =
// 15 s after its start.
constexpr float M = 10.0f;

class BattleStageTest : public StageKit {
public:
    // Writes into the same log as the kit's actors and the logging strategy, so the place of the
    // event among their calls can be read from one list.
    void OnEndText(const orn::Event&) { log.push_back("end text"); }
};

TEST_F(BattleStageTest, TheFourWallsCloseTheMapFromCreation) {
    BattleStage s;
    const float h = BattleHelper::GetMapRadiusH();
    const float v = BattleHelper::GetMapRadiusV();
    ASSERT_GT(h, 0);
    s.ColliderWorld()->OnStart(); // queued at creation, live from the first update
    s.ColliderWorld()->Update();
    struct Case {
        const char* name;
        eng::Vector3 centre, size;
    };
    // Each wall is 2 thick and its centre lies 1 outside the map's edge, so its inner face falls
    // exactly on the edge. With h = 10 the left wall is centred at -11 and reaches from -12 to
    // -10.
    const Case cases[] = {{"left_wall", {-1 - h, 1, 0}, {2, 2, 2 * v}},
                          {"right_wall", {h + 1, 1, 0}, {2, 2, 2 * v}},
                          {"bottom_wall", {0, 1, -1 - v}, {2 * h, 2, 2}},
                          {"top_wall", {0, 1, v + 1}, {2 * h, 2, 2}}};
    const auto& walls = s.ColliderWorld()->StaticColliders();
    ASSERT_EQ(walls.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].name);
        // The walls are compared by index, so their order of creation counts as well as their
        // names.
        EXPECT_EQ(walls[i].first, cases[i].name);
        auto* box = dynamic_cast<ClientAABBPhxCollider*>(walls[i].second.get());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->Mask, 512);
        EXPECT_EQ(box->CollisionMask, 0);
        EXPECT_FLOAT_EQ(box->Bounds.center.x, cases[i].centre.x);
        EXPECT_FLOAT_EQ(box->Bounds.center.y, cases[i].centre.y);
        EXPECT_FLOAT_EQ(box->Bounds.center.z, cases[i].centre.z);
        // Bounds keep half sizes, hence the doubling before the comparison with the full sizes of
        // the table.
        EXPECT_FLOAT_EQ(box->Bounds.extents.x * 2, cases[i].size.x);
        EXPECT_FLOAT_EQ(box->Bounds.extents.z * 2, cases[i].size.z);
    }
}

TEST_F(BattleStageTest, InitStatesAdvanceOnePerFrameEachWhenItsPartIsReady) {
    // The render manager has to be there before the stage is installed, because the test later
    // reads from it that the stage entered \"battle\".
    gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    BattleStage* s = Install();
    EXPECT_EQ(s->CurState(), BattleStage::State::Init);
    EXPECT_EQ(s->CurInitState(), Init::WaitMapReady);
    ASSERT_NE(s->PhxWorld(), nullptr);
    EXPECT_EQ(phxRegistry::worlds().size(), 1u);

    struct Frame {
        const char* act; // what becomes ready before the frame
        Init want;
        float percent;
    };
    // Each row is one frame: its part is made ready, one step runs, and the state may move on by
    // one at most. After \"conf\" the share is 30 + 1.5 = 31.5 and the render state is entered; it
    // is left only a frame later, although that manager is ready at once. The actors bring 44 and
    // the camera 45.
    const Frame frames[] = {
        {"", Init::WaitMapReady, 0},
        {"map", Init::WaitBattleConfMgrReady, 30},
        {"", Init::WaitBattleConfMgrReady, 30},
        {"conf", Init::WaitBattleRenderMgrReady, 31.5f}, // the render manager is ready at once
        {"", Init::WaitActorMgrReady, 31.5f},
        {"", Init::WaitActorMgrReady, 31.5f},
        {"actors", Init::WaitCamMgrReady, 44}, // the camera manager is ready as soon as it exists
        {"", Init::WaitGlobalSpeEftReady, 45},
        {"", Init::WaitGlobalSpeEftReady, 45},
    };
    int i = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(i++);
        const std::string act = f.act;
        if (act == "map") map->MakeReady();
        if (act == "conf") EXPECT_TRUE(AnswerConf());
        if (act == "actors") actors->ready = true;
        th().Step();
        EXPECT_EQ(s->CurInitState(), f.want);
        EXPECT_FLOAT_EQ(s->LoadingPercent(), f.percent);
        // Compares the table's own literal, so the exact equality holds; only the rows at 45
        // expect a ready stage.
        EXPECT_EQ(s->IsReady(), f.percent == 45);
    }
    EXPECT_NE(s->DeadBlurCurve(), nullptr);
    EXPECT_EQ(gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->CurStage(), "battle");
    // Repeating the current state runs nothing and logs nothing.
    th().ClearLines();
    // The lines were cleared just before, so an empty list proves that neither repeated switch
    // logged anything.
    s->SwitchInitState(Init::WaitGlobalSpeEftReady);
    s->SwitchState(BattleStage::State::Init);
    EXPECT_TRUE(th().Lines().empty());
    // Entering by hand must be reported as a duplicate, which shows that the stage had already
    // entered under this name.
    gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->EnterStage("battle");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "duplicate enter stage:battle"));
    EXPECT_GT(actors->updates, 0);
}

// The actors are owned by the local `tanks`, while the kit's manager keeps only pointers to their
// player components. The local list therefore has to outlive the stage.
TEST_F(BattleStageTest, PlayersGoUnderThePlayerContainerWhenTheActorsAreReady) {
    std::vector<std::unique_ptr<orn::Actor>> tanks;
    BattleStage::ActorMgrFactory() = [this, &tanks] {
        auto a = std::make_unique<KitActors>(log);
        // The kit reaches its actor part through `actors`, so a replaced factory must set this
        // pointer itself for the part to be made ready later.
        actors = a.get();
        for (std::int32_t id : {1, 4}) {
            auto actor = std::make_unique<orn::Actor>();
            actor->SetID(std::to_string(id));
            actor->SetGo(eng::SceneObject::Create("tank" + std::to_string(id)));
            a->players.push_back(
                actor->CompMgr().AddComp(std::make_unique<PlayerComp>(model->GetPlayerDataByActorId(id))));
            tanks.push_back(std::move(actor));
        }
        return a;
    };
    BattleStage* s = Install();
    LoadAll(*s);
    ASSERT_NE(map->PlayerContainer(), nullptr);
    EXPECT_EQ(map->PlayerContainer()->sceneObject()->name(), "player_container");
    for (const auto& t : tanks)
        EXPECT_EQ(t->Go()->transform()->parent(), map->PlayerContainer());
    // Drops the stage while the tanks still exist; leaving it to the teardown would destroy the
    // tanks first and leave the manager with dangling pointers.
    gm().SceneMgr().SetStage(nullptr);
}

// Logs its calls; a phase tick is seen through the events it emits.
class LoggingStrategy : public IBattleStrategy {
public:
    // Holds the test's log by reference, so the strategy must be released before the test object
    // goes.
    explicit LoggingStrategy(std::vector<std::string>& log) : log_(log) {}
    void Start() override { log_.push_back("strategy.Start"); }
    void Release() override { log_.push_back("strategy.Release"); }
    void OnMapUpdated() override { log_.push_back("strategy.OnMapUpdated"); }

private:
    std::vector<std::string>& log_;
};

TEST_F(BattleStageTest, EachFrameTicksThePhaseThenTheManagersThenTheStrategy) {
    BattleStage::StrategyFactory() = [this](std::int32_t) { return std::make_unique<LoggingStrategy>(log); };
    BattleStage* s = Install();
    // Start is logged before any frame has run, so it belongs to the installation of the stage and
    // not to its first update.
    EXPECT_EQ(log, (Lines{"strategy.Start"}));
    th().Step();
    EXPECT_EQ(log, (Lines{"strategy.Start", "strategy.OnMapUpdated"}))
        << "from the first frame, nothing loaded";
    LoadAll(*s);
    actors->logUpdates = true;
    // Joins at 14.999 s, one millisecond before the end at 15 s. The stage is still in Regular,
    // and the single step below is enough to carry it over the limit.
    EmitFloat(orn::GameGeneralEvents::MATCH_LATE_START, A + K + M - 0.001f);
    ASSERT_EQ(s->CurNormalState(), Phase::Regular);
    log.clear();
    // The test body runs in a class derived from BattleStageTest, so `this` is cast to the class
    // that declares the handler. The same object and method are given again below to unregister
    // it.
    gm().EventMgr().RegisterHandler(
        BattleEndTxtBeginEvent::NAME,
        orn::EventMgr::EventHandler(static_cast<BattleStageTest*>(this), &BattleStageTest::OnEndText));
    th().Step(); // the time-up tick comes first
    EXPECT_EQ(log, (Lines{"end text", "actors.Update", "strategy.OnMapUpdated"}));
    gm().EventMgr().UnRegisterHandler(
        BattleEndTxtBeginEvent::NAME,
        orn::EventMgr::EventHandler(static_cast<BattleStageTest*>(this), &BattleStageTest::OnEndText));
    log.clear();
    gm().SceneMgr().SetStage(nullptr);
    // The actors are destroyed before the strategy is released, the order this list pins down.
    EXPECT_EQ(log, (Lines{"actors.Destroy", "strategy.Release"}));
    // The factory is shared by all stages and its lambda holds this test's `this`, so it must not
    // stay set after the test.
    BattleStage::StrategyFactory() = nullptr;
}

TEST_F(BattleStageTest, DestroyLeavesNoWorldNoPartAndNoHandler) {
    BattleStage* s = Install();
    LoadAll(*s);
    gm().SceneMgr().SetStage(nullptr);
    EXPECT_TRUE(phxRegistry::worlds().empty());
    EXPECT_EQ(log, (Lines{"actors.Destroy"}));
    EXPECT_EQ(confHandle.refs, 0);
    EXPECT_EQ(gm().SceneMgr().GetMap<BattleMap>(), nullptr);
    th().Step(); // the stage is freed; its handlers must be gone
    // These three events are ones the stage reacts to while it lives. No expectation follows them:
    // a handler left behind would be called on the freed stage.
    EmitFloat(orn::GameGeneralEvents::MATCH_START, 1);
    Emit(ServerStartCountdownEvent(1));
    Emit(BaseDestroyEvent(1, "base"));
}

// A grass patch of the stage: its model carries a shared element material and its blink description.
std::unique_ptr<orn::Actor> Grass(const std::string& id, const std::shared_ptr<eng::Material>& source) {
    auto a = std::make_unique<orn::Actor>();
    a->SetID(id);
    a->SetActive(true);
    eng::SceneObject* go = eng::SceneObject::Create(id);
    // The renderer, the blink description and the model are all in place before GrassComp is
    // added, so the component finds a complete actor.
    go->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(source);
    auto* blink = go->AddComponent<MatFieldAnimator>();
    blink->Field = "_hit";
    blink->Curve = eng::AnimationCurve::Linear(0, 0, 0.1f, 1);
    a->SetGo(go);
    BattleMapElementData d;
    d.ActorId = id;
    a->CompMgr().AddComp(std::make_unique<GrassComp>(std::move(d)));
    return a;
}

TEST_F(BattleStageTest, GrassFadesThroughTheStagesTransparencyAndItsSharedVariants) {
    BattleStage* s = Install();
    LoadAll(*s);
    ASSERT_NE(s->BattleRenderMgr(), nullptr);
    BattleMaterialCollectionMgr& variants = s->BattleRenderMgr()->MaterialMgr();
    const auto source = BattleTemplates::ElementMaterial();
    // Both patches are made after the stage has loaded, since a patch created without a stage gets
    // no transparency control, as the last part of this test shows. They share one source material
    // so that their variants can be compared.
    auto a = Grass("g1", source);
    auto b = Grass("g2", source);
    auto* grass = a->CompMgr().GetComp<GrassComp>();
    ASSERT_NE(grass, nullptr);
    BattleTransparentControl* fade = grass->AlphaControl()->Transparency();
    ASSERT_NE(fade, nullptr) << "the stand-in fader instead of the stage's control";
    EXPECT_EQ(fade->Config().MaterialMgr, &variants);
    EXPECT_EQ(fade->Config().batchingStrt, BatchingStrategy::MaterialMgr);
    EXPECT_EQ(grass->FieldControl()->Batch(), grass->Dbm()); // the blink holds the grass's batch control

    // Both patches start to fade before the same ten frames run, so at the check they have reached
    // the same value of 0.45 and should need the same variant.
    grass->AlphaControl()->SemiTransparentShow();
    b->CompMgr().GetComp<GrassComp>()->AlphaControl()->SemiTransparentShow();
    th().Step(10);
    auto* r = a->Go()->GetComponent<eng::MeshRenderer>();
    auto* r2 = b->Go()->GetComponent<eng::MeshRenderer>();
    EXPECT_FLOAT_EQ(fade->Transparent(), 0.45f);
    const auto variant = r->sharedMaterials()[0];
    EXPECT_NE(variant, source);
    // Compares the material pointers: the two renderers must hold one and the same variant, not
    // two equal ones. The copy counts below confirm that neither renderer made its own.
    EXPECT_EQ(r2->sharedMaterials()[0], variant);
    EXPECT_EQ(variant->renderQueue(), 2999);
    EXPECT_EQ(r->materialCopies() + r2->materialCopies(), 0); // no per-renderer copy
    EXPECT_FALSE(grass->Dbm()->UsingCopies());
    EXPECT_GT(variants.VariantCount(), 0u);

    // Shown again: the opaque variant of the match, not a copy.
    grass->AlphaControl()->Show(false);
    // No frame runs between Show and this check, so the opaque variant has to be in place when the
    // call returns.
    EXPECT_EQ(r->sharedMaterials()[0]->renderQueue(), 2000);
    EXPECT_EQ(r->sharedMaterials()[0]->GetTag("RenderType"), "Opaque");
    EXPECT_EQ(r->materialCopies(), 0);
    // These actors were never given to the scene manager, so the test ends them itself, and does
    // so while the stage whose control they use still exists.
    a->OnDestroy();
    b->OnDestroy();

    // Once the stage has gone, a grass fades through the stand-in fader again.
    gm().SceneMgr().SetStage(nullptr);
    th().Step();
    auto c = Grass("g3", source);
    EXPECT_EQ(c->CompMgr().GetComp<GrassComp>()->AlphaControl()->Transparency(), nullptr);
    c->OnDestroy();
}

TEST_F(BattleStageTest, AStartAtFullLoadPlaysTheWholeMatch) {
    BattleStage* s = Install();
    LoadAll(*s);
    Record();
    // The loading share decides how MATCH_START is taken: at 100 the start animation plays, while
    // at 60, in the test after this one, the stage only waits.
    model->LocalPlayerData().loadingPercent = 100;
    EmitFloat(orn::GameGeneralEvents::MATCH_START, 50);
    EXPECT_EQ(s->CurNormalState(), Phase::StartAnimation);
    EXPECT_FLOAT_EQ(s->CurMatchTime(), 0);
    EXPECT_TRUE(s->PlayStartAnim());
    EXPECT_EQ(recorder->Take(), (Lines{"GameModeTxtEvent(1,ID_FOOTBALL)", "StartAnimSwitchCampEvent(1)"}));
    EXPECT_EQ(gm().SceneMgr().Camera().CameraAI().ID(), "BattleTwoSideFixedAngleStartAnimCameraAI");
    // 2 * 0.5 + 0.05 = 1.05 s, just past the middle of the start animation, where the camera turns
    // to the other camp. The further 0.5 s leads to 1.55 s, still inside the animation, and must
    // bring no second switch.
    th().StepFor(A * 0.5f + 0.05f);
    th().StepFor(0.5f);
    EXPECT_EQ(recorder->Take(), (Lines{"StartAnimSwitchCampEvent(2)"})) << "the other camp, once";

    // The match started at stamp 50, so 52 lies exactly A = 2 s later and the whole count-down of
    // K = 3 is left to show.
    Emit(ServerStartCountdownEvent(52));
    EXPECT_EQ(s->CurNormalState(), Phase::StartCountDown);
    EXPECT_TRUE(s->IsStartCountDown());
    EXPECT_EQ(recorder->Take(), (Lines{"ClientMatchStageStartCountDown", "BattleStartCountDownTxtEvent(3)",
                                       "SquintCamChangePosEvent", "SquintCamChangeFovEvent(23)",
                                       "SquintCamTweenToPosEvent(2,15)"}));
    EXPECT_EQ(gm().SceneMgr().Camera().CameraAI().ID(), "BattleConstraintedSquintCameraAI");
    // Take emptied the recorder above, so anything found now would come from this second message
    // alone.
    Emit(ServerStartCountdownEvent(53));
    EXPECT_TRUE(recorder->Take().empty()) << "a second count-down message changes nothing";

    ASSERT_TRUE(recorder->lastFn);
    // Calls the callback that the recorder kept. In this test that call, and not the passing of
    // time, ends the count-down and opens Regular.
    recorder->lastFn();
    EXPECT_EQ(s->CurNormalState(), Phase::Regular);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(recorder->Take(),
              (Lines{"BattleArrowUIShowEvent", "GameModeTxtEvent(0,)", "GameGeneralEvents.ACTIVE_TANK_SMOKE",
                     "GameGeneralEvents.FORCE_DEACTIVE_COUNT_DOWN", "GameGeneralEvents.HIDE_DARK_CORNER",
                     "GameGeneralEvents.OPEN_BATTLE_GUI_FRAMES"}));
    // A count-down message that comes late must not pull the stage back out of Regular.
    Emit(ServerStartCountdownEvent(60));
    EXPECT_EQ(s->CurNormalState(), Phase::Regular) << "after regular play began";

    // The bound only keeps a match that never ends from stepping forever; the exact end is checked
    // by the two lines that follow, between 15 and 15.05 s.
    ASSERT_TRUE(th().StepUntil([&] { return s->CurNormalState() == Phase::Over; }, 60 * 20));
    EXPECT_GE(s->CurMatchTime(), M + A + K);
    EXPECT_LT(s->CurMatchTime(), M + A + K + 0.05f);
    EXPECT_FLOAT_EQ(s->ShowTime(), 0);
    EXPECT_EQ(recorder->Take(), (Lines{"DragTxtEvent", "CamDragableEvent",
                                       "BattleEndTxtBeginEvent(ID_BATTLE_ENDING_TXT_OVER)"}));
    // Further frames after the end must not send the ending events a second time.
    th().Step(30);
    EXPECT_TRUE(recorder->Take().empty());
}

// With loading at 60 the start is only remembered through WaitingForResume. The count-down message
// that follows is ignored too, so the stage stays in Init with no phase and sends no event.
TEST_F(BattleStageTest, AStartWhileStillLoadingWaitsForTheResume) {
    BattleStage* s = Install();
    Record();
    model->LocalPlayerData().loadingPercent = 60;
    EmitFloat(orn::GameGeneralEvents::MATCH_START, 5);
    EXPECT_TRUE(s->WaitingForResume());
    EXPECT_FALSE(s->PlayStartAnim());
    EXPECT_EQ(s->CurState(), BattleStage::State::Init);
    Emit(ServerStartCountdownEvent(6));
    EXPECT_EQ(s->CurNormalState(), Phase::None);
    EXPECT_TRUE(recorder->Take().empty());
}

// One moment of a match and what the stage must look like there: `t` is counted in seconds from
// the start, `countDown` is what remains of the count-down. The snapshot test and the late-start
// test share the rows.
struct RestoreCase {
    const char* name;
    float t;
    Phase phase;
    Lines events;
    float countDown;
};

// With A = 2 and K = 3 the rows stand at 0.8, 3, 5 and 9 s. At 3 s one second of the count-down
// has gone and 2 are left. At exactly 5 s the stage is still in the count-down, with 0 left. The
// row at 9 s lists the events of the earlier phases as well, because the stage passes through them
// on its way to Regular.
const RestoreCase kRestoreCases[] = {
    {"before the count-down", 0.4f * A, Phase::StartAnimation, {"GameModeTxtEvent(1,ID_FOOTBALL)"}, 0},
    {"in the count-down",
     A + 1,
     Phase::StartCountDown,
     {"GameModeTxtEvent(1,ID_FOOTBALL)", "ClientMatchStageStartCountDown", "BattleStartCountDownTxtEvent(2)"},
     K - 1},
    {"at its end",
     A + K,
     Phase::StartCountDown,
     {"GameModeTxtEvent(1,ID_FOOTBALL)", "ClientMatchStageStartCountDown", "BattleStartCountDownTxtEvent(0)"},
     0},
    {"in regular play",
     A + K + 4,
     Phase::Regular,
     {"GameModeTxtEvent(1,ID_FOOTBALL)", "ClientMatchStageStartCountDown", "BattleStartCountDownTxtEvent(0)",
      "BattleArrowUIShowEvent", "GameModeTxtEvent(0,)", "GameGeneralEvents.ACTIVE_TANK_SMOKE",
      "GameGeneralEvents.FORCE_DEACTIVE_COUNT_DOWN", "GameGeneralEvents.HIDE_DARK_CORNER",
      "GameGeneralEvents.OPEN_BATTLE_GUI_FRAMES"},
     0},
};

TEST_F(BattleStageTest, ASnapshotPlacesTheStageInItsPhase) {
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.name);
        BattleStage* s = Install();
        LoadAll(*s);
        // Clears what loading wrote, so the log afterwards holds only the calls made by the
        // restore.
        log.clear();
        Record();
        auto msg = std::make_shared<proto::SCBattleFetchMatchInfo>();
        auto* a = msg->add_actor();
        a->set_actorid(3);
        // The mana of this actor accounts for the SCSpecialSkillManaUpdateEvent that is expected
        // ahead of the phase events.
        a->set_mana(40);
        MatchInfoFetchedEvent e(msg);
        e.MatchStartTime = 100;
        // Despite its name the field is set to a stamp on the same scale as the start: for the row
        // at 3 s it is 103, and 103 - 100 gives the 3 s that place the stage.
        e.MatchElapsedTime = 100 + c.t;
        s->OnMatchInfoFetchedEvent(e);
        EXPECT_EQ(log, (Lines{"actors.OnMatchInfoFetched", "actors.RestoreActors"}));
        EXPECT_EQ(s->CurState(), BattleStage::State::Normal);
        EXPECT_EQ(s->CurNormalState(), c.phase);
        // Holds for the row at 0.8 s too. A snapshot puts the stage in the StartAnimation phase
        // without playing the animation, unlike a late start at the same moment.
        EXPECT_FALSE(s->PlayStartAnim());
        EXPECT_FLOAT_EQ(s->StartCountDownTime(), c.countDown);
        Lines want = {"SCSpecialSkillManaUpdateEvent"};
        want.insert(want.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(recorder->Take(), want);
        EXPECT_NE(gm().SceneMgr().Camera().CameraAI().ID(), "BattleTwoSideFixedAngleStartAnimCameraAI")
            << "no start camera in a joined match";
        // The recorder goes before the stage, so it hears nothing of the teardown, and the step
        // lets the old stage be freed before the next row installs its own.
        recorder.reset();
        gm().SceneMgr().SetStage(nullptr);
        th().Step();
    }
}

TEST_F(BattleStageTest, ALateStartFollowsTheClockTime) {
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.name);
        BattleStage* s = Install();
        LoadAll(*s);
        Record();
        // Here the event carries the seconds since the start directly, without a pair of stamps to
        // subtract.
        EmitFloat(orn::GameGeneralEvents::MATCH_LATE_START, c.t);
        EXPECT_EQ(s->CurNormalState(), c.phase);
        EXPECT_FLOAT_EQ(s->StartCountDownTime(), c.countDown);
        EXPECT_EQ(s->PlayStartAnim(), c.t < A) << "the start animation only before its end";
        Lines got = recorder->Take();
        // Only the row at 0.8 s lies before A = 2. There the animation does play, which adds the
        // camp switch to the events of the table; the later rows match the table as it stands.
        if (c.t < A) {
            EXPECT_EQ(got, (Lines{"GameModeTxtEvent(1,ID_FOOTBALL)", "StartAnimSwitchCampEvent(1)"}));
        } else {
            EXPECT_EQ(got, c.events);
        }
        recorder.reset();
        gm().SceneMgr().SetStage(nullptr);
        th().Step();
    }
}

TEST_F(BattleStageTest, AFallenBaseEndsTheMatchWithoutTheTimeUp) {
    BattleStage* s = Install();
    LoadAll(*s);
    Record();
    // 2 + 3 + 1 = 6 s, one second into Regular and nine before the time runs out, so the end seen
    // below can only come from the base.
    EmitFloat(orn::GameGeneralEvents::MATCH_LATE_START, A + K + 1);
    ASSERT_EQ(s->CurNormalState(), Phase::Regular);
    recorder->Take();
    Emit(BaseDestroyEvent(2, "base_2"));
    EXPECT_TRUE(s->BaseDestroyed());
    EXPECT_EQ(s->CurNormalState(), Phase::Over);
    EXPECT_EQ(recorder->Take(), (Lines{"DragTxtEvent", "CamDragableEvent"}));
    // Steps 11 s on from 6 s, to 17 s and so past the regular end at 15 s. A time-up that still
    // ran would send its ending text within this span.
    th().StepFor(M + 1);
    EXPECT_TRUE(recorder->Take().empty()) << "no ending text after a fallen base";
    EXPECT_FLOAT_EQ(s->ShowTime(), 0);
}

TEST_F(BattleStageTest, RegularPlayLoopsTheMapMusicAndTheEndStopsIt) {
    // The parameters must be known before the stage plays the map's music. They are kept outside
    // the stage, so the test clears them at its end to keep them from the next one.
    GDSHelper::AddMapAFXControlParam(BattleTables::MAP_ID, {"bgm_map_test", false, 0.7f, 0});
    BattleStage* s = Install();
    LoadAll(*s);
    EmitFloat(orn::GameGeneralEvents::MATCH_LATE_START, A + K + 1);
    ASSERT_EQ(s->CurNormalState(), Phase::Regular);
    EXPECT_EQ(gm().MusicMgr().PlayingSound(), "bgm_map_test");
    EXPECT_TRUE(gm().MusicMgr().Loop());
    EXPECT_TRUE(gm().MusicMgr().IsRegister("bgm_map_test"));
    ASSERT_TRUE(th().StepUntil([&] { return s->CurNormalState() == Phase::Over; }, 60 * 20));
    EXPECT_FALSE(gm().MusicMgr().IsRegister("bgm_map_test")) << "stopped with its clip unregistered";
    GDSHelper::ClearMapAFXControlParam();
}

TEST_F(BattleStageTest, TheHighShaderLevelIsReappliedAtTheCountDown) {
    gm().SceneMgr().SetRenderMgr(std::make_unique<GlobalRenderMgr>());
    proto::PerformanceProfile profile;
    profile.set_shaderlod(600);
    gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->PerformanceMgr()->SetPerformanceProfile(profile);
    // Lowers the engine's limit behind the render manager's back: the manager still reports 600
    // while the engine stands at 300. The 600 found later must therefore have been applied again
    // by the stage.
    eng::Shader::SetGlobalMaximumLOD(300);
    EXPECT_EQ(gm().SceneMgr().GetRenderMgr<GlobalRenderMgr>()->ShaderLOD(), 600);
    BattleStage* s = Install();
    LoadAll(*s);
    // 3 s after the start lies inside the count-down, which runs from 2 to 5 s, so this one event
    // carries the stage into the phase that applies the level.
    EmitFloat(orn::GameGeneralEvents::MATCH_LATE_START, A + 1);
    EXPECT_EQ(eng::Shader::globalMaximumLOD(), 600);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "reset shader level for count-down:600"));
}

// A late start at 9 s crosses three phases within a single event, so each observer should hear
// three reports. The observers stand in a chosen order: a plain one, one that throws, one that
// removes itself, and a last one that shows the others did not cut the round short.
TEST_F(BattleStageTest, PhaseObserversHearEachPhaseALateStartPassesPastOneThatThrowsOrLeaves) {
    BattleStage* s = Install();
    LoadAll(*s);
    std::vector<Phase> heard, heardAfterThrow;
    std::uint64_t leaving = 0;
    int leavingCalls = 0;
    s->AddPhaseObserver([&](Phase p) { heard.push_back(p); });
    s->AddPhaseObserver([](Phase) { throw std::runtime_error("observer"); });
    // The id is known only when AddPhaseObserver returns, so the lambda captures `leaving` by
    // reference and reads it at the first report. Having removed itself there, it must miss the
    // other two phases.
    leaving = s->AddPhaseObserver([&](Phase) {
        ++leavingCalls;
        s->RemovePhaseObserver(leaving);
    });
    s->AddPhaseObserver([&](Phase p) { heardAfterThrow.push_back(p); });
    EmitFloat(orn::GameGeneralEvents::MATCH_LATE_START, A + K + 4);
    ASSERT_EQ(s->CurNormalState(), Phase::Regular);
    const std::vector<Phase> passed{Phase::StartAnimation, Phase::StartCountDown, Phase::Regular};
    EXPECT_EQ(heard, passed);
    EXPECT_EQ(heardAfterThrow, passed) << "a throwing observer stops none after it";
    EXPECT_EQ(leavingCalls, 1) << "removed from its own call";
    // Asks for an earlier phase than the current one. The stage refuses it, so the first
    // observer's list stays at three entries.
    s->SwitchNormalState(Phase::StartCountDown);
    EXPECT_EQ(heard.size(), 3u) << "no step back, no report";
}

} // namespace
} // namespace skarn::test

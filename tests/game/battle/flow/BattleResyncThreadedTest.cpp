// Resynchronisation played through the real process controller, battle state, stage and actor manager
// against the test server's battle world: a drop in Regular, refused reconnections, a return from the
// background and re-entry after log-in. The map is the kit's (declared loaded); everything else is real.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/codes/Opcode.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/ui/BattleView.h"
#include "game/data/Tables.h"
#include "game/startup/AppDelegate.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/match_room.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "server/battle/BattleScripts.h"
#include "server/battle/BattleWorld.h"
#include "server/content/TableBlobWriter.h"
#include "server/rooms/RoomsWorld.h"
#include "tests/game/battle/flow/ProcessKit.h"
#include "tests/game/battle/flow/StageKit.h"

namespace skarn::test {
namespace {

using Normal = BattleStage::NormalState;
// Counted through Frames() to check how many snapshot requests the client sent, so a repeated or
// missing request fails a test even when the stage ends up in the right phase.
constexpr int kFetchInfo = orn::Opcode::CS_ACTOR_FETCH_INFO;
constexpr const char* kRestart = "ID_BATTLE_RESTART_TXT_TITLE";

// Serves "battle_curves.asset" from the bundle "conf".
class CurveSource : public eng::AssetSource {
public:
    CurveSource() { curve.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 1)); }
    bool Knows(std::string_view bundle, std::string_view name) const override {
        return bundle == "conf" && name == "battle_curves.asset";
    }
    // The answer points at this object's own curve member, so the source must outlive whoever uses
    // the asset; the fixture holds a shared pointer to it in `curves` for that reason.
    eng::AssetAnswer Load(std::string_view, std::string_view) override { return {eng::ASSET_OK, &curve, 2}; }
    eng::CurveAsset curve;
};

class BattleResyncThreadedTest : public ProcessKit {
protected:
    // Everything a real battle load asks for is set up here, before a test starts its world: the
    // physics library, the screens and effects, the tank tables, the curve asset and the map
    // factory. The factories and tables are process-wide, so a later test would see them if the
    // destructor did not put back what it must.
    BattleResyncThreadedTest() {
        realBattle = true;
        realTime = true;
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        Screen(skarnkit::MatchLoadingScreen());
        HudScreens();
        for (const char* fx :
             {"fx_p_CommonTankRespawn", "fx_P_CommonTankDeath", "fx_p_CommonTankLandingSmoke",
              "fx_p_FireballExplosion", "fx_p_FireballRespawn"})
            Screen(uikit::Tpl(fx));
        // The cars of the world's tanks; their models are in no bundle, so each tank settles without one.
        using W = TableBlobWriter;
        // Two tanks share one skin row: tank_a and tank_b both name skin_a as their default, and
        // skin_a leads to the appearance car_a.
        auto tanks = W::fromSchema("tank");
        tanks.row({{"id", std::string("tank_a")},
                   {"radius", 1.0f},
                   {"height", 1.5f},
                   {"default_skin", std::string("skin_a")}});
        tanks.row({{"id", std::string("tank_b")},
                   {"radius", 1.2f},
                   {"height", 1.6f},
                   {"default_skin", std::string("skin_a")}});
        tank::Reset(tanks.bytes());
        auto skins = W::fromSchema("tank_skin");
        skins.row({{"id", std::string("skin_a")}, {"appearance", std::string("car_a")}});
        tank_skin::Reset(skins.bytes());
        curves = std::make_shared<CurveSource>();
        eng::Assets::RegisterSource(curves);
        Asset("battle_curves.asset", "conf");
        // The map is made ready inside the factory, so the stage never has to wait for it and the
        // load depends on the other parts alone.
        BattleStage::MapFactory() = [] {
            auto map = std::make_unique<KitMap>();
            map->MakeReady();
            return map;
        };
    }
    // The application goes first, while the map factory and the physics library it may use are
    // still in place; only then are those two globals cleared for the next test.
    ~BattleResyncThreadedTest() override {
        orn::App::Destroy();
        BattleStage::MapFactory() = nullptr;
        phx3dGlobal::ResetForTest();
    }
    // The world was built over the base fixture's server, so it is stopped before the base takes
    // that server down. The null check covers a test that ended before StartWorld created a world.
    void TearDown() override {
        if (world) world->Stop();
        ProcessKit::TearDown();
    }

    // The world of `script` with a short A and K, the battle tables given the same, and `regular` seconds
    // of Regular.
    void StartWorld(BattleScriptConfig script, float regular = 4.0f) {
        // The same two durations go to the client's tables and to the server's world. If they
        // differed, the two sides would disagree on the phase: with 0.5 s and 0.5 s, Regular
        // begins 1 s after the start and, at the default of 4 s, ends at 5 s.
        constexpr float kStartAnim = 0.5f, kCountdown = 0.5f;
        tables->DeliverKvconf(BattleTables::Kvconf(BattleTables::CELL_SIZE, kStartAnim, kCountdown));
        BattleWorldConfig c;
        c.stageToken = kStageToken;
        c.regularSeconds = regular;
        c.startAnimSeconds = kStartAnim;
        c.countdownSeconds = kCountdown;
        c.startDelayMs = 0;
        c.script = std::move(script);
        world = std::make_unique<BattleWorld>(*server, nullptr, c);
        ASSERT_TRUE(world->Start());
        // Install needs the address of the running world's peer, so it follows Start. The message
        // controller is added last, and the game manager owns it; `mc` is only a borrowed pointer.
        Install(nullptr, true, &world->Peer());
        mc = gm().AddController(std::make_unique<BattleMessageController>());
    }
    // Sets only the name and the time of the drop. Callers that need more, such as DropAndRefuse,
    // fill in the other fields before handing the script to StartWorld.
    static BattleScriptConfig Script(const std::string& name, float dropAfter = 0.5f) {
        BattleScriptConfig s;
        s.name = name;
        s.dropAfterSeconds = dropAfter;
        return s;
    }
    BattleStage* Stage() const { return battleState != nullptr ? battleState->stage() : nullptr; }
    // Entered and loaded to 100 % by the real battle state.
    void IntoLoadedBattle() {
        IntoBattle();
        const bool loaded =
            PumpUntil([&] { return battleState->CurSubState() == BattleState::SubState::Normal; }, 20000);
        if (!loaded) {
            // The warnings name what the load waits for (an asset no bundle has, a template not found).
            std::set<std::string> seen;
            // The set lets each distinct warning through once. ADD_FAILURE does not end the
            // function, so all of them are reported before the fatal assertion below.
            for (const auto& l : th().Lines(eng::LogKind::Warning))
                if (seen.insert(l).second) ADD_FAILURE() << l;
        }
        ASSERT_TRUE(loaded) << ToString(battleState->CurSubState()) << " at "
                            << battleState->GetCurrentLoadingPercent() << " stage "
                            << (Stage() != nullptr ? ToString(Stage()->CurInitState()) : "none");
        ASSERT_NE(Stage(), nullptr);
    }
    // Gives null both when no actor has the id and when the actor carries no PlayerComp, so
    // callers must check before they use the result.
    static PlayerComp* Tank(std::int32_t id) {
        orn::Actor* a = orn::App::GameMgr().SceneMgr().GetActor(id);
        return a != nullptr ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
    }
    const BattleScript& Chosen() const { return world->ChosenScript(); }
    // The end animation's signal, then the result state.
    void FinishToResult() {
        // The end signal is emitted by hand, and only after the server's result has arrived; the
        // result state is then expected to follow from the two together.
        ASSERT_TRUE(PumpUntil([&] { return bpc->ServerMatchResolved(); }, 30000));
        orn::AnimationEventDispatcher::Instance().Emit(orn::AnimationEvents::BATTLE_END_ANIM_END);
        ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }));
    }
    // The snapshot's word on each tank matches the live tanks.
    void ExpectTanksAsIn(const proto::SCBattleFetchMatchInfo& snap) {
        // The count is checked first because the loop walks the snapshot's own list: a snapshot
        // with fewer tanks would otherwise pass without the missing ones being looked at.
        ASSERT_EQ(snap.actor_size(), 6);
        for (const auto& a : snap.actor()) {
            PlayerComp* p = Tank(a.actorid());
            ASSERT_NE(p, nullptr) << a.actorid();
            EXPECT_EQ(p->IsDead(), !a.alive()) << a.actorid();
        }
    }

    std::shared_ptr<CurveSource> curves;
    std::unique_ptr<BattleWorld> world;
    BattleMessageController* mc = nullptr;
};

// The test waits for the server's drop, spoils the client's state while the gate is closed, then
// waits for the snapshot and compares the result with what the server actually sent. Finishing the
// match afterwards shows that live updates flow again.
TEST_F(BattleResyncThreadedTest, ADropInRegularReconnectsRestoresFromTheSnapshotAndPlaysToTheEnd) {
    StartWorld(Script("drop"));
    IntoLoadedBattle();
    BattleStage* s = Stage();
    // Taken before the drop, so that the comparison after the reconnection shows whether the model
    // still has the same map data or was given new data.
    const auto mapData = model->MapData;
    ASSERT_TRUE(PumpUntil([&] { return Chosen().Drops() == 1; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return OverlayShown(); }));
    EXPECT_FALSE(net->BattleMsgEnable()) << "live updates wait for the snapshot";
    // What the snapshot must correct, and records of the old connection it must clear.
    model->Camp2BallScore = 7;
    // An id that is used only for the planted records below. If it is still present after the
    // restore, a record of the old connection has survived.
    constexpr std::int32_t kStale = 999;
    mc->SetServerPosRecrod(kStale, {1, 0, 1});
    mc->SetForwardRecord(kStale, {0, 0, 1});
    mc->SetEffectRecord(kStale, EffectStart{});
    // The snapshot's machine-gun bullet has no template (an empty pattern): rebuilt, it ends at once through
    // its destroy event.
    struct Ended {
        // Registration is tied to the object's lifetime, so the handler is removed even when a
        // failed assertion leaves the test early. Without that the event manager would keep a
        // pointer to a dead local.
        Ended() { orn::App::GameMgr().EventMgr().RegisterHandler(std::string(MapEvent::NAME), heard); }
        ~Ended() { orn::App::GameMgr().EventMgr().UnRegisterHandler(std::string(MapEvent::NAME), heard); }
        static void On(void* self, const orn::Event& e) {
            // Several kinds of event travel under the one MapEvent name, so the handler picks out
            // the destroy events by their type and ignores the rest.
            if (auto* d = dynamic_cast<const SkillActorDestroyEvent*>(&e))
                static_cast<Ended*>(self)->ids.push_back(d->Mes.ActorId);
        }
        std::vector<std::int32_t> ids;
        // Kept as a member because registering and unregistering must use the same handler. Its
        // initialiser runs before the constructor's body, which already needs it.
        const orn::EventMgr::EventHandler heard{this, &Ended::On};
    } ended;
    ASSERT_TRUE(PumpUntil([&] { return Chosen().SnapshotsSent() == 1; }));
    // The sent count speaks for the server only. The open gate shows that the client has dealt
    // with the snapshot, so the comparisons below must wait for it.
    ASSERT_TRUE(PumpUntil([&] { return net->BattleMsgEnable(); }));
    const proto::SCBattleFetchMatchInfo snap = Chosen().LastSnapshot();
    EXPECT_FALSE(OverlayShown());
    // One entry for each login the peer accepted: false for the first one, true for the one that
    // resumes after the drop.
    EXPECT_EQ(world->Peer().MatchLogins(), (std::vector<bool>{false, true}));
    EXPECT_EQ(Frames(kFetchInfo), 1);
    EXPECT_EQ(model->Camp2BallScore, snap.ballinfo().campbscore());
    EXPECT_EQ(model->MapData, mapData) << "the second 10201 set nothing up";
    EXPECT_FALSE(mc->serverPosRecords.contains(kStale));
    EXPECT_FALSE(mc->forwardRecords.contains(kStale));
    EXPECT_FALSE(mc->effectRerords.contains(kStale));
    EXPECT_TRUE(mc->serverPosRecords.contains(1)) << "the restore recorded the tanks again";
    EXPECT_FLOAT_EQ(s->StartTimeStamp(), BattleWorld::T0);
    EXPECT_EQ(s->CurNormalState(), Normal::Regular) << ToString(s->CurNormalState());
    ExpectTanksAsIn(snap);
    ASSERT_EQ(snap.skillactor_size(), 1);
    const std::int32_t rebuilt = snap.skillactor(0).actorid();
    // Two outcomes are right. The rebuilt actor may still be in the scene, or it may already have
    // ended, in which case exactly one destroy event must carry its id.
    EXPECT_TRUE(orn::App::GameMgr().SceneMgr().GetActor(rebuilt) != nullptr ||
                std::count(ended.ids.begin(), ended.ids.end(), rebuilt) == 1)
        << "the running skill actor was rebuilt";
    ASSERT_EQ(snap.effects_size(), 1);
    EXPECT_TRUE(mc->effectRerords.contains(snap.effects(0).effectid())) << "the running effect was recorded";
    FinishToResult();
    EXPECT_EQ(LogCount(eng::LogKind::Info, "log out and resume stage service."), 1)
        << "the overlay opened once";
    EXPECT_TRUE(world->Peer().Violations().empty());
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

// The stream closes in Regular and the next `refused` connections are refused; "/match/stat" says `over`.
class RefusedReconnectTest : public BattleResyncThreadedTest {
protected:
    // Returns once the first drop has happened, so the refused connections are still ahead when a
    // test goes on to wait for their outcome.
    void DropAndRefuse(int refused, bool over) {
        BattleScriptConfig s = Script("refuse");
        s.refuse = refused;
        s.statOver = over;
        StartWorld(s);
        IntoLoadedBattle();
        ASSERT_TRUE(PumpUntil([&] { return Chosen().Drops() == 1; }, 20000));
    }
};

// With two refusals the sequence is drop, refused, stat, refused, stat, login. That gives two
// posts and a resume count back at 0, and the refused attempts leave no entry among the logins.
TEST_F(RefusedReconnectTest, TwoRefusalsPostTheStatAfterEachThenTheThirdAttemptLogsInAndResetsTheCount) {
    DropAndRefuse(2, false);
    ASSERT_TRUE(PumpUntil([&] { return Chosen().SnapshotsSent() == 1 && net->BattleMsgEnable(); }, 20000));
    EXPECT_EQ(Posts("/match/stat"), 2);
    EXPECT_EQ(bpc->ResumingNum(), 0);
    EXPECT_EQ(world->Peer().MatchLogins(), (std::vector<bool>{false, true}));
    EXPECT_EQ(Dialog(), nullptr);
    FinishToResult();
}

// No attempt gets through here: three refusals bring three stat posts, the count stands at
// MAX_RESUMED and the only login is the first one. The restart itself waits for the player to
// confirm the dialog.
TEST_F(RefusedReconnectTest, ThreeRefusalsNeedAFourthAttemptAndOpenTheRestartDialog) {
    DropAndRefuse(3, false);
    ASSERT_TRUE(DialogTitled(kRestart));
    EXPECT_EQ(Posts("/match/stat"), 3);
    EXPECT_EQ(bpc->ResumingNum(), BattleProcessController::MAX_RESUMED);
    EXPECT_EQ(world->Peer().MatchLogins(), std::vector<bool>{false});
    Confirm();
    EXPECT_TRUE(PumpUntil([&] { return listener.restarts == 1; }));
}

// The stat after the single refusal already says the match is over, so the result is fetched
// without another login or a snapshot request. FinishToResult is not used, because it would emit
// the very end signal that must not be needed.
TEST_F(RefusedReconnectTest, AMatchOverAfterARefusalGoesToTheResultAtOnceWithoutTheEndAnimation) {
    DropAndRefuse(1, true);
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "MatchResultState"; }, 20000));
    EXPECT_EQ(Posts("/match/stat"), 1);
    EXPECT_EQ(Posts("/match/result"), 1);
    EXPECT_FALSE(bpc->UiBattleEndAnimEnd());
    EXPECT_FALSE(OverlayShown());
    EXPECT_EQ(Frames(kFetchInfo), 0);
}

} // namespace
} // namespace skarn::test

namespace skarn::test {
namespace {

// Hands the host's pause and resume to the application, as the engine entry does.
class PauseRelay : public eng::Behaviour {
public:
    // A pause can reach the behaviour while no application exists, so the instance is looked up on
    // each call and a missing one is ignored.
    void OnPause(bool paused) override {
        orn::App* app = orn::App::Instance();
        if (app == nullptr) return;
        if (paused)
            app->Pause();
        else
            app->Resume();
    }
};

// The game's delegate receives the pauses; the world answers snapshots and never drops by itself.
class BackgroundTest : public BattleResyncThreadedTest {
protected:
    BackgroundTest() {
        listener.pauseTarget = &delegate;
        eng::SceneObject::Create("pause_relay")->AddComponent<PauseRelay>();
    }
    // The drop is set at 1000 s, far beyond the 4 s of Regular, so any disconnection in these
    // tests comes from the pause.
    void StartQuietWorld() { StartWorld(Script("drop", 1000)); }
    // In the background for `realMs` of wall time while the wall clock jumps ten seconds.
    void Away(int realMs) {
        // No frame is pumped in here, so a check right after Away sees what the pause and resume
        // calls did by themselves. The clock jump and the sleep are independent: Away(500) really
        // waits half a second while the wall clock is moved on by ten.
        th().SetPaused(true);
        th().clock().JumpWall(10 * eng::TICKS_PER_SECOND);
        std::this_thread::sleep_for(std::chrono::milliseconds(realMs));
        th().SetPaused(false);
    }
    AppDelegate delegate;
};

TEST_F(BackgroundTest, InRegularTheStageIsDroppedAtPauseAndResyncedFromASnapshotAtResume) {
    StartQuietWorld();
    IntoLoadedBattle();
    BattleStage* s = Stage();
    // Waiting for Regular matters, because the case under test is a pause during live play and a
    // loaded stage may still be in an earlier phase.
    ASSERT_TRUE(PumpUntil([&] { return s->CurNormalState() == Normal::Regular; }, 20000));
    ASSERT_TRUE(net->BattleMsgEnable());
    Away(500);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Info, "try disconnect stage due to enter background..."));
    EXPECT_FALSE(net->BattleMsgEnable()) << "closed at resume: nothing before the snapshot";
    ASSERT_TRUE(PumpUntil([&] { return Chosen().SnapshotsSent() == 1 && net->BattleMsgEnable(); }, 20000));
    EXPECT_EQ(Posts("/match/stat"), 1);
    EXPECT_EQ(world->Peer().MatchLogins(), (std::vector<bool>{false, true}));
    EXPECT_EQ(Frames(kFetchInfo), 1);
    EXPECT_EQ(bpc->ResumesHandled(), 1);
    EXPECT_EQ(s->CurNormalState(), Normal::Regular);
    ExpectTanksAsIn(Chosen().LastSnapshot());
    FinishToResult();
    EXPECT_EQ(listener.restarts, 0);
}

// A return during loading is only noted: the gate closes and ResumingLoading is set, but no stat
// is posted. Reaching Normal then starts the path that a return in Regular takes at once, and the
// handled count stays at 1.
TEST_F(BackgroundTest, WhileLoadingNothingHappensUntil100ThenTheSamePathRuns) {
    StartQuietWorld();
    IntoBattle();
    ASSERT_NE(battleState->CurSubState(), BattleState::SubState::Normal);
    Away(200);
    EXPECT_TRUE(bpc->ResumingLoading());
    EXPECT_FALSE(net->BattleMsgEnable());
    EXPECT_EQ(Posts("/match/stat"), 0) << "before the 100 % report";
    ASSERT_TRUE(
        PumpUntil([&] { return battleState->CurSubState() == BattleState::SubState::Normal; }, 20000));
    ASSERT_TRUE(PumpUntil([&] { return Chosen().SnapshotsSent() == 1 && net->BattleMsgEnable(); }, 20000));
    EXPECT_EQ(Posts("/match/stat"), 1);
    EXPECT_EQ(world->Peer().MatchLogins(), (std::vector<bool>{false, true}));
    EXPECT_FLOAT_EQ(Stage()->StartTimeStamp(), BattleWorld::T0);
    EXPECT_EQ(bpc->ResumesHandled(), 1) << "the call at 100 % finishes the same return";
    FinishToResult();
}

// There is no earlier battle in this process, so the match is built from the reconnect data and
// the peer sees a single login marked false instead of the false, true pair of a drop.
TEST_F(BattleResyncThreadedTest, AReentryBuildsTheMatchGatedAsksAtFullLoadAndAppliesBothSnapshots) {
    StartWorld(Script("reentry"));
    bpc->HandleReconnectBattle(ReentryMatch(world->MatchId(), world->Peer().Address(), "u1"));
    ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "BattleState"; }));
    EXPECT_FALSE(net->BattleMsgEnable()) << "built with the gate closed";
    ASSERT_TRUE(
        PumpUntil([&] { return battleState->CurSubState() == BattleState::SubState::Normal; }, 20000));
    // One request at 100 %, one for the peer's 10205; each answered.
    ASSERT_TRUE(PumpUntil([&] { return Chosen().SnapshotsSent() == 2 && net->BattleMsgEnable(); }, 20000));
    // Gives a surplus request time to show up; without this wait the exact count of two could be
    // read too early and pass by luck.
    PumpFor(300);
    EXPECT_EQ(Frames(kFetchInfo), 2);
    EXPECT_EQ(world->Peer().MatchLogins(), std::vector<bool>{false});
    EXPECT_EQ(world->MatchId(), BattleScript::REENTRY_MATCH_ID);
    EXPECT_EQ(bpc->ReentriesHandled(), 1);
    EXPECT_FLOAT_EQ(Stage()->StartTimeStamp(), BattleWorld::T0);
    ExpectTanksAsIn(Chosen().LastSnapshot());
    FinishToResult();
    EXPECT_TRUE(world->Peer().Violations().empty());
}

} // namespace
} // namespace skarn::test

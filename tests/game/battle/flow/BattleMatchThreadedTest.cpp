// One match in process over the loopback stage peer: the battle stage on the real network controller and
// stage service, driven by the peer's start and count-down messages, with a held touch reaching the peer as a
// move operation and the local time-up at M + A + K. The test stands where the process controller will be.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleOpMgr.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/flow/StageService.h"
#include "platform/engine/ui/input/InputSnapshot.h"
#include "protocol/stage_setup.pb.h"
#include "tests/game/battle/flow/StageKit.h"
#include "server/stage/StageMatchPeer.h"
#include "tests/framework/core/support/Pump.h"

namespace skarn::test {
namespace {

// Plays a single match from log-in to time-up and checks the states the battle stage passes
// through. The fixture builds the app, model, service and controller, and replaces the stage's map
// and actor manager through static factories. The test then sends messages from the peer and waits
// for the stage to react, or feeds input and waits for the peer to receive it. Both directions
// cross threads, so the waits go through PumpUntil, which keeps stepping frames. The steps build
// on each other: connect, register the router, set the stage, report loading, start, count down,
// move, time-up.
constexpr int WAIT_MS = 10000;
// A is the gap between the start and count-down stamps, K the count-down length the stage must
// report, and M the match time given to the model. Time-up is therefore due at 10 + 2 + 3 = 15.
constexpr float A = 2.0f, K = 3.0f, M = 10.0f;

class BattleMatchThreadedTest : public orn::testing::CoreFixture {
protected:
    BattleMatchThreadedTest() {
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        orn::App::AppConfig conf;
        // The res pointer is still null here. The factory sets it when the app creates its
        // resource manager, and AnswerConf relies on that.
        conf.Factory = std::make_shared<StreamKitFactory>(res);
        orn::App::Start(std::move(conf));
        // Ties the app's update to the host's Update phase, so stepping the host is enough to
        // drive the whole app.
        hook_ = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        tables = std::make_unique<BattleTables>();
        model = gm().AddModel(std::make_unique<BattleModel>());
        auto m = MatchBuilder::Standard().LocalPlayer(1).Build();
        NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(m.matchinfo().grid()));
        model->UpdateMapData(BattleMapData::Deserialize(m.matchinfo()));
        model->UpdateLocalPlayerId(1);
        // Set after the map data, because a standard log-in leaves 180 here and the match would
        // run far longer than the test waits.
        model->MatchTime = M;
        curve.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 1));
        BattleStage::MapFactory() = [] {
            auto map = std::make_unique<KitMap>();
            map->MakeReady();
            return map;
        };
        // This factory is static but captures the fixture, so the destructor has to clear it
        // before a later test can create a stage.
        BattleStage::ActorMgrFactory() = [this] {
            auto a = std::make_unique<KitActors>(log);
            a->ready = true;
            return a;
        };
        stage = gm().AddService(std::make_unique<StageService>());
        // The peer answers in wall-clock time while the pumps step the host clock fast.
        stage->SetLoginTimeoutMs(3600 * 1000);
        net = gm().AddController(std::make_unique<BattleNetworkController>());
    }
    // The order matters: the hook goes first so that no frame updates an app being destroyed, and
    // the app goes before the peer it is connected to.
    ~BattleMatchThreadedTest() override {
        recorder.reset();
        eng::Host::Current().RemovePhaseHook(hook_);
        orn::App::Destroy();
        peer.reset();
        BattleStage::MapFactory() = nullptr;
        BattleStage::ActorMgrFactory() = nullptr;
        tables.reset();
        phx3dGlobal::ResetForTest();
    }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    // Frames of the host until `pred` (the peer answers from its own threads, the stage's timers run on the
    // host clock): both clocks past `ms`.
    bool PumpUntil(const std::function<bool()>& pred, int ms = WAIT_MS) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { th().Step(); },
                                       orn::testing::PumpBound::Both(ms));
    }
    void AnswerConf() { res->Answer("battle_curves.asset", &confHandle); }

    KitRes* res = nullptr;
    std::unique_ptr<BattleTables> tables;
    BattleModel* model = nullptr;
    eng::CurveAsset curve;
    // Points at the curve member, which is declared earlier and so outlives the handle.
    KitHandle confHandle{"battle_curves.asset", &curve};
    std::vector<std::string> log;
    StageService* stage = nullptr;
    BattleNetworkController* net = nullptr;
    std::unique_ptr<StageMatchPeer> peer;
    std::unique_ptr<FlowRecorder> recorder;

private:
    eng::PhaseHookId hook_{};
};

TEST_F(BattleMatchThreadedTest, APeerDrivenMatchRunsFromStartToTimeUp) {
    StageMatchPeerConfig cfg;
    cfg.token = "stage-tok";
    cfg.roomid = "m-1";
    cfg.matchLogin.set_playerid(1);
    peer = std::make_unique<StageMatchPeer>(cfg);
    ASSERT_TRUE(peer->Start());
    stage->Connect(peer->Address(), "stage-tok", "m-1");
    ASSERT_TRUE(PumpUntil([&] { return stage->Ready(); }));
    net->RegisterRouter("stage", &stage->Router());

    auto owned = std::make_unique<BattleStage>();
    // SetStage takes the ownership, so this raw pointer is valid only until the stage is replaced
    // at the end of the test.
    BattleStage* s = owned.get();
    gm().SceneMgr().SetStage(std::move(owned));
    ASSERT_TRUE(PumpUntil([&] {
        // Answered on each poll, because the stage may ask for the curves only some frames after
        // it was set.
        AnswerConf();
        return s->IsReady();
    }));
    recorder = std::make_unique<FlowRecorder>();
    // The peer must have seen the loading report before it sends the start, as in a real match.
    net->SendLoadingInfo(100);
    ASSERT_TRUE(
        PumpUntil([&] { return peer->WaitFor(orn::Opcode::CS_MATCH_LOADING, nullptr, 1).has_value(); }));

    peer->SendEmpty(orn::Opcode::SC_MATCH_START, 1.0f);
    ASSERT_TRUE(PumpUntil([&] { return s->CurNormalState() == BattleStage::NormalState::StartAnimation; }));
    EXPECT_FLOAT_EQ(s->StartTimeStamp(), 1.0f);
    EXPECT_TRUE(s->PlayStartAnim());
    peer->SendEmpty(orn::Opcode::SC_MATCH_START_COUNT_DOWN, 1.0f + A);
    ASSERT_TRUE(PumpUntil([&] { return s->CurNormalState() == BattleStage::NormalState::StartCountDown; }));
    EXPECT_FLOAT_EQ(s->StartCountDownTime(), K);
    ASSERT_TRUE(recorder->lastFn);
    recorder->lastFn(); // the count-down display's end
    EXPECT_EQ(s->CurNormalState(), BattleStage::NormalState::Regular);

    // A held touch, turned into a move parameter as the movement control does, reaches the peer.
    BattleContext* ctx = net->Context();
    ASSERT_NE(ctx, nullptr);
    net->SetBattleMsgEnable(true);
    // The operation manager writes to the action queue of the controller's own context, which is
    // how an input ends up as a message to the peer.
    auto op = std::make_unique<BattleOpMgr>(ctx->localActionQueue, nullptr);
    op->SubscribeCaptureInputAction(
        [](const std::shared_ptr<orn::InputAction>& a, const BattleOpMgr::MoveParamFn& add) {
            if (a->id == BattleInputActionID::IA_BATTLE_ROLL_MOVE) add({2, 1, 0});
        });
    gm().SceneMgr().SetOperationMgr(std::move(op));
    eng::Touch t;
    t.fingerId = 1;
    t.position = {960, 300};
    // One frame sees the touch begin; after that it stays in the input script as stationary, so it
    // counts as held until the peer has the move.
    t.phase = eng::TouchPhase::Began;
    eng::Input::Script().touches = {t};
    th().Step();
    t.phase = eng::TouchPhase::Stationary;
    eng::Input::Script().touches = {t};
    ASSERT_TRUE(PumpUntil(
        [&] { return peer->WaitFor(orn::Opcode::CS_ACTOR_MOVE_OPERATION, nullptr, 1).has_value(); }));
    eng::Input::Script().touches = {};

    // The match time has to reach 15 here, so this wait gets a larger bound than the default.
    ASSERT_TRUE(PumpUntil([&] { return s->CurNormalState() == BattleStage::NormalState::Over; }, 30000));
    // The end is noticed on the first frame at or after 15, hence a range from 15 up to 15.1
    // instead of an exact value.
    EXPECT_GE(s->CurMatchTime(), M + A + K);
    EXPECT_LT(s->CurMatchTime(), M + A + K + 0.1f);
    gm().SceneMgr().SetOperationMgr(nullptr);
    gm().SceneMgr().SetStage(nullptr);
}

} // namespace
} // namespace skarn::test

#pragma once
// Fixture of the battle process tests: a running application with the real interface, HTTP and socket
// managers, the common dialog and the reconnection overlay, the battle tables, the real stage service,
// network controller, overlay and process controller, a local test server for the match routes and a
// loopback stage peer that answers the standard match's log-ins. The battle state is a stand-in that loads
// at once, so the tests see only the process controller's decisions. Restarts are counted.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpAppFactory.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/ui/frames/GUIAppFactory.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/battle/actors/BattleCasters.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleProcessController.h"
#include "game/battle/flow/BattleStageReconnController.h"
#include "game/battle/stage/BattleState.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/ui/BattleHudTemplates.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "game/battle/ui/BattleScreens.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/battle/ui/MatchResultController.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/social/user/UserModel.h"
#include "game/ui/CommonDialog.h"
#include "platform/engine/host/Host.h"
#include "protocol/match_room.pb.h"
#include "server/TestServer.h"
#include "server/content/MatchBuilder.h"
#include "server/stage/StageMatchPeer.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/Pump.h"
#include "tests/framework/net/http/HttpTestSupport.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/home/RecordingHome.h"
#include "tests/support/localhttp/LocalHttp.h"
#include "tests/support/ui/FakeResAppFactory.h"
#include "tests/support/ui/FakeResMgr.h"
#include "tests/support/uikit/FakeBundleStore.h"
#include "tests/support/uikit/Tpl.h"
#include "tests/support/uikit/gui/GuiKit.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {

constexpr const char* kMatchId = "m-49";
constexpr const char* kStageToken = "stage-secret-tok";
// The kit's log-in time-outs, in host time: far past any wall-clock bound of its waits.
constexpr int ANSWER_WAIT_MS = 3600 * 1000;

// Counts the application's restarts.
class RestartListener : public orn::App::IAppDelegate {
public:
    void OnStart(orn::App&) override {}
    void OnShutdown(orn::App&) override {}
    void OnExit(orn::App&) override {}
    void OnRestart(orn::App&) override { ++restarts; }
    void OnPause(orn::App& app) override {
        if (pauseTarget != nullptr) pauseTarget->OnPause(app);
    }
    void OnResume(orn::App& app) override {
        if (pauseTarget != nullptr) pauseTarget->OnResume(app);
    }
    int restarts = 0;
    // Receives the pauses and resumes when set (the game's delegate in the background tests).
    orn::App::IAppDelegate* pauseTarget = nullptr;
};

// The battle state with nothing to load: entered at once, loading at 0 %.
class InstantBattleState : public BattleState {
public:
    void Preload(const PreloadHandler& handler) override {
        if (handler) handler(this, true);
    }
    void OnStart() override { ++starts; }
    void OnEnd() override {}
    void Update() override {}
    int starts = 0;
};

class ProcessKit : public orn::testing::CoreFixture {
protected:
    ProcessKit() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        guikit::RegisterGuiBuiltins();
        store_ = uikit::FakeBundleStore::Register("ui");
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<orn::testing::FakeResAppFactory>(res_);
        conf.Listener = &listener;
        orn::App::Start(std::move(conf));
        eng::Host& host = eng::Host::Current();
        host.AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        host.AddPhaseHook(eng::Phase::OnGUI, [] {
            if (orn::App* app = orn::App::Instance()) app->OnGUI();
        });
        fm().Prepare(*orn::GUIFrameLayerConfig::LoadBuiltin());
        Screen(skarnkit::CommonDialog());
        Screen(uikit::Tpl(BattleStageReconnController::RES_ID).Root());
        tables = std::make_unique<BattleTables>();
    }
    ~ProcessKit() override {
        orn::App::Destroy();
        peer.reset();
        server.reset();
        orn::NetHooks::Reset();
        orn::NetErrorCodeUtil::Reset();
        tables.reset();
    }

    void SetUp() override {
        TestServerConfig c;
        c.https = false;
        server = std::make_unique<TestServer>(c);
        ASSERT_TRUE(server->Start());
        router = orn::testing::InstallLocalRouter(server->HttpUrl());
        orn::NetHooks::SetScreenBlocker(&blocker);
    }
    void TearDown() override {
        if (server) server->ReleaseStalled();
        orn::App::HttpMgr().Shutdown();
        if (server) server->Stop();
        if (peer) peer->Stop();
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    orn::GUIFrameMgr& fm() { return orn::GUIMgr::Instance()->GUIFrameMgr(); }
    void Screen(const uikit::Tpl& tpl) {
        store_->Add(tpl);
        res_->AddAsset(tpl.assetName(), store_->bundle());
    }
    void Asset(const std::string& name, const std::string& bundle) { res_->AddAsset(name, bundle); }
    // The shipped HUD frames of the battle view.
    void HudScreens() {
        for (auto& [name, builder] : BattleHudTemplates::Frames()) {
            store_->Add(name, builder);
            res_->AddAsset(name, store_->bundle());
        }
        const std::string input = std::string(BattleInputTemplate::FRAME) + ".prefab";
        store_->Add(input, BattleInputTemplate::Builder());
        res_->AddAsset(input, store_->bundle());
    }

    // The modules of a signed-in player; `peerConfig` changes the peer before it starts. With `external`
    // the stage is that peer (the kit starts none).
    void Install(const std::function<void(StageMatchPeerConfig&)>& peerConfig = nullptr,
                 bool resultScreen = true, StageMatchPeer* external = nullptr) {
        if (resultScreen) {
            Screen(BattleTemplates::ResultScreen());
            eng::Tpl fx(BattleTemplates::VICTORY_EFFECT);
            fx.Root();
            fx.With(BattleTemplates::VictoryEffect());
            Screen(fx);
            Screen(BattleTemplates::ResultDialog());
        }
        if (external == nullptr) {
            StageMatchPeerConfig cfg;
            cfg.token = kStageToken;
            cfg.roomid = kMatchId;
            cfg.matchLogin = MatchBuilder::Standard().LocalPlayer(1).Build();
            if (peerConfig) peerConfig(cfg);
            peer = std::make_unique<StageMatchPeer>(cfg);
            ASSERT_TRUE(peer->Start());
        }
        stagePeer = external != nullptr ? external : peer.get();
        user = gm().AddModel(std::make_unique<UserModel>());
        user->StageToken = kStageToken;
        table = gm().AddModel(std::make_unique<CounterpartTableModel>());
        model = gm().AddModel(std::make_unique<BattleModel>());
        stage = gm().AddService(std::make_unique<StageService>());
        net = gm().AddController(std::make_unique<BattleNetworkController>());
        overlay = gm().AddController(std::make_unique<BattleStageReconnController>());
        bpc = gm().AddController(std::make_unique<BattleProcessController>());
        // The peer answers in wall-clock time while frames step the host clock fast: the log-in time-outs
        // would fire under load. Waits here are bounded in wall-clock time instead.
        stage->SetLoginTimeoutMs(ANSWER_WAIT_MS);
        bpc->SetMatchLoginTimeoutMs(ANSWER_WAIT_MS);
        home = gm().AddState(std::make_unique<RecordingHome>());
        InstallBattleCasters();
        if (realBattle) {
            InstallBattleScreens();
            battleState = gm().AddState(std::make_unique<BattleState>());
        } else {
            battle = gm().AddState(std::make_unique<InstantBattleState>());
            battleState = battle;
        }
        result = gm().AddState(std::make_unique<MatchResultState>());
        // The result's view and controller; the lobby's match type is quick, so the screen's first continue
        // (`PressResultContinue`) quits and the match returns home.
        gm().AddView(std::make_unique<MatchResultView>());
        gm().AddController(std::make_unique<MatchResultController>());
        table->SetMatchType("quick");
    }

    proto::MatchInfo Match(const std::string& type = "quick") const {
        proto::MatchInfo m;
        m.set_matchid(kMatchId);
        m.set_matchtype(type);
        m.set_stageaddr(stagePeer->Address());
        return m;
    }
    // The room controller's announcement.
    void Announce() {
        model->UpdateMatchInfo(Match());
        gm().EventMgr().EmitEvent(orn::GeneralEvent("GameGeneralEvents.MATCH_ACTIVATED"));
    }

    // Frames of the host until `pred`: the peer and the server answer from their threads in wall time, the
    // log-in and reconnection timers run on the host clock; the wait ends once both have passed `ms`.
    bool PumpUntil(const std::function<bool()>& pred, int ms = 10000) {
        return PumpUntil(pred, orn::testing::PumpBound::Both(ms));
    }
    bool PumpUntil(const std::function<bool()>& pred, orn::testing::PumpBound bound) {
        return orn::testing::PumpUntil(th().clock(), pred, [this] { Frame(); }, bound);
    }
    void Frame() {
        if (realTime) {
            // One frame per frame delta of wall time, so the match clock keeps the peer's pace.
            if (paced_ == 0) paceOrigin_ = std::chrono::steady_clock::now();
            std::this_thread::sleep_until(paceOrigin_ + std::chrono::microseconds(16667) * paced_);
            ++paced_;
        }
        th().Step();
    }
    void PumpFor(int ms) {
        PumpUntil([] { return false; }, ms);
    }
    // Announced, logged in to the stage and the match, and in the battle state.
    void IntoBattle() {
        Announce();
        ASSERT_TRUE(PumpUntil([&] { return ActiveId() == "BattleState"; }));
    }
    std::string ActiveId() { return gm().GetActiveState().ID(); }
    int Frames(std::int32_t op) const {
        int n = 0;
        for (const auto& f : stagePeer->Frames())
            n += f.op == op;
        return n;
    }
    int Posts(const std::string& path) const {
        int n = 0;
        for (const auto& r : server->Requests())
            n += r.path == path;
        return n;
    }
    // The dialog shown now, or null.
    std::shared_ptr<CommonDialogData> Dialog() {
        auto logic = CommonDialogLogic::GetLogic();
        orn::GUIFrame* f = fm().GetFrame(CommonDialogLogic::RES_ID);
        if (!logic || f == nullptr || f->State() != orn::GUIFrame::FrameState::Ready) return nullptr;
        return logic->Data();
    }
    bool DialogTitled(const std::string& title, orn::testing::PumpBound bound = orn::testing::PumpBound::Both(10000)) {
        return PumpUntil(
            [&] {
                auto d = Dialog();
                return d != nullptr && d->Title == Text(title);
            },
            bound);
    }
    // The reconnection overlay asked for or on screen.
    bool OverlayShown() {
        orn::GUIFrame* f = fm().GetFrame(BattleStageReconnController::RES_ID);
        return overlay->Showing() || (f != nullptr && f->IsDisplayed());
    }
    // A text as the dialogs show it without a text table.
    static std::string Text(const std::string& id) { return "MS_" + id; }
    void Confirm() {
        auto d = Dialog();
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->ConfirmButtonData, nullptr);
        ASSERT_TRUE(d->ConfirmButtonData->ButtonCallback);
        d->ConfirmButtonData->ButtonCallback();
        CommonDialogLogic::Close(nullptr);
    }
    int LogCount(eng::LogKind kind, const std::string& text) {
        int n = 0;
        for (const auto& l : th().Lines(kind))
            n += l.find(text) != std::string::npos;
        return n;
    }

    RestartListener listener;
    std::unique_ptr<BattleTables> tables;
    std::unique_ptr<TestServer> server;
    std::shared_ptr<orn::DefaultHttpRouter> router;
    orn::test::RecordingBlocker blocker;
    std::unique_ptr<StageMatchPeer> peer;
    StageMatchPeer* stagePeer = nullptr;
    UserModel* user = nullptr;
    CounterpartTableModel* table = nullptr;
    BattleModel* model = nullptr;
    StageService* stage = nullptr;
    BattleNetworkController* net = nullptr;
    BattleStageReconnController* overlay = nullptr;
    BattleProcessController* bpc = nullptr;
    RecordingHome* home = nullptr;
    // Install adds the real battle state instead of the stand-in when set.
    bool realBattle = false;
    // Frames follow the wall clock (for the real stage against a peer that plays in real time).
    bool realTime = false;
    InstantBattleState* battle = nullptr;
    BattleState* battleState = nullptr;
    MatchResultState* result = nullptr;

private:
    std::chrono::steady_clock::time_point paceOrigin_{};
    std::int64_t paced_ = 0;
    std::shared_ptr<uikit::FakeBundleStore> store_;
    orn::testing::FakeResMgr* res_ = nullptr;
};

} // namespace skarn::test

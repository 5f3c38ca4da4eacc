// One turf match in process over the loopback stage peer: the real battle stage on "map_test_turf" with the
// kit scene's paint mesh, the real network controller and stage service, and the peer sending the battle
// world's turf script's paint records in every update while the tanks move.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/codes/Opcode.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/flow/StageService.h"
#include "game/battle/ground/BattleGroundPaint.h"
#include "game/battle/stage/BattleMapPictureSource.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/render/BattleGroundControl.h"
#include "game/battle/render/BattleMapPicture.h"
#include "game/battle/render/OrnGroundPaintMesh.h"
#include "platform/engine/render/Mesh.h"
#include "protocol/stage_update.pb.h"
#include "server/battle/BattleScripts.h"
#include "server/stage/StageMatchPeer.h"
#include "tests/framework/core/support/Pump.h"
#include "tests/framework/res/bundles/BundleEnv.h"
#include "tests/game/battle/flow/StageKit.h"
#include "tests/game/battle/render/GroundSceneKit.h"

namespace skarn::test {
namespace {

// Plays a turf match from login to the last paint, then checks that the mesh colours, the model's
// scores and the drawn picture agree with the records of the script that fed the peer. The fixture
// starts the app and builds one set-up message, which goes to both the client's model and the
// peer, so the two sides describe the same match. The test connects, logs in, loads the stage and
// leads it through its start states, waiting for each before sending the next message. The regular
// updates then go out in one burst, and results are read once the stage's clock has passed the
// last one.
constexpr int WAIT_MS = 20000;
// Match times in seconds: the start message carries T0 = 1, the count-down T0 + A = 3 and the
// first regular update T0 + A + K = 6. With 30 updates 0.1 apart, the last one carries about 8.9.
constexpr float T0 = 1.0f, A = 2.0f, K = 3.0f, UPDATE = 0.1f;
constexpr int REGULAR_UPDATES = 30; // 3 s of regular play

class TurfMatchThreadedTest : public ::testing::Test {
protected:
    void SetUp() override {
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        RegisterBattleRenderComponents();
        ASSERT_TRUE(ServeGroundScene(e, true));

        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<StreamKitFactory>(res);
        orn::App::Start(std::move(conf));
        // The hook looks the app up in each phase instead of capturing it, so a host step without
        // an app does nothing.
        hook = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        tables = std::make_unique<BattleTables>();
        script = BattleScript::Make({.name = "turf"});
        setUp = MatchBuilder::Standard().LocalPlayer(1).Build();
        // The script changes the message in place, so this has to come before the map id, the grid
        // and the map data are read from it and before the test copies it into the peer's config.
        script->ChangeSetUp(setUp);
        model = gm().AddModel(std::make_unique<BattleModel>());
        NetOptimizeHelper::SetMapId(setUp.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(setUp.matchinfo().grid()));
        model->UpdateMapData(BattleMapData::Deserialize(setUp.matchinfo()));
        ASSERT_NE(model->MapData, nullptr);
        model->UpdateLocalPlayerId(1);
        model->MatchTime = 60;
        curve.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 1));
        orn::ResMgr* bundles = e.res.get();
        // Both factories are reached through static calls and their lambdas hold raw pointers, one
        // to the bundle manager and one to this fixture. TearDown has to clear them, or a later
        // stage would call into a destroyed fixture.
        BattleStage::MapFactory() = [bundles] { return std::make_unique<BattleMap>(bundles); };
        BattleStage::ActorMgrFactory() = [this] {
            auto a = std::make_unique<KitActors>(log);
            a->ready = true;
            return a;
        };
        stage = gm().AddService(std::make_unique<StageService>());
        // One hour, far above the 20 s that a single wait may take, so a slow run fails at its own
        // wait and not through a login timeout.
        stage->SetLoginTimeoutMs(3600 * 1000);
        net = gm().AddController(std::make_unique<BattleNetworkController>());
    }
    void TearDown() override {
        recorder.reset();
        // gtest runs TearDown even after a failed assertion in SetUp, which may have come before
        // App::Start, so the game manager is used only if the app exists.
        if (orn::App::Instance() != nullptr) {
            gm().SceneMgr().SetStage(nullptr);
            eng::Host::Current().RemovePhaseHook(hook);
            orn::App::Destroy();
        }
        if (peer) peer->Stop();
        peer.reset();
        BattleStage::MapFactory() = nullptr;
        BattleStage::ActorMgrFactory() = nullptr;
        tables.reset();
        phx3dGlobal::ResetForTest();
    }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    // Steps the host until the predicate holds and returns false if the bound runs out first.
    // Callers assert the result, because the code after a wait relies on the state it waited for.
    bool PumpUntil(const std::function<bool()>& pred, int ms = WAIT_MS) {
        return orn::testing::PumpUntil(e.env.Host().clock(), pred, [this] { e.Step(); },
                                       orn::testing::PumpBound::Both(ms));
    }
    // Called on each poll while the stage loads, so the curve request is answered whenever the
    // stage gets round to making it.
    void AnswerConf() { res->Answer("battle_curves.asset", &confHandle); }

    orn_test::BundleEnv e;
    eng::PhaseHookId hook{};
    KitRes* res = nullptr;
    std::unique_ptr<BattleTables> tables;
    std::unique_ptr<BattleScript> script;
    proto::SCBattleMatchLogin setUp;
    BattleModel* model = nullptr;
    // Declared before confHandle, which stores its address, so the curve is destroyed after the
    // handle.
    eng::CurveAsset curve;
    KitHandle confHandle{"battle_curves.asset", &curve};
    std::vector<std::string> log;
    StageService* stage = nullptr;
    BattleNetworkController* net = nullptr;
    std::unique_ptr<StageMatchPeer> peer;
    std::unique_ptr<FlowRecorder> recorder;
};

TEST_F(TurfMatchThreadedTest, PaintedTilesShowTheirPaintersCampAndTheScoresAreThePeers) {
    StageMatchPeerConfig cfg;
    cfg.token = "stage-tok";
    cfg.roomid = "m-turf";
    cfg.matchLogin = setUp;
    peer = std::make_unique<StageMatchPeer>(cfg);
    ASSERT_TRUE(peer->Start());
    stage->Connect(peer->Address(), "stage-tok", "m-turf");
    ASSERT_TRUE(PumpUntil([&] { return stage->Ready(); }));
    net->RegisterRouter("stage", &stage->Router());
    net->SendMatchLogin(false);
    ASSERT_TRUE(PumpUntil([&] { return peer->MatchLogins().size() == 1; }));

    auto owned = std::make_unique<BattleStage>();
    // Ownership moves to the scene manager on the next line; this raw pointer stays usable until
    // TearDown sets the stage to null.
    BattleStage* s = owned.get();
    gm().SceneMgr().SetStage(std::move(owned));
    ASSERT_TRUE(PumpUntil([&] {
        AnswerConf();
        return s->IsReady();
    }));
    auto* map = gm().SceneMgr().GetMap<BattleMap>();
    ASSERT_NE(map, nullptr);
    OrnGroundPaintMesh* mesh = map->PaintMesh();
    ASSERT_NE(mesh, nullptr) << "the kit scene's paint mesh under \"environment\"";
    // Has to exist before the count-down message is sent, since the test takes the display's end
    // callback from it.
    recorder = std::make_unique<FlowRecorder>();
    net->SendLoadingInfo(100);
    ASSERT_TRUE(
        PumpUntil([&] { return peer->WaitFor(orn::Opcode::CS_MATCH_LOADING, nullptr, 1).has_value(); }));

    peer->SendEmpty(orn::Opcode::SC_MATCH_START, T0);
    // Each state is awaited before the next message goes out; sent together, the two messages
    // could carry the stage past StartAnimation between two polls.
    ASSERT_TRUE(PumpUntil([&] { return s->CurNormalState() == BattleStage::NormalState::StartAnimation; }));
    peer->SendEmpty(orn::Opcode::SC_MATCH_START_COUNT_DOWN, T0 + A);
    ASSERT_TRUE(PumpUntil([&] { return s->CurNormalState() == BattleStage::NormalState::StartCountDown; }));
    ASSERT_TRUE(recorder->lastFn);
    recorder->lastFn(); // the count-down display's end
    ASSERT_EQ(s->CurNormalState(), BattleStage::NormalState::Regular);
    net->SetBattleMsgEnable(true);

    // Regular play: every tank walks one cell a step, the camp A tanks up and the camp B tanks down, so
    // some tiles change hands; the peer's script paints under each of them.
    BattleMatchState match;
    match.t0 = T0;
    // Tanks start on row 20, ten columns apart by actor id: actor 1 at column 10, actor 2 at
    // column 20.
    for (const auto& p : setUp.matchinfo().players())
        match.tanks.push_back({p.actorid(), 10 + (p.actorid() - 1) * 10, 20});
    float last = 0;
    for (int n = 0; n < REGULAR_UPDATES; ++n) {
        const float t = T0 + A + K + UPDATE * static_cast<float>(n);
        match.now = t;
        // Thirty steps move a tank 30 columns and bring it back to its starting row. Actor 1 goes
        // from (10, 20) through (25, 35) to (40, 20), while ids above 3 mirror this with falling
        // columns and rows below 20.
        for (BattleMatchState::Tank& tank : match.tanks) {
            const bool campA = tank.id <= 3;
            tank.col += campA ? 1 : -1;
            tank.row += campA ? (n < 15 ? 1 : -1) : (n < 15 ? -1 : 1);
        }
        proto::SCBattleUpdate up;
        script->DecorateUpdate(up, match, setUp);
        peer->SendUpdate(t, up);
        last = t;
    }
    // The last paints reach the mesh once their effect's wait is over.
    ASSERT_TRUE(
        PumpUntil([&] { return s->CurMatchTime() > last + BattleGroundPaint::TWEENING_DURATION + 0.2f; }));
    for (int i = 0; i < 3; ++i)
        e.Step();

    // Later records overwrite earlier ones, so a tile painted by both camps is left with its last
    // painter, which is the one the mesh should show.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> painter;
    for (const auto& [tile, actor] : script->TurfPaints())
        painter[tile] = actor;
    // Keeps the loop below from passing on an empty or nearly empty record.
    ASSERT_GT(painter.size(), 20u);
    const auto& colours = mesh->CurrentMesh()->colors32();
    for (const auto& [tile, actor] : painter) {
        // A tile owns four consecutive vertices, counted row by row. With a mesh 100 tiles wide,
        // tile (3, 2) starts at 4 * (2 * 100 + 3) = 812 and covers 812 to 815; their alpha is 0
        // for actors 1 to 3 and 255 for the others.
        const auto k = static_cast<std::size_t>(4 * (tile.second * mesh->Data.X + tile.first));
        ASSERT_LT(k + 3, colours.size());
        const std::uint8_t want = actor <= 3 ? 0 : 255;
        for (std::size_t v = k; v < k + 4; ++v)
            EXPECT_EQ(colours[v].a, want) << tile.first << "," << tile.second << " painted by " << actor;
    }
    const auto [campA, campB] = script->TurfScores();
    // Both camps must have scored, otherwise the comparisons below could hold with zero on both
    // sides.
    EXPECT_GT(campA, 0);
    EXPECT_GT(campB, 0);
    EXPECT_EQ(model->GetTurfScoreByCamp(1), campA);
    EXPECT_EQ(model->GetTurfScoreByCamp(2), campB);
    for (const StageFrame& f : peer->Violations())
        ADD_FAILURE() << "the client sent " << f.op;

    // The picture of the match as it stands, kept for a person to look at.
    const BattleMapPictureScene scene = BattleMapPictureSource::Capture();
    // The map holds one entry per tile, so repaints must not add tiles to the captured scene.
    EXPECT_EQ(scene.tiles.size(), painter.size());
    const eng::Raster picture = BattleMapPicture(scene).Draw();
    const std::filesystem::path out = std::filesystem::path(ORN_BINARY_DIR) / "test-artifacts" / "battle";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(picture.WritePng((out / "turf.png").string()));
}

} // namespace
} // namespace skarn::test

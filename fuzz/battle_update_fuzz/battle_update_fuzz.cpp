// Any bytes as a server update (11133), then as a gem respawn (11107), through the gate, the dispatch, the
// interpolation strategy and the actor manager's routing onto six loaded tanks of the battle fixture's match.
// Nothing escapes, no tank is replaced, and what an input leaves behind (records, queues, buffs,
// interpolation targets, gems) is cleared, so nothing grows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/BuffComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/ClientLerpStrategy.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/data/Tables.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/stage_setup.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace {

// Fixed part of the ceiling on the pre- and post-status queues taken together; the input's size is
// added to it. A 100-byte input may leave 4196 entries, and one more aborts.
constexpr std::size_t MAX_QUEUED = 4096;

class Router : public orn::StreamMsgRouter {
public:
    Router()
        : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                          std::make_shared<const orn::StreamMsgTransformer>(), false) {}
    // Outgoing messages are dropped, so the handlers can answer without a connection. Overriding
    // one overload hides the base's others, hence the using line.
    void SendMsg(const orn::StreamMsg*) override {}
    using StreamMsgRouter::SendMsg;
};

// Six tanks of the fixture match; their car models never arrive, so each gets a stand-in scene object.
struct World {
    // The host and the tables are never deleted. The model and both controllers belong to the game
    // manager and the stage to the scene manager, so these are plain pointers that must not be
    // freed here.
    eng::Host* host = nullptr;
    skarn::test::BattleTables* tables = nullptr;
    skarn::BattleModel* model = nullptr;
    skarn::BattleNetworkController* net = nullptr;
    skarn::BattleMessageController* mc = nullptr;
    skarn::test::FakeBattleStage* stage = nullptr;
    // Owned here, while the stage holds bare pointers to the clock and the actor manager.
    // Replacing either one means setting the stage's pointer again.
    std::unique_ptr<skarn::MatchClock> clock;
    std::unique_ptr<skarn::BattleActorMgr> mgr;
    std::unique_ptr<skarn::ClientLerpStrategy> strategy;
    Router router;

    World() {
        orn::Logger::Init(orn::Logger::LogLevel::None, orn::Logger::LogTraceType::None);
        eng::HostConfig c;
        c.rootDir = (std::filesystem::temp_directory_path() / "battle_update_fuzz").string();
        c.fastClock = true;
        host = new eng::Host(c);
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::None;
        orn::App::Start(conf);
        auto& gm = orn::App::GameMgr();
        model = gm.AddModel(std::make_unique<skarn::BattleModel>());
        model->SubscribeRebuild();
        tables = new skarn::test::BattleTables();
        using W = skarn::test::TableBlobWriter;
        auto tanks = W::fromSchema("tank");
        // Both tanks name skin_a as their default skin, so the single row of the skin table below
        // serves both.
        for (const char* id : {"tank_a", "tank_b"})
            tanks.row({{"id", std::string(id)}, {"radius", 1.0f}, {"height", 1.5f}, {"default_skin", std::string("skin_a")}});
        skarn::tank::Reset(tanks.bytes());
        auto skins = W::fromSchema("tank_skin");
        skins.row({{"id", std::string("skin_a")}, {"appearance", std::string("car_a")}});
        skarn::tank_skin::Reset(skins.bytes());
        net = gm.AddController(std::make_unique<skarn::BattleNetworkController>());
        mc = gm.AddController(std::make_unique<skarn::BattleMessageController>());

        const auto login = skarn::test::MatchBuilder::Standard().Build();
        const auto& info = login.matchinfo();
        skarn::NetOptimizeHelper::SetMapId(info.mapid());
        skarn::NetOptimizeHelper::SetGridInfo(skarn::GridInfo(info.grid()));
        skarn::TileHelper::SetStaticParamsBy(info.mapid());
        auto setUp = skarn::BattleMapData::Deserialize(info);
        // An unreadable fixture stops the process during set-up, before any input is dispatched.
        if (!setUp) std::abort();
        // Emptied before the model gets the map data, so it never holds the fixture's map elements
        // or ball.
        setUp->mapElementDatas.clear();
        setUp->ballData.reset();
        model->UpdateLocalPlayerId(login.playerid());
        model->UpdateMapData(setUp);

        clock = std::make_unique<skarn::MatchClock>(orn::App::Clock());
        auto s = std::make_unique<skarn::test::FakeBattleStage>();
        // Taken before s is moved into the scene manager, which leaves s null.
        stage = s.get();
        stage->clock = clock.get();
        stage->playing = true;
        gm.SceneMgr().SetStage(std::move(s));
        // Built only after the model has its map data and the stage is set; the stage learns of it
        // on the next line.
        mgr = std::make_unique<skarn::BattleActorMgr>();
        stage->actorMgr = mgr.get();
        for (skarn::PlayerComp* p : mgr->Players()) {
            if (p->Owner()->Go() == nullptr) p->Owner()->SetGo(eng::SceneObject::Create("car"));
            p->SetAvatarLoaded(true);
        }
        mgr->Update();
        net->RegisterRouter("stage", &router);
        net->SetBattleMsgEnable(true);
        strategy = std::make_unique<skarn::ClientLerpStrategy>();
        strategy->Start();
    }

    // The world is shared by all inputs, so this must run after each one. Entries left in the
    // context's queues would count against the next input's limits, and a left-over move block
    // could abort an input that is itself fine.
    void Clear() {
        orn::App::GameMgr().SceneMgr().RemoveActorsByType(skarn::ActorTypeDef::GEM);
        net->Context()->Reset();
        mc->Reset();
        for (skarn::PlayerComp* p : mgr->Players()) {
            orn::Actor* a = p->Owner();
            if (auto* e = a->CompMgr().GetComp<skarn::EntityComp>()) e->ClearLerp();
            if (auto* b = a->CompMgr().GetComp<skarn::BuffComp>()) {
                // The ids are copied out first, so no buff is removed while Buffs() is being
                // walked.
                std::vector<std::int32_t> ids;
                for (const auto& [id, msg] : b->Buffs()) ids.push_back(id);
                for (std::int32_t id : ids) b->RemoveBuff(id);
            }
        }
    }
};

// Built at the first call and never destroyed, so no teardown runs against the application at
// exit.
World& TheWorld() {
    static World* w = new World();
    return *w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = TheWorld();
    // Wound back each time, because the frames below leave the clock at about 1.3.
    w.clock->CurrentTime = 1.0f;
    w.router.Dispatch(orn::TsStreamMsg(11133, 1.0f, orn::Bytes(data, data + size)));
    skarn::BattleContext& ctx = *w.net->Context();
    // Both queue limits are checked before the frames run, while the counts are still those the
    // dispatch left.
    if (ctx.mapStatusEventQueue.size() > 1) std::abort(); // one move block per update at most
    if (ctx.mapPreStatusEventQueue.size() + ctx.mapPostStatusEventQueue.size() > MAX_QUEUED + size) std::abort();
    for (int frame = 0; frame < 3; ++frame) {
        // Time moves before each call, so the strategy runs at about 1.1, 1.2 and 1.3.
        w.clock->CurrentTime += 0.1f;
        w.strategy->OnMapUpdated();
    }
    w.router.Dispatch(orn::TsStreamMsg(11107, 1.0f, orn::Bytes(data, data + size)));
    if (w.mgr->Players().size() != 6) std::abort();
    // The count alone would miss a tank swapped for another actor under the same id, so each id
    // must still lead to the very same object.
    for (skarn::PlayerComp* p : w.mgr->Players())
        if (orn::App::GameMgr().SceneMgr().GetActor(p->Owner()->ID()) != p->Owner()) std::abort();
    w.Clear();
    return 0;
}

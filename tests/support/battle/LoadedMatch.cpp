/*
 * Puts a whole match into the application without a network or loaded models, so that tests can
 * deliver stage messages and look at the actors. The constructor builds in a fixed order: model,
 * tables, controllers, map data, stage, actor manager, router, and last a snapshot of the actors
 * present. Settle then advances time in steps, Clear returns to the snapshot between cases, and
 * Intact tells whether the match can still be reused.
 */
#include "tests/support/battle/LoadedMatch.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/stream/StreamMsg.h"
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
#include "platform/engine/scene/SceneObject.h"
#include "protocol/stage_setup.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn::test {

SilentRouter::SilentRouter()
    : StreamMsgRouter(std::make_shared<const orn::TsStreamMsgTransformer>(),
                      std::make_shared<const orn::StreamMsgTransformer>(), false) {}

LoadedMatch::LoadedMatch(bool keepBall) : LoadedMatch(Options{.keepBall = keepBall}) {
    // The Options constructor only records a failed set-up in `setUp`; this one insists on
    // success. The delegated constructor has finished by now, so the throw still runs the
    // destructor and its teardown.
    if (!setUp) throw std::runtime_error("the standard match does not set up");
}

LoadedMatch::LoadedMatch(const Options& options) {
    auto& gm = orn::App::GameMgr();
    model = gm.AddModel(std::make_unique<BattleModel>());
    // Subscribed before the tables exist, so the subscription precedes their first fill.
    model->SubscribeRebuild();
    tables = std::make_unique<BattleTables>();
    using W = TableBlobWriter;
    // Written after BattleTables has filled its own rows. Both cars lead to the same appearance:
    // tank_a or tank_b, then skin_a, then car_a.
    auto tanks = W::fromSchema("tank");
    for (const char* id : {"tank_a", "tank_b"})
        tanks.row({{"id", std::string(id)},
                   {"radius", 1.0f},
                   {"height", 1.5f},
                   {"default_skin", std::string("skin_a")}});
    tank::Reset(tanks.bytes());
    auto skins = W::fromSchema("tank_skin");
    skins.row({{"id", std::string("skin_a")}, {"appearance", std::string("car_a")}});
    tank_skin::Reset(skins.bytes());
    // The caller's changes come after the fixed rows, so they win, and before the map data is
    // read, so the set-up sees them.
    if (options.tables) options.tables(*tables);
    net = gm.AddController(std::make_unique<BattleNetworkController>());
    mc = gm.AddController(std::make_unique<BattleMessageController>());

    const auto login = options.login != nullptr ? *options.login : MatchBuilder::Standard().Build();
    const auto& info = login.matchinfo();
    // These statics are cleared by the BattleTables constructor, so they can only be set after it.
    NetOptimizeHelper::SetMapId(info.mapid());
    NetOptimizeHelper::SetGridInfo(GridInfo(info.grid()));
    TileHelper::SetStaticParamsBy(info.mapid());
    auto data = BattleMapData::Deserialize(info);
    setUp = data != nullptr;
    if (data) {
        // The match starts without map elements, and without the ball unless keepBall is set. When
        // Deserialize returns null the model gets no data, but the rest is still built.
        data->mapElementDatas.clear();
        if (!options.keepBall) data->ballData.reset();
        model->UpdateLocalPlayerId(login.playerid());
        model->UpdateMapData(data);
    }

    clock = std::make_unique<MatchClock>(orn::App::Clock());
    auto s = std::make_unique<FakeBattleStage>();
    // The scene manager takes ownership below; this plain pointer is kept for setting the stage's
    // parts.
    stage = s.get();
    stage->clock = clock.get();
    stage->playing = true;
    gm.SceneMgr().SetStage(std::move(s));
    mgr = std::make_unique<BattleActorMgr>();
    stage->actorMgr = mgr.get();
    for (PlayerComp* p : mgr->Players()) {
        if (p->Owner()->Go() == nullptr) p->Owner()->SetGo(eng::SceneObject::Create("car"));
        p->SetAvatarLoaded(true);
    }
    // The ball's model never arrives either: without a stand-in the actor manager never becomes ready, and
    // would hear none of the map events (spawns, summons, destroys) a delivered message raises.
    if (model->MapData && model->MapData->ballData) {
        const std::int64_t id = model->MapData->ballData->ActorId;
        orn::Actor* ball = gm.SceneMgr().GetActor(id);
        if (ball != nullptr && ball->Go() == nullptr) ball->SetGo(eng::SceneObject::Create("ball"));
    }
    mgr->Update();
    if (setUp && !mgr->Registered()) throw std::runtime_error("the actor manager hears no map events");
    net->RegisterRouter("stage", &router);
    net->SetBattleMsgEnable(true);
    strategy = std::make_unique<ClientLerpStrategy>();
    strategy->Start();
    clock->CurrentTime = 1.0f;
    // Taken last, so the players and a kept ball belong to the baseline and whatever messages
    // spawn later does not.
    for (const auto& a : gm.SceneMgr().Actors())
        baseline_.insert(a.get());
}

LoadedMatch::~LoadedMatch() {
    // The router and the actor manager die here, before the application's controllers and stage.
    net->UnResigerRouter();
    strategy.reset();
    // The stage belongs to the scene manager and outlives `mgr`, so its pointer is cleared first.
    stage->actorMgr = nullptr;
    mgr.reset();
}

// Runs the strategy before the actor manager in each frame of 0.1 s. From the start time of 1.0,
// Settle(5) ends at about 1.5; a count of 0 does nothing.
void LoadedMatch::Settle(int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        clock->CurrentTime += 0.1f;
        strategy->OnMapUpdated();
        mgr->Update();
    }
}

// Drops network and message state, lerps, buffs and actors outside the baseline, then sets the
// clock to the constructor's 1.0. A baseline actor that is already gone is not brought back;
// Intact reports that.
void LoadedMatch::Clear() {
    net->ResetContext();
    mc->Reset();
    for (PlayerComp* p : mgr->Players()) {
        orn::Actor* a = p->Owner();
        if (auto* e = a->CompMgr().GetComp<EntityComp>()) e->ClearLerp();
        if (auto* b = a->CompMgr().GetComp<BuffComp>()) {
            // The ids are copied first, because removing a buff while walking the container could
            // invalidate the loop.
            std::vector<std::int32_t> ids;
            for (const auto& [id, msg] : b->Buffs())
                ids.push_back(id);
            for (std::int32_t id : ids)
                b->RemoveBuff(id);
        }
    }
    auto& scene = orn::App::GameMgr().SceneMgr();
    // Collected before removal for the same reason. The strings also keep the views passed to
    // RemoveActor valid while the actors go.
    std::vector<std::string> extra;
    for (const auto& a : scene.Actors())
        if (!baseline_.contains(a.get())) extra.push_back(a->ID());
    for (const auto& id : extra)
        scene.RemoveActor(std::string_view(id));
    clock->CurrentTime = 1.0f;
}

bool LoadedMatch::Intact() const {
    return static_cast<int>(mgr->Players().size()) == TANKS && Kept();
}

bool LoadedMatch::Kept() const {
    // Compares addresses only and never dereferences `a`, which may point to an actor already
    // destroyed.
    for (const orn::Actor* a : baseline_) {
        bool found = false;
        for (const auto& b : orn::App::GameMgr().SceneMgr().Actors())
            found = found || b.get() == a;
        if (!found) return false;
    }
    return true;
}

} // namespace skarn::test

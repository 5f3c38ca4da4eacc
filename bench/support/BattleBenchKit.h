#pragma once
// The battle benchmarks' common set-up: a fixed asset handle over a built template, the match log-in as the
// match process applies it, the one tank row the benchmarks' cars use, and a playing stand-in stage over a
// fresh physics and collider world; or, for the benchmarks of the real stage, the application on the test
// host over a resource slot of their own and the stage made ready over a map loaded at once and no actors.
// - Header-only: the benchmarks that include it already link the battle library and its test support.
// - BenchStage::Close clears the actors, takes the stage out of the scene, ends the collider world and the
//   physics; the benchmark calls it before the objects its actors refer to go (the destructor calls it too).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/flow/StageActorMgr.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxWorld.h"
#include "game/data/Tables.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "protocol/stage_setup.pb.h"
#include "server/content/MatchBuilder.h"
#include "server/content/TableBlobWriter.h"
#include "tests/support/battle/BattleTables.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace orn_bench {

// Hands a loader the template it asked for, counting references.
struct TemplateHandle : orn::IAssetHandle {
    explicit TemplateHandle(std::string n) : name(std::move(n)) {}
    std::string name;
    eng::SceneObject* tpl = nullptr;
    int refs = 0;
    const std::string& Name() const override { return name; }
    eng::Object* Asset() const override { return tpl; }
    int RefCount() const override { return refs; }
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
};

inline void Login(skarn::BattleModel& model, const proto::SCBattleMatchLogin& m) {
    skarn::NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
    skarn::GridInfo gi;
    gi.DWidth = m.matchinfo().grid().dwidth();
    gi.DHeight = m.matchinfo().grid().dheight();
    gi.Dxy = m.matchinfo().grid().dxy();
    gi.Dz = m.matchinfo().grid().dz();
    gi.Scope = m.matchinfo().grid().scope();
    skarn::NetOptimizeHelper::SetGridInfo(gi);
    skarn::TileHelper::SetStaticParamsBy(m.matchinfo().mapid());
    model.Reset();
    model.UpdateLocalPlayerId(m.playerid());
    model.UpdateMapData(skarn::BattleMapData::Deserialize(m.matchinfo()));
}

// "tank_a" (radius 1, height 1.5) in skin "skin_a" of appearance "car_a".
inline void ResetTankTables() {
    using W = skarn::test::TableBlobWriter;
    auto tanks = W::fromSchema("tank");
    tanks.row({{"id", std::string("tank_a")},
               {"radius", 1.0f},
               {"height", 1.5f},
               {"default_skin", std::string("skin_a")}});
    skarn::tank::Reset(tanks.bytes());
    auto skins = W::fromSchema("tank_skin");
    skins.row({{"id", std::string("skin_a")}, {"appearance", std::string("car_a")}});
    skarn::tank_skin::Reset(skins.bytes());
}

class BenchStage {
public:
    BenchStage() : clock(orn::App::Clock()) {
        skarn::phx3dGlobal::Init();
        world =
            skarn::phxWorld::NewWorld(skarn::phxWorldParam{0, 16, 16, 16}, skarn::phxVect3(100, 100, 100));
        colliders.OnStart();
        auto stage = std::make_unique<skarn::test::FakeBattleStage>();
        stage->phx = world.get();
        stage->clock = &clock;
        stage->colliders = &colliders;
        stage->playing = true;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));
    }
    ~BenchStage() { Close(); }
    BenchStage(const BenchStage&) = delete;
    BenchStage& operator=(const BenchStage&) = delete;

    void Close() {
        if (closed_) return;
        closed_ = true;
        auto& scene = orn::App::GameMgr().SceneMgr();
        scene.ClearActors();
        scene.SetStage(nullptr);
        colliders.OnDestroy();
        world.reset();
        skarn::phx3dGlobal::DeInit();
    }

    std::shared_ptr<skarn::phxWorld> world;
    skarn::MatchClock clock;
    skarn::ClientPhxColliderWorld colliders;

private:
    bool closed_ = false;
};

// The application started on the current host over a resource slot `Res`, its Update run in the host's
// update phase, with the physics library at `phxLib`; the destructor ends the application and the physics.
template <class Res> class HostedApp {
public:
    explicit HostedApp(const char* phxLib) {
        skarn::phx3dGlobal::ResetForTest();
        skarn::phx3dGlobal::SetLibraryFileForTest(phxLib);
        orn::App::AppConfig conf;
        conf.Factory = std::make_shared<Factory>();
        orn::App::Start(conf);
        hook_ = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
    }
    ~HostedApp() {
        eng::Host::Current().RemovePhaseHook(hook_);
        orn::App::Destroy();
        skarn::phx3dGlobal::ResetForTest();
    }
    HostedApp(const HostedApp&) = delete;
    HostedApp& operator=(const HostedApp&) = delete;

private:
    class Factory : public orn::AppFactory {
    public:
        std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot&) override {
            return std::make_unique<Res>();
        }
    };
    eng::PhaseHookId hook_{};
};

// The standard match for local player 1, as far as the model needs it.
inline void StandardMatch(skarn::BattleModel& model) {
    const auto login = skarn::test::MatchBuilder::Standard().LocalPlayer(1).Build();
    skarn::NetOptimizeHelper::SetMapId(login.matchinfo().mapid());
    skarn::NetOptimizeHelper::SetGridInfo(skarn::GridInfo(login.matchinfo().grid()));
    model.UpdateMapData(skarn::BattleMapData::Deserialize(login.matchinfo()));
    model.UpdateLocalPlayerId(1);
}

// The aim benchmarks' match: the standard log-in with the local player's skills replaced by three main
// weapons, a ray gun (`gun`), a bouncing ray (`bounce`) and a 60-degree fan (`fan`), each at level 1, with
// their "skill_basic" and "skill_level_up" rows and fresh car tables. Gives the local player's data.
inline skarn::BattlePlayerData LogInWithAimSkills(skarn::BattleModel& model, std::int32_t gun,
                                                  std::int32_t bounce, std::int32_t fan) {
    auto basic = skarn::test::TableBlobWriter::fromSchema("skill_basic");
    auto levels = skarn::test::TableBlobWriter::fromSchema("skill_level_up");
    struct S {
        std::int32_t id;
        const char* conf;
        const char* type;
        const char* params;
    };
    const S skills[] = {{gun, "b_gun", "machine_gun_common", R"({"range":12})"},
                        {bounce, "b_bounce", "sniper_bounce", R"({"range":14})"},
                        {fan, "b_fan", "machine_gun_common", R"({"range":9,"fan_angle":60})"}};
    Login(model, skarn::test::MatchBuilder::Standard().Build());
    skarn::BattlePlayerData data = model.LocalPlayerData();
    data.skills.clear();
    for (const S& s : skills) {
        basic.row({{"id", std::string(s.conf)},
                   {"category", std::string("main_weapon")},
                   {"aim_params", std::string(R"({"camera_lift":1,"camera_forward":2,"camera_delay":0.5})")},
                   {"binding_points", std::vector<std::string>{"Main1", "Main2"}}});
        levels.row({{"id", std::string(s.conf) + "_lv1"},
                    {"level", std::int32_t(1)},
                    {"effect_type", std::string(s.type)},
                    {"effect_params", std::string(s.params)}});
        data.skills.push_back({s.id, std::string(s.conf), 1});
    }
    ResetTankTables();
    skarn::skill_basic::Reset(basic.bytes());
    skarn::skill_level_up::Reset(levels.bytes());
    model.LocalPlayerData() = data;
    return data;
}

// A real battle stage in the scene over a map whose scene loads at once and an actor part ready at once;
// Close takes it out of the scene (the destructor calls it too).
class ReadyStage {
public:
    explicit ReadyStage(eng::TestHost& host) {
        skarn::BattleStage::MapFactory() = [] { return std::make_unique<Map>(); };
        skarn::BattleStage::ActorMgrFactory() = [] { return std::make_unique<skarn::NullStageActorMgr>(); };
        auto& scene = orn::App::GameMgr().SceneMgr();
        scene.SetStage(std::make_unique<skarn::BattleStage>());
        stage = scene.GetStage<skarn::BattleStage>();
        ready = host.StepUntil([s = stage] { return s->IsReady(); }, 60);
    }
    ~ReadyStage() { Close(); }
    ReadyStage(const ReadyStage&) = delete;
    ReadyStage& operator=(const ReadyStage&) = delete;

    void Close() {
        if (stage == nullptr) return;
        stage = nullptr;
        orn::App::GameMgr().SceneMgr().SetStage(nullptr);
        skarn::BattleStage::MapFactory() = nullptr;
        skarn::BattleStage::ActorMgrFactory() = nullptr;
    }

    skarn::BattleStage* stage = nullptr;
    bool ready = false;

private:
    class Map : public skarn::BattleMap {
    public:
        Map() : BattleMap(skarn::test::BattleTables::SCENE, nullptr) {}
        void OnStart() override { OnSceneLoaded(SceneName(), 0); }
    };
};

} // namespace orn_bench

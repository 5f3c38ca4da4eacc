#pragma once
// The aim benchmarks' rig: the battle tables, the log-in with three aim skills (LogInWithAimSkills), a
// playing stand-in stage over a crowded map, the local tank over the car kit and its skill guide over the
// shipped template. Built after orn::App::Start; `error` says what is missing when the tank or the guide is
// not there.
// - Header-only, like BattleBenchKit.h: its includers link the battle screens and the actor test kit.
// - Members go in reverse order: the guide's template, then the car kit, then the stage and the tables.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "bench/support/BattleBenchKit.h"
#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/BattleTemplates.h"
#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/support/battle/BattleTables.h"

namespace orn_bench {

class AimRig {
public:
    // Each static box of the map as it is added: its bounds and its collision mask.
    using BoxFn = std::function<void(const eng::Bounds&, int mask)>;

    AimRig(std::int32_t gun, std::int32_t bounce, std::int32_t fan, const BoxFn& onBox = {})
        : model(StartModel(tables)), data(LogInWithAimSkills(*model, gun, bounce, fan)) {
        CrowdedMap(onBox);
        data.carId = "tank_a";
        data.skin.Skin.clear();
        auto actor = skarn::ActorFactory::CreateLocalPlayer(data);
        if (!actor) {
            error = "no local tank";
            return;
        }
        auto* go = eng::SceneObject::Create("car");
        kit.Build(*go);
        actor->OnResLoaded(go, 0);
        tank = orn::App::GameMgr().SceneMgr().AddActor(std::move(actor));
        guide = tank->CompMgr().GetComp<skarn::HeroSkillInstructorComp>();
        handle.tpl = eng::SceneObject::Create("skill_instructor_tpl");
        skarn::BattleTemplates::SkillInstructor()(*handle.tpl);
        guide->OnLoadSkillInstructorPrefabFinish(handle.name, &handle, 0);
        if (guide->Get(skarn::HeroSkillInstructorComp::Part::Root) == nullptr)
            error = "the guide has no indicator";
    }
    AimRig(const AimRig&) = delete;
    AimRig& operator=(const AimRig&) = delete;

    skarn::test::BattleTables tables{false};
    skarn::BattleModel* model;
    skarn::BattlePlayerData data;
    BenchStage battle;
    skarn::test::CarKit kit;
    TemplateHandle handle{"skill_instructor.prefab"};
    orn::Actor* tank = nullptr;
    skarn::HeroSkillInstructorComp* guide = nullptr;
    const char* error = nullptr;

private:
    static skarn::BattleModel* StartModel(skarn::test::BattleTables& t) {
        auto* m = orn::App::GameMgr().AddModel(std::make_unique<skarn::BattleModel>());
        m->SubscribeRebuild();
        t.FillAll();
        return m;
    }

    // 500 one-tile barriers on a 2-unit grid around a clearing at the origin, and the four walls.
    void CrowdedMap(const BoxFn& onBox) {
        using M = skarn::ClientPhxCollisionMask;
        auto add = [&](const std::string& id, int mask, eng::Vector3 centre, eng::Vector3 size) {
            auto c = std::make_shared<skarn::ClientAABBPhxCollider>(id);
            c->SetMask(mask);
            c->SetBounds(eng::Bounds(centre, size));
            battle.colliders.AddStaticCollider(id, c);
            if (onBox) onBox(c->Bounds, mask);
        };
        int placed = 0;
        for (int j = -14; j < 14 && placed < 500; ++j) {
            for (int i = -14; i < 14 && placed < 500; ++i) {
                if (std::abs(i) < 2 && std::abs(j) < 2) continue;
                add("b" + std::to_string(placed++),
                    (i + j) % 3 == 0 ? M::DESTRUCTIBLE_BARRIER : M::STATIC_BARRIER,
                    {2.0f * static_cast<float>(i) + 1, 1, 2.0f * static_cast<float>(j) + 1}, {2, 2, 2});
            }
        }
        add("wall_w", M::STATIC_WALL, {-31, 1, 0}, {2, 2, 64});
        add("wall_e", M::STATIC_WALL, {31, 1, 0}, {2, 2, 64});
        add("wall_s", M::STATIC_WALL, {0, 1, -31}, {64, 2, 2});
        add("wall_n", M::STATIC_WALL, {0, 1, 31}, {64, 2, 2});
        battle.colliders.Update();
    }
};

} // namespace orn_bench

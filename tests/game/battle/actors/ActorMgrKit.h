/*
 * The constructor sets up a playing battle and the destructor takes it down. World, clock and
 * colliders belong to the fixture; the stage, owned by the scene manager, only borrows pointers to
 * them. A test calls Make with a login message, finds tanks by actor id, and delivers the outcome
 * of a model load itself through Load or Fail. Teardown removes the manager and the actors while
 * the physics world still exists, and resets the static state afterwards.
 */
#pragma once
// Fixture of the actor manager tests: the battle data fixture with a physics world, a collider world and a
// match clock on a FakeBattleStage, car rows the factory can build, the battle network and message
// controllers registered, and helpers that settle a tank's scene object the way its loader would.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/scene/SingleGoLoader.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/MatchClock.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxWorld.h"
#include "game/data/Tables.h"
#include "platform/engine/scene/SceneObject.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/actors/ActorKit.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn::test {

class ActorMgrTest : public BattleFlowTest {
protected:
    explicit ActorMgrTest(std::shared_ptr<orn::AppFactory> factory = nullptr) : BattleFlowTest(std::move(factory)) {
        // The dispatcher, the manager and the physics globals hold static state that outlives a
        // test, so they are cleared before use as well as in the destructor.
        orn::AnimationEventDispatcher::Instance().Clear();
        BattleActorMgr::ResetForTest();
        phx3dGlobal::ResetForTest();
        // Comes after the reset and before Init, so that Init runs with the test library's path in
        // place; the world is created only after that.
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        phx3dGlobal::Init();
        world = phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
        clock = std::make_unique<MatchClock>(orn::App::Clock());
        colliders.OnStart();
        auto stage = std::make_unique<FakeBattleStage>();
        // Kept before the stage is moved away. It stays valid until the destructor sets the stage
        // to null.
        fake = stage.get();
        fake->phx = world.get();
        fake->clock = clock.get();
        fake->colliders = &colliders;
        fake->playing = true;
        orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));

        using W = TableBlobWriter;
        auto tanks = W::fromSchema("tank");
        // Both tanks use skin_a, which leads to the appearance "car_a"; they differ only in id,
        // radius (1.0 and 1.2) and height (1.5 and 1.6).
        tanks.row({{"id", std::string("tank_a")}, {"radius", 1.0f}, {"height", 1.5f}, {"default_skin", std::string("skin_a")}});
        tanks.row({{"id", std::string("tank_b")}, {"radius", 1.2f}, {"height", 1.6f}, {"default_skin", std::string("skin_a")}});
        tank::Reset(tanks.bytes());
        auto skins = W::fromSchema("tank_skin");
        skins.row({{"id", std::string("skin_a")}, {"appearance", std::string("car_a")}});
        tank_skin::Reset(skins.bytes());

        // The game manager owns both controllers; net and mc are borrowed pointers.
        net = orn::App::GameMgr().AddController(std::make_unique<BattleNetworkController>());
        mc = orn::App::GameMgr().AddController(std::make_unique<BattleMessageController>());
    }
    ~ActorMgrTest() override {
        // Null when the test never called Make.
        if (mgr) mgr->Destroy();
        mgr.reset();
        orn::App::GameMgr().SceneMgr().ClearActors();
        colliders.OnDestroy();
        orn::App::GameMgr().SceneMgr().SetStage(nullptr);
        // Gives up the fixture's hold on the world before the physics globals are reset.
        world.reset();
        phx3dGlobal::ResetForTest();
        orn::AnimationEventDispatcher::Instance().Clear();
        BattleActorMgr::ResetForTest();
    }

    // The manager over the logged-in set-up, as the battle stage makes it.
    BattleActorMgr& Make(const proto::SCBattleMatchLogin& login) {
        // Login comes first because the manager is created over the data it fills in.
        Login(login);
        mgr = std::make_unique<BattleActorMgr>();
        fake->actorMgr = mgr.get();
        return *mgr;
    }

    static orn::Actor* Find(std::int64_t id) { return orn::App::GameMgr().SceneMgr().GetActor(id); }
    static PlayerComp* Tank(std::int64_t id) {
        orn::Actor* a = Find(id);
        // A missing actor gives null instead of being dereferenced.
        return a != nullptr ? a->CompMgr().GetComp<PlayerComp>() : nullptr;
    }
    // The car model arrives, then the driver figure.
    void Load(PlayerComp& p) {
        eng::SceneObject* model = eng::SceneObject::Create("car");
        // The tree is complete before the actor receives it. No loader takes part, and the driver
        // is only flagged as loaded, with no figure built.
        kit.Build(*model);
        p.Owner()->OnResLoaded(model, 0);
        p.SetAvatarLoaded(true);
    }
    // The car model's load fails for good.
    static void Fail(orn::Actor& a) {
        auto* loader = dynamic_cast<SingleGoLoader*>(&a.Loader());
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_NE(loader, nullptr);
        // Passes the loader's own name, since an answer under another name is rejected as a
        // conflict and would not count as a failure.
        loader->OnLoadRes(loader->ResName(), nullptr, 1);
    }

    std::shared_ptr<phxWorld> world;
    std::unique_ptr<MatchClock> clock;
    ClientPhxColliderWorld colliders;
    FakeBattleStage* fake = nullptr;
    BattleNetworkController* net = nullptr;
    BattleMessageController* mc = nullptr;
    CarKit kit;
    // Empty until Make is called.
    std::unique_ptr<BattleActorMgr> mgr;
};

} // namespace skarn::test

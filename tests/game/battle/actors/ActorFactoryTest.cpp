// The tank half of the actor factory: names, component order, special-weapon mana, hold energy, the body
// and the collider at the spawn point, and tanks whose rows are missing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxWorld.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/skills/SkillEvents.h"
#include "game/battle/actors/SpecialSkillManaComp.h"
#include "game/data/Tables.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "tests/support/battle/FakeBattleStage.h"

namespace skarn {
namespace {

using W = test::TableBlobWriter;
using S = std::string;

// Gives each test its own physics world, a fake stage and small in-memory tables, so that tanks
// can be built without real game content. The stage refers to the world by raw pointer, so the
// fixture has to keep the world alive for as long as the stage is set.
class ActorFactoryTest : public test::BattleFlowTest {
protected:
    ActorFactoryTest() {
        // State from an earlier test is dropped first, and the library file has to be named before
        // Init uses it.
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        phx3dGlobal::Init();
        world = phxWorld::NewWorld(phxWorldParam{0, 16, 16, 16}, phxVect3(100, 100, 100));
        auto stage = std::make_unique<test::FakeBattleStage>();
        stage->phx = world.get();
        orn::App::GameMgr().SceneMgr().SetStage(std::move(stage));
        Login(test::MatchBuilder::Standard().Build());

        // A tank is found through a chain of rows: the player's carId names a tank row, and that
        // row's default_skin names the skin row used when the player brings no skin. A break in
        // the chain means no tank, as MissingRowsGiveNoTank shows.
        auto tanks = W::fromSchema("tank");
        tanks.row({{"id", S("tank_a")}, {"radius", 1.0f}, {"height", 1.5f}, {"default_skin", S("skin_a")}});
        tank::Reset(tanks.bytes());
        auto skins = W::fromSchema("tank_skin");
        skins.row({{"id", S("skin_a")}, {"appearance", S("car_a")}});
        skins.row({{"id", S("skin_b")}, {"appearance", S("car_b")}});
        tank_skin::Reset(skins.bytes());
        auto basic = W::fromSchema("skill_basic");
        // The category follows from the id: the three ids containing "special" become special
        // weapons, while gun, hold and hold2 become main weapons.
        for (const char* id : {"gun", "special", "special2", "hold", "hold2", "flat_special"}) {
            basic.row({{"id", S(id)},
                       {"category", S(std::string(id).find("special") != std::string::npos ? "special_weapon"
                                                                                          : "main_weapon")}});
        }
        skill_basic::Reset(basic.bytes());
        // Level rows are keyed by skill id and level, so skill "gun" at level 1 reads "gun_lv1".
        // Their effect_type points into effect_types below, where effect_trigger decides between
        // an immediate and a hold trigger. The flat_special row has no special_params and so asks
        // for no mana.
        auto levels = W::fromSchema("skill_level_up");
        levels.row({{"id", S("gun_lv1")}, {"effect_type", S("machine_gun_common")}});
        levels.row({{"id", S("special_lv1")}, {"special_params", S(R"({"mana_cost":3,"mana_max":9})")}});
        levels.row({{"id", S("special2_lv1")}, {"special_params", S(R"({"mana_cost":1,"mana_max":2})")}});
        levels.row({{"id", S("flat_special_lv1")}});
        levels.row({{"id", S("hold_lv1")},
                    {"effect_type", S("flame_thrower")},
                    {"effect_params", S(R"({"max_amount":3,"regen_rate":2,"over_heat":true,"cool_down_time":1})")}});
        levels.row({{"id", S("hold2_lv1")}, {"effect_type", S("flame_thrower")}, {"effect_params", S("{\"max_amount\":5}")}});
        skill_level_up::Reset(levels.bytes());
        auto types = W::fromSchema("effect_types");
        types.row({{"id", S("machine_gun_common")}, {"effect_trigger", S("immediate")}});
        types.row({{"id", S("flame_thrower")}, {"effect_trigger", S("hold")}});
        effect_types::Reset(types.bytes());
    }
    // The order matters: actors go first because their bodies live in the physics world, then the
    // stage is removed because it points at the world, then the world is released, and the physics
    // library state is reset last.
    ~ActorFactoryTest() override {
        for (auto& a : actors) a->OnDestroy();
        actors.clear();
        orn::AnimationEventDispatcher::Instance().Clear();
        orn::App::GameMgr().SceneMgr().SetStage(nullptr);
        world.reset();
        phx3dGlobal::ResetForTest();
    }

    // Skill ids are the player id times 10 plus a position counted from 1, so player 4 with three
    // skills gets 41, 42 and 43. All skills are at level 1, the camp is 1 for each player, and the
    // skin is left unset so that the default one applies.
    static BattlePlayerData Player(std::int32_t id, std::vector<std::string> skills) {
        BattlePlayerData p;
        p.actorId = id;
        p.carId = "tank_a";
        p.camp = 1;
        p.maxHp = 100;
        p.spawnPostion = {4, 7, 1};
        p.spawnForward = {1, 0, 0};
        std::int32_t n = 1;
        for (auto& s : skills) p.skills.push_back(SkillData{id * 10 + n++, s, 1});
        return p;
    }
    // Keeps the order in which the manager holds the components, which is what the order tests
    // compare. The cast is there because CompMgr() cannot be called on a const actor; nothing is
    // modified.
    static std::vector<std::string> Ids(const orn::Actor& a) {
        std::vector<std::string> ids;
        for (const auto& c : const_cast<orn::Actor&>(a).CompMgr().Components()) ids.push_back(c->ID());
        return ids;
    }
    // Moves the actor into the fixture, whose destructor calls OnDestroy on it, and returns a
    // reference that stays valid when the vector grows. ASSERT_NE cannot be used here because it
    // needs a function returning void.
    orn::Actor& Keep(std::unique_ptr<orn::Actor> a) {
        EXPECT_NE(a, nullptr);
        actors.push_back(std::move(a));
        return *actors.back();
    }

    std::shared_ptr<phxWorld> world;
    std::vector<std::unique_ptr<orn::Actor>> actors;
};

// The shared component order is split in two because the mana component, when there is one, sits
// between the halves.
const std::vector<std::string> GENERAL_HEAD = {"EntityComp", "ClientSpherePhxColliderComp", "PlayerComp"};
const std::vector<std::string> GENERAL_TAIL = {"TankInstructorComp", "PlayerBuffSfxComp", "BuffComp",
                                               "ServerStateComp", "TankAnimatorComp"};

TEST_F(ActorFactoryTest, LocalTankNamesAndOrder) {
    orn::Actor& a = Keep(ActorFactory::CreateLocalPlayer(Player(12, {"gun"})));
    EXPECT_EQ(a.Name(), "tank12");
    EXPECT_EQ(a.ID(), "12");
    EXPECT_EQ(a.Type(), std::optional<std::string>("tank"));
    EXPECT_TRUE(a.Active());
    std::vector<std::string> want = GENERAL_HEAD;
    want.insert(want.end(), GENERAL_TAIL.begin(), GENERAL_TAIL.end());
    want.push_back("PlayerBuffAfxComp");
    want.push_back("HeroSkillInstructorComp");
    EXPECT_EQ(Ids(a), want);
    EXPECT_GE(eng::LayerMask::NameToLayer("tank"), 8);
}

TEST_F(ActorFactoryTest, SpecialWeaponsAndHoldSkills) {
    // The skills get ids 11 to 15 in this order. Both special (12) and special2 (14) ask for the
    // mana component; the first one wins, so its cost 3 and maximum 9 remain and the second leaves
    // one warning. flat_special (13) adds no further warning.
    orn::Actor& a = Keep(ActorFactory::CreateLocalPlayer(Player(1, {"hold", "special", "flat_special", "special2", "hold2"})));
    std::vector<std::string> want = GENERAL_HEAD;
    want.push_back("SpecialSkillManaComp");
    want.insert(want.end(), GENERAL_TAIL.begin(), GENERAL_TAIL.end());
    want.push_back("PlayerBuffAfxComp");
    want.push_back("HeroSkillInstructorComp");
    want.push_back("HoldTriggerSkillEnergyComp");
    EXPECT_EQ(Ids(a), want);
    EXPECT_EQ(Warnings("add duplicate actor comp: SpecialSkillManaComp"), 1);
    auto* mana = a.CompMgr().GetComp<SpecialSkillManaComp>();
    EXPECT_EQ(mana->SkillId(), 12);
    EXPECT_EQ(mana->SpecialParams.mana_cost, 3);
    EXPECT_EQ(mana->SpecialParams.mana_max, 9);

    auto* energy = a.CompMgr().GetComp<HoldTriggerSkillEnergyComp>();
    // Entries are keyed by skill id and start full, so 11 holds 3 and 15 holds 5. The regeneration
    // time is the inverse of the rate: a regen_rate of 2 gives 1 / 2 = 0.5.
    ASSERT_EQ(energy->energyDic().size(), 2u);
    EXPECT_EQ(energy->energyDic().begin()->first, 11);
    EXPECT_EQ(energy->energyDic().at(11).energyCount, 3);
    EXPECT_FLOAT_EQ(energy->energyDic().at(11).regenTime, 0.5f);
    EXPECT_EQ(energy->energyDic().at(15).energyCount, 5);

    // Other tanks get neither the local components nor hold energy.
    orn::Actor& b = Keep(ActorFactory::CreatePlayerComp(Player(4, {"hold", "special"})));
    std::vector<std::string> other = GENERAL_HEAD;
    other.push_back("SpecialSkillManaComp");
    other.insert(other.end(), GENERAL_TAIL.begin(), GENERAL_TAIL.end());
    EXPECT_EQ(Ids(b), other);
}

TEST_F(ActorFactoryTest, BodyAndColliderAtTheSpawnPoint) {
    orn::Actor& a = Keep(ActorFactory::CreatePlayerComp(Player(4, {})));
    phxBody* body = a.CompMgr().GetComp<EntityComp>()->Body();
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->Position().x, 4, 1e-4);
    EXPECT_NEAR(body->Position().y, 7, 1e-4);
    EXPECT_NEAR(body->Position().z, 1, 1e-4);
    EXPECT_TRUE(a.CompMgr().GetComp<EntityComp>()->ControlRotationConstraintXZ);
    auto* cc = a.CompMgr().GetComp<ClientSpherePhxColliderComp>();
    auto* s = cc->SphereCollider();
    EXPECT_EQ(s->ID(), "4");
    // Physics has its height on z while the engine has it on y, so the body at (4, 7, 1) matches a
    // sphere centre of (4, 1, 7). The radius comes from the tank row.
    EXPECT_EQ(s->Sphere.center, eng::Vector3(4, 1, 7));
    EXPECT_EQ(s->Sphere.radius, 1.0f);
    EXPECT_EQ(s->Mask, 1);
    EXPECT_EQ(s->CollisionMask, 18);
    EXPECT_FALSE(cc->Static);
    EXPECT_EQ(cc->EntityCenter, eng::Vector3(0, -0.5f, 0));
}

TEST_F(ActorFactoryTest, MissingRowsGiveNoTank) {
    struct Case {
        const char* what;
        BattlePlayerData data;
    };
    // Each player breaks one link: a car without a tank row, a named skin that replaces the
    // default but has no row, and a skill missing from the skill tables.
    auto noCar = Player(4, {});
    noCar.carId = "tank_x";
    auto noSkin = Player(5, {});
    noSkin.skin.Skin = "skin_x";
    auto noSkill = Player(6, {"nothing"});
    for (const auto& c : {Case{"car", noCar}, Case{"skin", noSkin}, Case{"skill", noSkill}}) {
        // Without this the warnings of the earlier rows would still be in the log when the next
        // row is counted.
        th().ClearLines();
        EXPECT_EQ(ActorFactory::CreatePlayerComp(c.data), nullptr) << c.what;
        EXPECT_EQ(Warnings("cannot build tank:" + std::to_string(c.data.actorId)), 1) << c.what;
    }
}

TEST_F(ActorFactoryTest, TriggerTableFollowsTheEffectTypes) {
    orn::Actor& a = Keep(ActorFactory::CreatePlayerComp(Player(4, {"gun", "hold", "special"})));
    const auto& t = a.CompMgr().GetComp<PlayerComp>()->EffectTriggerParams();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NE(dynamic_cast<const EffectImmediateTriggerParam*>(t.at(41).get()), nullptr);
    const auto* hold = dynamic_cast<const EffectHoldTriggerParam*>(t.at(42).get());
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(hold->max_amount, 3);
    EXPECT_TRUE(hold->over_heat);
    const EffectTriggerParam& plain = *t.at(43);
    // A dynamic_cast to the base type would also accept the derived parameters; typeid on the
    // reference compares the real type and so proves that the plain base was created.
    EXPECT_EQ(typeid(plain), typeid(EffectTriggerParam)); // no effect type
}

TEST_F(ActorFactoryTest, LocalLookUpsAndAllianceSight) {
    auto& scene = orn::App::GameMgr().SceneMgr();
    // Turns a tile column into a world position, with tiles 2 units wide and the extra 1 reaching
    // the tile centre: column 4 gives x = -21 and row 5 gives z = -3. The scene takes over the
    // actor, and the raw pointer is kept for the checks.
    auto place = [&](std::unique_ptr<orn::Actor> a, float tileX) {
        auto* go = eng::SceneObject::Create(a->Name());
        go->transform()->SetPosition({-30.0f + 2 * tileX + 1, 0, -14.0f + 2 * 5 + 1});
        a->SetGo(go);
        return scene.AddActor(std::move(a));
    };
    orn::Actor* local = place(ActorFactory::CreateLocalPlayer(Player(1, {})), 4);
    orn::Actor* enemy = place(ActorFactory::CreatePlayerComp(Player(4, {})), 6);
    ASSERT_NE(local, nullptr);
    ASSERT_NE(enemy, nullptr);
    EXPECT_EQ(BattleHelper::LocalPlayer(), local->CompMgr().GetComp<PlayerComp>());
    EXPECT_EQ(BattleHelper::SkillInstructor(), local->CompMgr().GetComp<HeroSkillInstructorComp>());

    // Columns 4 and 6 put the tanks at x = -21 and -17, two tiles apart and within sight; column 7
    // moves the second to -15, one tile too far. The camp is taken from the argument, since
    // Player() gave both tanks camp 1.
    eng::Transform& t = *enemy->Go()->transform();
    EXPECT_TRUE(BattleHelper::GetIsVisibleToLocalPlayerAlliances(t, 2)); // two tiles from the ally
    t.SetPosition({-30.0f + 2 * 7 + 1, 0, -14.0f + 2 * 5 + 1});
    EXPECT_FALSE(BattleHelper::GetIsVisibleToLocalPlayerAlliances(t, 2)); // three tiles
    EXPECT_TRUE(BattleHelper::GetIsVisibleToLocalPlayerAlliances(t, 1));  // an ally is always seen
    // These two are not in the fixture's `actors`, so its destructor would not call OnDestroy for
    // them.
    for (orn::Actor* a : {local, enemy}) a->OnDestroy();
}

TEST_F(ActorFactoryTest, HoldEnergySpendsAndOverHeats) {
    HoldTriggerSkillEnergyComp e;
    EffectHoldTriggerParam p;
    p.max_amount = 2;
    p.over_heat = true;
    p.cool_down_time = 1;
    e.AddHoldTriggerSkillEnergy(7, &p);
    std::vector<std::string> seen;
    // The handler is a plain function with a void pointer, so the lambda cannot capture and the
    // list of seen events travels through this struct.
    struct Ctx {
        std::vector<std::string>* seen;
    } ctx{&seen};
    auto on = [](void* c, const orn::Event& ev) {
        auto* x = static_cast<Ctx*>(c);
        std::string s = ev.Name();
        if (auto* o = dynamic_cast<const HoldTriggerSkillOverHeatEvent*>(&ev)) s += ":" + std::to_string(o->leftRatio);
        x->seen->push_back(s);
    };
    auto& bus = orn::App::GameMgr().EventMgr();
    bus.RegisterHandler(HoldTriggerSkillEnergyChangeEvent::NAME, orn::EventMgr::EventHandler(&ctx, on));
    bus.RegisterHandler(HoldTriggerSkillOverHeatEvent::NAME, orn::EventMgr::EventHandler(&ctx, on));
    // An unknown id raises no event. Three spends on a store of 2 then give two change events and
    // one overheat event with a ratio of 1, and the count stops at 0 instead of going negative.
    e.Minus(9); // not registered
    e.Minus(7);
    e.Minus(7);
    e.Minus(7);
    EXPECT_EQ(seen, (std::vector<std::string>{"HoldTriggerSkillEnergyChangeEvent", "HoldTriggerSkillEnergyChangeEvent",
                                              "HoldTriggerSkillOverHeatEvent:" + std::to_string(1.0f)}));
    EXPECT_TRUE(e.energyDic().at(7).inOverHeat);
    EXPECT_EQ(e.energyDic().at(7).energyCount, 0);
}

} // namespace
} // namespace skarn

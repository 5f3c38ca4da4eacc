// The actor manager's skill actor, summon and effect events over tanks whose parameter tables come from
// the skill rows: spawns, explosions with their effects, shakes and one-frame colliders, bounces, summons,
// the flame jet, and the effects earlier parts ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "game/battle/actors/MachineGunSummonComp.h"
#include "game/battle/skills/SkillActorComps.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

using W = test::TableBlobWriter;
using S = std::string;
using Strs = std::vector<std::string>;

// One skill's rows in the two tables that Use writes: the JSON strings go in as they stand, and
// type and effect go to the level row. Effect, sounds and visuals default to an empty JSON object,
// but shake defaults to an empty string. The order of points matters, because a cast's offset
// index selects among them.
struct SkillRow {
    SkillRow(std::string c, std::string t, std::string e = "{}", std::string sf = "{}", std::string af = "{}",
             std::string sh = "", Strs p = {"Main1", "Main2", "Special1", "Special2"})
        : conf(std::move(c)), type(std::move(t)), effect(std::move(e)), sfx(std::move(sf)),
          afx(std::move(af)), shake(std::move(sh)), points(std::move(p)) {}
    std::string conf;
    std::string type;
    std::string effect;
    std::string sfx;
    std::string afx;
    std::string shake;
    Strs points;
};

// Keeps only the key of each shake, in order of arrival. As with any handler target here, the bus
// holds its address.
struct Shakes {
    std::vector<std::string> got;
    static void On(void* self, const orn::Event& e) {
        if (auto* s = dynamic_cast<const BattleCameraShakeEvent*>(&e))
            static_cast<Shakes*>(self)->got.push_back(s->Key);
    }
};

// Adds table-driven tanks to the manager fixture. Each test must call Use before it emits anything
// about the tanks; until then local and other are null.
class SkillEventsTest : public test::SkillMgrFixture {
protected:
    // Registered before any tank exists, so shakes are recorded from the start of the test.
    SkillEventsTest() {
        bus().RegisterHandler(std::string(BattleCameraShakeEvent::NAME),
                              orn::EventMgr::EventHandler(&shakes, &Shakes::On));
    }
    // The rows of the two skills every standard player has ("skill_gun" and "skill_missile"), then the
    // tanks 1 (local) and 4.
    void Use(const SkillRow& gun, const SkillRow& missile = SkillRow("skill_missile", "")) {
        // The gun row belongs to skill 11 of tank 1 and 41 of tank 4, the missile row to 12 and
        // 42. The tables have to be reset before the tanks are added, because the tanks build
        // their skill parameters from them. The default missile row has an empty effect type, for
        // tests that need only one skill.
        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        for (const SkillRow* r : {&gun, &missile}) {
            basic.row({{"id", r->conf},
                       {"category", S("main_weapon")},
                       {"sfx_config", r->sfx},
                       {"afx_config", r->afx},
                       {"camera_shake_config", r->shake},
                       {"binding_points", r->points}});
            // The level row is tied to its skill by the id with _lv1 added, so skill_gun becomes
            // skill_gun_lv1.
            levels.row({{"id", r->conf + "_lv1"}, {"effect_type", r->type}, {"effect_params", r->effect}});
        }
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        auto types = W::fromSchema("effect_types");
        // Only flame_thrower is given the hold trigger; the other effect types used in these tests
        // have no row here.
        types.row({{"id", S("flame_thrower")}, {"effect_trigger", S("hold")}});
        effect_types::Reset(types.bytes());
        local = &AddTank(1, {0, 0, 0});
        other = &AddTank(4, {10, 0, 0});
        // Lets the tanks settle for a frame, then drops the log lines of the setup so that later
        // counts of warnings and errors start from zero.
        th().Step();
        th().ClearLines();
    }
    void Map(const orn::Event& e) { bus().EmitEvent(e); }
    // Dynamic colliders of the explosion kind in the world.
    int ExplosionColliders() {
        // Counts by mask among the dynamic colliders, so static ones, such as the grass or wall
        // that tests add, do not enter into it.
        int n = 0;
        for (const auto& [id, c] : colliders.DynamicColliders())
            n += c->Mask == 256 ? 1 : 0;
        return n;
    }
    void Spawn(std::int32_t caster, std::int32_t id, std::int32_t skill, eng::Vector3 pos, float length = 0) {
        // The projectile flies along server +x. The event holds a span over the local record, so
        // handlers may read it only while the emit runs. A length of 0 is for tests that end the
        // projectile themselves.
        SkillActorSpawn s = SpawnRec(caster, id, skill, pos, {1, 0, 0});
        s.Length = length;
        Map(SkillActorRespawnEvent(std::span<const SkillActorSpawn>(&s, 1), 1.0f));
    }

    PlayerComp* local = nullptr;
    PlayerComp* other = nullptr;
    Shakes shakes;
};

// The placeholders differ by effect: the projectile takes the camp colour, the explosion the
// radius and then the colour, and the extra effect the radius alone. For tank 1 this gives
// fx_explode_1.5_blue and fx_explode_extra_1.5.
const SkillRow SNIPER{
    "skill_gun",
    "sniper_common",
    R"({"bullet_speed":10,"bullet_radius":0.2,"explode_radius":1.5})",
    R"({"sfx_projectile":"fx_sn_bullet_{0}.prefab","sfx_explode":"fx_explode_{0}_{1}.prefab","sfx_explode_extra":"fx_explode_extra_{0}.prefab"})",
    R"({"afx_explode":{"name":"boom.ogg"}})",
    R"({"cs_explode":{"name":"shake_boom","delay":0.2,"magnitude":2}})"};

// Follows one explosion through everything it causes: the actor goes at once, the effects appear,
// the collider lasts for one frame, and the shake waits for its configured delay of 0.2 seconds.
TEST_F(SkillEventsTest, ASniperExplosionFormatsItsEffectsShakesLaterAndFeelsTheGrassForOneFrame) {
    Use(SNIPER);
    // The grass has mask 16 and accepts mask 256, that of the explosion's collider. It stands at
    // world (3, 0, 4), where the bullet is about to explode.
    auto grass = std::make_shared<ClientAABBPhxCollider>("grass");
    grass->SetMask(16);
    grass->SetCollisionMask(256);
    grass->SetBounds(eng::Bounds({3, 0, 4}, {2, 2, 2}));
    int enters = 0;
    grass->OnCollideEnterEvent.Subscribe([&](ClientPhxCollider& o) { enters += o.Mask == 256 ? 1 : 0; });
    colliders.AddStaticCollider("grass", grass);
    UseSounds({"boom.ogg"});
    Spawn(1, 300, 11, {3, 4, 0});
    orn::Actor* bullet = Find(300);
    ASSERT_TRUE(Arrived(bullet));
    // Moved by hand to height 0.5, so that the position of the effects shows that they are placed
    // where the bullet's object is when it is destroyed.
    bullet->Go()->transform()->SetPosition({3, 0.5f, 4});
    Map(SkillActorDestroyEvent(SkillActorDestroy(300), 2.0f));
    EXPECT_EQ(Find(300), nullptr);
    EXPECT_TRUE(HasEffect("fx_explode_1.5_blue.prefab"));
    EXPECT_TRUE(HasEffect("fx_explode_extra_1.5.prefab"));
    // The collider world's pass of this frame, then the next frame's.
    colliders.Update();
    EXPECT_EQ(ExplosionColliders(), 1);
    EXPECT_EQ(enters, 1);
    // The next frame takes the collider out, and the Update after it must find none left. The
    // single enter counted before shows that one frame was enough for the grass to feel it.
    th().Step();
    colliders.Update();
    EXPECT_EQ(ExplosionColliders(), 0);
    for (orn::Actor* a : OfType("effect")) {
        ASSERT_TRUE(Arrived(a));
        EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(3, 0.5f, 4));
    }
    EXPECT_TRUE(shakes.got.empty());
    // The shake had not come after the first step; a further 0.25 seconds pass the delay of 0.2,
    // and then it arrives once.
    th().StepFor(0.25);
    EXPECT_EQ(shakes.got, std::vector<std::string>{"shake_boom"});
    EXPECT_EQ(Plays("boom.ogg").size(), 1u);
}

// Both destroy events fall between the same two frames. The colliders need different ids, or one
// explosion would stand in the other's place, and the next frame has to take out both.
TEST_F(SkillEventsTest, TwoExplosionsInOneFrameAddTwoCollidersGoneTheNextFrame) {
    Use(SNIPER);
    Spawn(1, 301, 11, {3, 4, 0});
    Spawn(1, 302, 11, {6, 4, 0});
    Map(SkillActorDestroyEvent(SkillActorDestroy(301), 2.0f));
    Map(SkillActorDestroyEvent(SkillActorDestroy(302), 2.0f));
    colliders.Update();
    std::vector<std::string> ids;
    for (const auto& [id, c] : colliders.DynamicColliders())
        if (c->Mask == 256) ids.push_back(id);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    th().Step();
    colliders.Update();
    EXPECT_EQ(ExplosionColliders(), 0);
}

// Two different refusals: an id with no actor, and an actor that is no skill actor. Each has its
// own warning, and neither may show an effect or remove the tank.
TEST_F(SkillEventsTest, DestroyMessagesAndWhatStays) {
    Use(SNIPER);
    Map(SkillActorDestroyEvent(SkillActorDestroy(123), 2.0f));
    EXPECT_EQ(Count(eng::LogKind::Warning, "skill actor is already destroyed:123"), 1);
    Map(SkillActorDestroyEvent(SkillActorDestroy(1), 2.0f)); // a tank: no skill component, it stays
    EXPECT_EQ(Count(eng::LogKind::Warning, "no skill actor comp for:1"), 1);
    EXPECT_NE(Find(1), nullptr);
    EXPECT_TRUE(OfType("effect").empty());
}

TEST_F(SkillEventsTest, ExtraNamesOfAirStrikeMineAndNovaAreUnformatted) {
    struct Case {
        std::string type;
        std::string sfx;
    };
    const Case cases[] = {
        {"air_strike",
         R"({"sfx_projectile":"fx_as_missile_{0}.prefab","sfx_explode":"fx_explode_{0}_{1}.prefab","sfx_explode_extra":"fx_as_extra.prefab"})"},
        {"nova",
         R"({"sfx_projectile":"fx_nova_{0}.prefab","sfx_explode":"fx_explode_{0}_{1}.prefab","sfx_explode_extra":"fx_nova_extra.prefab"})"},
    };
    // Skill 11 becomes the air strike and skill 12 the nova. The explosion name uses
    // explode_radius and not the nova's own radius of 0.5, and a whole radius is written without
    // decimals: 3 gives fx_explode_3_blue.
    Use({"skill_gun", cases[0].type, R"({"explode_radius":2})", cases[0].sfx},
        {"skill_missile", cases[1].type, R"({"explode_radius":3,"radius":0.5})", cases[1].sfx});
    Spawn(1, 310, 11, {1, 1, 0});
    Spawn(1, 311, 12, {2, 2, 0});
    Map(SkillActorDestroyEvent(SkillActorDestroy(310), 2.0f));
    Map(SkillActorDestroyEvent(SkillActorDestroy(311), 2.0f));
    EXPECT_TRUE(HasEffect("fx_explode_2_blue.prefab"));
    EXPECT_TRUE(HasEffect("fx_as_extra.prefab"));
    EXPECT_TRUE(HasEffect("fx_explode_3_blue.prefab"));
    EXPECT_TRUE(HasEffect("fx_nova_extra.prefab"));
}

// Has no explode_radius. A bullet ends either with its hit effect or with its dismiss effect, each
// named by the camp colour.
const SkillRow GUN{
    "skill_gun", "machine_gun_common", R"({"bullet_speed":24,"bullet_radius":0.2})",
    R"({"sfx_projectile":"fx_mg_bullet_{0}.prefab","sfx_hit":"fx_mg_hit_{0}.prefab","sfx_dimiss":"fx_mg_dismiss_{0}.prefab"})"};

// Tries both ways a bullet can end: at the end of its length, and on touching something. Tank 4 is
// the caster, so the names end in red.
TEST_F(SkillEventsTest, AMachineGunBulletShowsItsHitOrDismissEffectAndAddsNoCollider) {
    Use(GUN);
    // Flies its whole length: dismissed.
    Spawn(4, 320, 41, {0, 0, 0}, 6);
    ASSERT_NE(Find(320), nullptr);
    EXPECT_EQ(OfType("effect").size(), 0u);
    // A length of 6 at speed 24 takes 0.25 seconds; the 60 steps are only an upper bound, so that
    // a bullet that never ends fails the test and does not hang it.
    th().StepUntil([&] { return Find(320) == nullptr; }, 60);
    EXPECT_EQ(Find(320), nullptr);
    EXPECT_TRUE(HasEffect("fx_mg_dismiss_red.prefab"));
    // Hits a barrier: the hit effect.
    Spawn(4, 321, 41, {0, 0, 0}, 6);
    orn::Actor* b = Find(321);
    ASSERT_TRUE(Arrived(b));
    auto wall = std::make_shared<ClientAABBPhxCollider>("w");
    wall->SetMask(4);
    // Raises the collider's enter event directly with a wall that was never added to the world.
    // The bullet is removed inside this call, so b must not be used afterwards.
    b->CompMgr().GetComp<ClientSpherePhxColliderComp>()->Collider->OnCollideEnterEvent.Raise(*wall);
    EXPECT_EQ(Find(321), nullptr);
    EXPECT_TRUE(HasEffect("fx_mg_hit_red.prefab"));
    colliders.Update();
    EXPECT_EQ(ExplosionColliders(), 0);
}

// A gun whose bullet template is not shipped (the main weapon, skill 41 of tank 4) and one whose pattern is
// empty (the special, 42): each bullet ends through its destroy event (its dismiss effect shown, its
// collider gone) with one warning, and none stays.
TEST_F(SkillEventsTest, BulletsWhoseObjectCannotBeMadeEndThroughTheirDestroyEvent) {
    // Builds a row around the given projectile pattern; only the pattern and the skill's name
    // differ between the two guns.
    const auto gun = [](const char* conf, const std::string& pattern) {
        return SkillRow(conf, "machine_gun_common", R"({"bullet_speed":24,"bullet_radius":0.2})",
                        R"({"sfx_projectile":")" + pattern + R"(","sfx_dimiss":"fx_mg_dismiss_{0}.prefab"})");
    };
    Use(gun("skill_gun", "fx_unshipped_{0}.prefab"), gun("skill_missile", ""));
    struct Case {
        std::int32_t skill;
        const char* warning; // one per bullet
    };
    const Case cases[] = {{41, "effect load failed:fx_unshipped_red.prefab"}, {42, "load param is invalid"}};
    // Listens under the name of MapEvent, through which the destroy events pass, and keeps the ids
    // in order. Other map events fail the cast and are left out.
    struct Destroys {
        std::vector<std::int32_t> got;
        static void On(void* self, const orn::Event& e) {
            if (auto* d = dynamic_cast<const SkillActorDestroyEvent*>(&e))
                static_cast<Destroys*>(self)->got.push_back(d->Mes.ActorId);
        }
    } destroys;
    // Kept as a named value because the same handler is needed again to unregister it.
    const orn::EventMgr::EventHandler heard(&destroys, &Destroys::On);
    bus().RegisterHandler(std::string(MapEvent::NAME), heard);
    std::int32_t id = 340;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skill);
        th().ClearLines();
        // Cleared with the log for each case, so that the counts below cover these three bullets
        // only.
        destroys.got.clear();
        std::vector<std::int32_t> ids;
        for (int n = 0; n < 3; ++n) {
            ids.push_back(++id);
            Spawn(4, id, c.skill, {0, 0, 0}, 6);
            ASSERT_NE(Find(id), nullptr);
        }
        th().Step();
        // Looked for after a single step, because an effect leaves the scene in time; the 300
        // steps that follow are there to show that no bullet is left behind.
        EXPECT_TRUE(HasEffect("fx_mg_dismiss_red.prefab"));
        th().Step(300);
        colliders.Update();
        for (std::int32_t b : ids) {
            EXPECT_EQ(Find(b), nullptr) << b;
            EXPECT_EQ(colliders.GetCollider(std::to_string(b)), nullptr) << b;
        }
        EXPECT_TRUE(OfType("skill_actor").empty());
        EXPECT_EQ(Count(eng::LogKind::Warning, c.warning), 3);
        EXPECT_EQ(Count(eng::LogKind::Warning, "skill actor is already destroyed"), 0);
        // Equality with the whole list demands one destroy event per bullet, in spawn order. A
        // missing or repeated one fails here.
        EXPECT_EQ(destroys.got, ids);
    }
    // The recorder is a local, so the bus must let go of its address before the test returns.
    bus().UnRegisterHandler(std::string(MapEvent::NAME), heard);
}

// The bullet is removed from inside a callback of the very pass that walks the colliders. The
// world must get through that pass, and then through another one, without the removed collider.
TEST_F(SkillEventsTest, ABulletRemovedByTheManagerInsideTheColliderWorldsPassLeavesTheWorldSound) {
    Use(GUN);
    auto wall = std::make_shared<ClientAABBPhxCollider>("wall");
    wall->SetMask(4);
    wall->SetCollisionMask(2);
    // Centred at x 3, on the bullet's path from the origin along x. The length of 6 reaches beyond
    // it, so the bullet meets the wall before it would be dismissed.
    wall->SetBounds(eng::Bounds({3, 0, 0}, {1, 2, 4}));
    colliders.AddStaticCollider("wall", wall);
    Spawn(4, 322, 41, {0, 0, 0}, 6);
    ASSERT_TRUE(Arrived(Find(322)));
    // Moves first and tests for contact second, as a frame does, and stops as soon as the bullet
    // is gone.
    for (int i = 0; i < 60 && Find(322) != nullptr; ++i) {
        th().Step();
        colliders.Update(); // the hit ends the bullet and the manager removes it during this pass
    }
    EXPECT_EQ(Find(322), nullptr);
    EXPECT_TRUE(HasEffect("fx_mg_hit_red.prefab"));
    th().Step();
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider("322"), nullptr);
}

// Caster 99 does not exist, so its record is skipped without ending the list: 333, which comes
// after it, is still spawned, and three actors result.
TEST_F(SkillEventsTest, RespawnEventsSpawnEveryTanksProjectilesAndSkipUnusableRecords) {
    Use(SNIPER);
    std::vector<SkillActorSpawn> spawns = {SpawnRec(1, 330, 11), SpawnRec(4, 331, 41), SpawnRec(99, 332, 11),
                                           SpawnRec(1, 333, 11)};
    Map(SkillActorRespawnEvent(std::span<const SkillActorSpawn>(spawns), 1.0f));
    EXPECT_NE(Find(330), nullptr);
    EXPECT_NE(Find(331), nullptr);
    EXPECT_EQ(Find(332), nullptr);
    EXPECT_NE(Find(333), nullptr);
    EXPECT_EQ(OfType("skill_actor").size(), 3u);
    // A spawn reusing a live id replaces the actor.
    orn::Actor* before = Find(330);
    // The span covers only the first record, so 330 alone arrives a second time while its first
    // actor is still alive.
    Map(SkillActorRespawnEvent(std::span<const SkillActorSpawn>(spawns.data(), 1), 1.5f));
    EXPECT_EQ(Count(eng::LogKind::Warning, "replacing stale actor:330"), 1);
    EXPECT_NE(Find(330), nullptr);
    EXPECT_NE(Find(330), before);
}

// Only a skill actor's bounce shows an effect. The effects are counted once more at the end, after
// the bounces of a tank and of an unknown id, and there is still just the first.
TEST_F(SkillEventsTest, BouncesByActorKind) {
    Use({"skill_gun", "sniper_bounce", R"({"bullet_radius":0.2})",
         R"({"sfx_projectile":"fx_bounce_{0}.prefab","sfx_collision":"fx_bounce_hit.prefab"})"});
    Spawn(1, 340, 11, {2, 2, 0});
    ActorBounce b;
    b.ActorId = 340;
    b.ServerPosition = {2, 2, 0};
    b.ServerPreVelocity = {1, 0, 0};
    b.ServerPostVelocity = {-1, 0, 0};
    Map(ActorBounceEvent(b, 1.0f));
    ASSERT_TRUE(HasEffect("fx_bounce_hit.prefab"));
    orn::Actor* fx = OfType("effect").front();
    ASSERT_TRUE(Arrived(fx));
    // Server x and y become world x and z, so the bounce at (2, 2, 0) lies at world (2, 0, 2). The
    // effect stands 0.1 from it along the new velocity, at x 1.9, and faces that way.
    EXPECT_NEAR((fx->Go()->transform()->position() - eng::Vector3(1.9f, 0, 2)).magnitude(), 0, 1e-4);
    EXPECT_NEAR((fx->Go()->transform()->forward() - eng::Vector3(-1, 0, 0)).magnitude(), 0, 1e-4);
    // A tank bounces without effect; an unknown id is ignored.
    b.ActorId = 1;
    Map(ActorBounceEvent(b, 1.0f));
    b.ActorId = 9999;
    Map(ActorBounceEvent(b, 1.0f));
    EXPECT_EQ(OfType("effect").size(), 1u);
}

const SkillRow TURRET{
    "skill_gun", "machine_gun_summon",
    R"({"gun_radius":0.5,"gun_height":1,"bullet_speed":10,"bullet_radius":0.1,"explode_radius":0})",
    R"({"sfx_projectile":"fx_turret_{0}.prefab","sfx_bullet":"fx_turret_bullet_{0}.prefab"})"};

// Walks a summon through its events, with the messages for ids that do not fit in between: no
// actor at all, an actor without a summon component, and a turret that is already gone.
TEST_F(SkillEventsTest, SummonEventsReachTheSummonAndADestroyedTurretLeavesAtTheFramesEnd) {
    Use(TURRET);
    SkillSummonRespawn r;
    r.CasterId = 1;
    r.ActorId = 400;
    r.SkillId = 11;
    r.ServerPosition = {4, 4, 0};
    Map(SkillSummonRespawnEvent(std::span<const SkillSummonRespawn>(&r, 1), 1.0f));
    orn::Actor* turret = Find(400);
    ASSERT_NE(turret, nullptr);
    auto* comp = turret->CompMgr().GetComp<MachineGunSummonComp>();
    ASSERT_NE(comp, nullptr);
    // Readiness registers the box collider once.
    comp->SetReady(true);
    colliders.Update();
    EXPECT_NE(colliders.GetCollider("400"), nullptr);
    // The turret fires: its bullets come from its queue.
    SkillActorSpawn shot = SpawnRec(400, 401, 11, {4, 4, 0}, {0, 1, 0});
    shot.Length = 3;
    Map(SkillActorRespawnEvent(std::span<const SkillActorSpawn>(&shot, 1), 1.1f));
    ASSERT_NE(Find(401), nullptr);
    auto* l = dynamic_cast<ObjectPoolLoader*>(&Find(401)->Loader());
    EXPECT_EQ(l->ResName(), "fx_turret_bullet_blue.prefab");
    // Dismiss messages.
    Map(SkillSummonDismissEvent(SkillSummonDismiss(), 1.2f));
    EXPECT_EQ(Count(eng::LogKind::Error, "no summon actor id:0"), 1);
    SkillSummonDismiss dm;
    dm.ActorId = 1;
    Map(SkillSummonDismissEvent(dm, 1.2f));
    EXPECT_EQ(Count(eng::LogKind::Error, "no no summon comp:1"), 1);
    // Destroyed: still there during this frame, gone after it.
    SkillSummonDestroy d;
    d.ActorId = 400;
    Map(SkillSummonDestroyEvent(d, 1.3f));
    EXPECT_NE(Find(400), nullptr);
    // Has to be read before the step below: the component belongs to the actor, and the step
    // removes both.
    EXPECT_TRUE(comp->IsDead());
    th().Step();
    EXPECT_EQ(Find(400), nullptr);
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider("400"), nullptr);
    Map(SkillSummonDestroyEvent(d, 1.4f));
    EXPECT_EQ(Count(eng::LogKind::Error, "summon actor id:400"), 1);
}

// Takes a turret that has its object and animator through its whole life: ready, opened, firing,
// dismissed and dead. Unlike the turret without its animation, it stays for its death clip after
// the destroy event.
TEST_F(SkillEventsTest, AShippedTurretOpensFiresItsBulletsAndDiesThroughTheActorManager) {
    Use(SkillRow("skill_gun", "machine_gun_summon",
                 R"({"gun_radius":0.5,"gun_height":1,"bullet_speed":10,"bullet_radius":0.1,"max_hp":100})",
                 R"({"sfx_projectile":"fx_turret_{0}.prefab","sfx_bullet":"fx_turret_bullet_{0}.prefab","sfx_muzzle":"fx_mg_muzzle_{0}.prefab"})"));
    // Records the summon info events by id, so that exactly one add and one remove can be demanded
    // over the turret's life.
    struct Ids {
        std::vector<std::string> adds, removes;
        static void Add(void* self, const orn::Event& e) {
            if (auto* x = dynamic_cast<const AddSkillSummonInfoEvent*>(&e)) static_cast<Ids*>(self)->adds.push_back(x->id);
        }
        static void Remove(void* self, const orn::Event& e) {
            if (auto* x = dynamic_cast<const RemoveSkillSummonInfoEvent*>(&e))
                static_cast<Ids*>(self)->removes.push_back(x->id);
        }
    } ids;
    bus().RegisterHandler(std::string(AddSkillSummonInfoEvent::NAME), orn::EventMgr::EventHandler(&ids, &Ids::Add));
    bus().RegisterHandler(std::string(RemoveSkillSummonInfoEvent::NAME),
                          orn::EventMgr::EventHandler(&ids, &Ids::Remove));
    SkillSummonRespawn r;
    r.CasterId = 1;
    r.ActorId = 420;
    r.SkillId = 11;
    r.ServerPosition = {4, 4, 0};
    r.ServerForward = {0, 1, 0};
    Map(SkillSummonRespawnEvent(std::span<const SkillSummonRespawn>(&r, 1), 1.0f));
    orn::Actor* turret = Find(420);
    ASSERT_TRUE(Arrived(turret));
    auto* comp = turret->CompMgr().GetComp<MachineGunSummonComp>();
    auto* anim = turret->CompMgr().GetComp<MachineGunSummonAnimatorComp>();
    ASSERT_NE(anim->animator(), nullptr) << "the shipped template";
    EXPECT_EQ(comp->HP(), 100);
    SkillSummonReady ready;
    ready.ActorId = 420;
    Map(SkillSummonReadyEvent({ready}, 1.1f));
    EXPECT_TRUE(comp->Ready());
    // Gives the opening animation time to end; Opened and the single add event are looked for only
    // after that.
    th().StepFor(0.6);
    EXPECT_TRUE(anim->Opened);
    EXPECT_EQ(ids.adds, std::vector<std::string>{"420"});

    std::vector<SkillActorSpawn> shots;
    for (std::int32_t i = 0; i < 3; ++i) {
        SkillActorSpawn s = SpawnRec(420, 421 + i, 11, {4, 4, 0}, {1, 0, 0});
        s.Length = 2;
        // Offsets 0, 1, 0 for the three shots. The third repeats the first muzzle, so one event
        // with three bullets adds two muzzle effects and not three.
        s.CastOffsetIndex = i % 2;
        shots.push_back(s);
    }
    const std::size_t effects = OfType("effect").size();
    Map(SkillActorRespawnEvent(std::span<const SkillActorSpawn>(shots), 1.2f));
    for (std::int32_t i = 0; i < 3; ++i) ASSERT_NE(Find(421 + i), nullptr) << i;
    EXPECT_EQ(OfType("effect").size() - effects, 2u) << "both muzzles, once for the list";
    EXPECT_TRUE(anim->Atking);
    // The bullets need 0.2 seconds for a length of 2 at speed 10, so they have ended by now, and
    // the attack state has fallen back as well.
    th().StepFor(0.6);
    for (std::int32_t i = 0; i < 3; ++i) EXPECT_EQ(Find(421 + i), nullptr) << "ended at its path's end " << i;
    EXPECT_FALSE(anim->Atking);

    SkillSummonDismiss dm;
    dm.ActorId = 420;
    Map(SkillSummonDismissEvent(dm, 1.9f));
    SkillSummonDestroy d;
    d.ActorId = 420;
    // Dismissal and destruction come at the same moment. The turret is still there after 0.5
    // seconds and gone after 1.2, and the two messages together still give only one remove event.
    Map(SkillSummonDestroyEvent(d, 1.9f));
    th().StepFor(0.5);
    EXPECT_NE(Find(420), nullptr) << "the death clip runs";
    th().StepFor(0.7);
    EXPECT_EQ(Find(420), nullptr);
    EXPECT_EQ(ids.removes, std::vector<std::string>{"420"});
}

// The warning lasts for trigger_time, 0.4 seconds. The explosion is sized by explode_radius 2 and
// not by the trap's radius of 0.5.
const SkillRow TRAP{
    "skill_gun", "explode_trap", R"({"radius":0.5,"trigger_time":0.4,"explode_radius":2})",
    R"({"sfx_projectile":"fx_trap_{0}.prefab","sfx_warning":"fx_trap_warning_{0}.prefab","sfx_explode":"fx_explode_{0}_{1}.prefab"})"};

// The trap itself is not ended by its warning; it stays until the destroy event, which removes it
// at once and sets off the explosion at the given place.
TEST_F(SkillEventsTest, ATrapWarnsForItsTriggerTimeThenExplodesAndLeaves) {
    Use(TRAP);
    SkillSummonRespawn r;
    r.CasterId = 4;
    r.ActorId = 410;
    r.SkillId = 41;
    r.ServerPosition = {2, 3, 0};
    Map(SkillSummonRespawnEvent(std::span<const SkillSummonRespawn>(&r, 1), 1.0f));
    ASSERT_NE(Find(410), nullptr);
    SkillSummonWarning w;
    w.CasterId = 4;
    w.ActorId = 410;
    w.SkillId = 41;
    w.ServerPosition = {2, 3, 0};
    Map(SkillSummonWarningEvent(std::span<const SkillSummonWarning>(&w, 1), 1.1f));
    ASSERT_TRUE(HasEffect("fx_trap_warning_red.prefab"));
    // The id is kept and not the pointer, because the warning effect is expected to be gone at the
    // second look. The looks come after 0.2 and 0.5 seconds, on either side of 0.4.
    const std::string warnId = OfType("effect").front()->ID();
    th().StepFor(0.2);
    EXPECT_NE(scene().GetActor(std::string_view(warnId)), nullptr);
    th().StepFor(0.3);
    EXPECT_EQ(scene().GetActor(std::string_view(warnId)), nullptr);
    SkillSummonDestroy d;
    d.ActorId = 410;
    d.ServerPosition = {2, 3, 0};
    Map(SkillSummonDestroyEvent(d, 1.6f));
    EXPECT_EQ(Find(410), nullptr);
    EXPECT_TRUE(HasEffect("fx_explode_2_red.prefab"));
    colliders.Update();
    EXPECT_EQ(ExplosionColliders(), 1);
}

// Lists only two binding points, so offsets 0 and 1 have a fire point and 2 has none. The range of
// 4 is the jet's greatest length.
const SkillRow FLAME{"skill_gun",
                     "flame_thrower",
                     R"({"range":4})",
                     R"({"sfx_projectile":"fx_flame_{0}.prefab"})",
                     R"({"afx_projectile":{"name":"flame.ogg","volume":0.8}})",
                     "",
                     Strs{"Main1", "Main2"}};

// Covers the jet's whole course: an update before the start, the start, updates that set the
// length, a second start during the first, and the stop. Finding a jet goes by skill id and effect
// name, so a replaced jet can be followed only by its actor id.
TEST_F(SkillEventsTest, TheFlameJetStartsAtItsFirePointGrowsWithUpdatesAndFadesOutOnStop) {
    Use(FLAME);
    UseSounds({"flame.ogg"});
    auto* energy = local->Owner()->CompMgr().AddComp(std::make_unique<HoldTriggerSkillEnergyComp>());
    EffectHoldTriggerParam hold;
    hold.max_amount = 9;
    energy->AddHoldTriggerSkillEnergy(11, &hold);
    // Read back after the energy is added, so the check below needs only the difference: one
    // update uses up one unit.
    const int full = energy->energyDic().find(11)->second.energyCount;
    EffectStart start;
    start.CasterId = 1;
    start.SkillId = 11;
    start.CastOffsetIndex = 0;
    start.EffectId = 5;
    EffectUpdate early;
    early.EffectId = 5;
    early.EffectStart = start;
    Map(SkillEffectUpdateEvent(early, 0.9f)); // before the start: energy only
    EXPECT_EQ(energy->energyDic().find(11)->second.energyCount, full - 1);
    EXPECT_FALSE(mgr->HasSkillEffectActors(11));

    Map(SkillEffectStartEvent(start, 1.0f));
    orn::Actor* jet = mgr->GetSkillEffectActor(11, "fx_flame_blue.prefab");
    ASSERT_NE(jet, nullptr);
    ASSERT_TRUE(Arrived(jet));
    auto* comp = jet->CompMgr().GetComp<FlameThrowerSFXComp>();
    eng::Transform* point = local->HangingPoint()->GetFireTransform("Main1");
    th().Step(2);
    const auto loops = Plays("flame.ogg");
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_TRUE(loops[0].loop);
    EXPECT_EQ(comp->PosTarget(), point);
    EXPECT_EQ(comp->Length(), 0.0f);
    // |w| is the fire point's ground offset; at the fire point: range x |w| / (range + |w|).
    struct Case {
        eng::Vector3 server;
        float want;
    };
    eng::Vector3 ground = point->position() - local->Go()->transform()->position();
    ground.y = 0;
    const float w = ground.magnitude();
    ASSERT_GT(w, 0.5f);
    // The expected length is range x d / (range + |w|), at most range, where d is the server
    // position's distance from the tank at the origin. With |w| = 1 a target at the fire point
    // gives 4 x 1 / 5 = 0.8 and one at distance 5 gives the full 4. A target at 30 stays at 4, and
    // one at the tank itself gives 0.
    const Case cases[] = {{{point->position().x, point->position().z, 0}, 4 * w / (4 + w)},
                          {{0, 4 + w, 0}, 4},
                          {{0, 30, 0}, 4},
                          {{0, 0, 0}, 0}};
    for (const auto& c : cases) {
        EffectUpdate u;
        u.EffectId = 5;
        u.EffectStart = start;
        u.ServerPosition = c.server;
        Map(SkillEffectUpdateEvent(u, 1.1f));
        EXPECT_NEAR(comp->Length(), c.want, 1e-4) << c.server.y;
    }
    // A second start replaces the first, which fades out and is removed by its id.
    const std::string firstId = jet->ID();
    Map(SkillEffectStartEvent(start, 1.2f));
    orn::Actor* second = mgr->GetSkillEffectActor(11, "fx_flame_blue.prefab");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->ID(), firstId);
    // comp still belongs to the first jet. That jet stays in the scene while it fades, even though
    // the lookup by name already returns the second.
    EXPECT_TRUE(comp->Fading());
    EXPECT_NE(scene().GetActor(std::string_view(firstId)), nullptr);
    th().StepFor(1.2);
    EXPECT_EQ(scene().GetActor(std::string_view(firstId)), nullptr);
    // The stop fades the jet; the registry drops the skill at once, the scene after the fade.
    const std::string secondId = second->ID();
    EffectStop stop;
    stop.EffectId = 5;
    stop.EffectStart = start;
    // The first jet may have stopped its own loop by now, so the check asks for a further stop and
    // not for a fixed number.
    const std::size_t stopsBefore = Stops("flame.ogg").size();
    Map(SkillEffectStopEvent(stop, 2.0f));
    EXPECT_GT(Stops("flame.ogg").size(), stopsBefore);
    EXPECT_FALSE(mgr->HasSkillEffectActors(11));
    EXPECT_NE(scene().GetActor(std::string_view(secondId)), nullptr);
    th().StepFor(1.2);
    EXPECT_EQ(scene().GetActor(std::string_view(secondId)), nullptr);
    const auto& calls = local->tankRoot()->sceneObject()->GetComponent<eng::Animator>()->calls();
    // There were two starts but only one stop, and the attack animation ends once. Replacing a jet
    // must not switch it off.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetBool:loop_atk=false"), 1);
}

// Offset 2 is one past the two points of FLAME. The tank still goes into its attack, but with no
// fire point there is neither a jet nor an entry for the skill.
TEST_F(SkillEventsTest, AStartBeyondTheBindingPointsAnimatesButBuildsNoJet) {
    Use(FLAME);
    EffectStart start;
    start.CasterId = 1;
    start.SkillId = 11;
    start.CastOffsetIndex = 2;
    Map(SkillEffectStartEvent(start, 1.0f));
    EXPECT_FALSE(mgr->HasSkillEffectActors(11));
    EXPECT_TRUE(OfType("effect").empty());
    EXPECT_TRUE(local->Atking());
    // A stop of another effect type changes nothing else.
    EffectStop stop;
    stop.EffectStart = start;
    // Turns the stop to skill 12, whose row has an empty effect type, so the flame's stop does not
    // apply to it.
    stop.EffectStart->SkillId = 12;
    Map(SkillEffectStopEvent(stop, 2.0f));
    EXPECT_TRUE(OfType("effect").empty());
}

// Three effects come from two sources: the respawn through a map event, the death and the landing
// through the animation dispatcher. The names are compared as written, including the capital P in
// the death effect.
TEST_F(SkillEventsTest, EffectsOfEarlierPartsAppearAndLeaveWhenTheirParticlesStop) {
    Use(SNIPER);
    ActorRespawn r;
    r.ActorId = 4;
    r.HP = 100;
    Map(ActorRespawnEvent(r, 1.0f));
    ASSERT_TRUE(HasEffect("fx_p_CommonTankRespawn.prefab"));
    auto& dispatcher = orn::AnimationEventDispatcher::Instance();
    // The dispatcher passes its arguments as std::any, which gives a value back only as the exact
    // type that was stored. The tank's root object goes in, and both emits use the same one.
    const std::any arg = other->tankRoot()->sceneObject();
    dispatcher.Emit(orn::AnimationEvents::TANK_DEAD_TRIGGER_GFX, orn::AnimEventArgs(&arg, 1));
    dispatcher.Emit(orn::AnimationEvents::TANK_BIRTH_LAND, orn::AnimEventArgs(&arg, 1));
    EXPECT_TRUE(HasEffect("fx_P_CommonTankDeath.prefab"));
    EXPECT_TRUE(HasEffect("fx_p_CommonTankLandingSmoke.prefab"));
    EXPECT_EQ(OfType("effect").size(), 3u);
    // The bound of 120 steps turns an effect that never leaves into a failure.
    EXPECT_TRUE(th().StepUntil([&] { return OfType("effect").empty(); }, 120));
}

const SkillRow TELEPORT{
    "skill_gun", "teleport", R"({"distance":3})",
    R"({"sfx_teleport_begin":"fx_teleport_begin.prefab","sfx_teleport_end":"fx_teleport_end.prefab"})"};

// The end of the cast shows the first effect, and the teleport event shows the second and moves
// the tank. Both name tank 4, so the work falls to the caster's component and not to the local
// tank's.
TEST_F(SkillEventsTest, TheCastEndAndTheTeleportReachTheCastersComponent) {
    Use(TELEPORT);
    ActorCastSkill cast;
    cast.CasterId = 4;
    cast.SkillId = 41;
    bus().EmitEvent(EndCastSkillEvent(std::make_shared<const SCEndCastSkillData>(cast)));
    EXPECT_TRUE(HasEffect("fx_teleport_begin.prefab"));
    BattleActorMoveStatus st;
    st.ActorId = 4;
    // Lies 10 units from the tank's start at (10, 0), more than the configured distance of 3. The
    // server's position is thus taken as it is; the body works in server coordinates, so its y
    // becomes 6.
    st.ServerPosition = {2, 6, 0};
    st.ServerForward = {1, 0, 0};
    Map(SkillTeleportEvent(41, st, 1.0f));
    EXPECT_TRUE(HasEffect("fx_teleport_end.prefab"));
    EXPECT_NEAR(other->entityComp()->Body()->Position().y, 6, 1e-3);
}

} // namespace
} // namespace skarn

// The skill half of the actor factory: projectiles by effect type, the client-flown machine-gun bullet,
// summons, warnings and stale ids.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/math/ValueExtension.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/EffectBounds.h"
#include "game/battle/skills/EntityBezierTweenerComp.h"
#include "game/battle/skills/SkillActorComps.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

using test::SkillSpec;

// Lists the component ids in the order the manager holds them. The tests compare the whole vector,
// so a component that is missing, added twice or added in another place fails them.
std::vector<std::string> Ids(orn::Actor& a) {
    std::vector<std::string> ids;
    for (const auto& c : a.CompMgr().Components())
        ids.push_back(c->ID());
    return ids;
}
std::string ResOf(orn::Actor& a) {
    auto* l = dynamic_cast<ObjectPoolLoader*>(&a.Loader());
    return l ? l->ResName() : std::string("<none>");
}

// Builds an effects record with a single field filled in. The member pointer fixes both the record
// class and the field, so &SniperBulletSFX::sfx_projectile makes a SniperBulletSFX whose other
// fields keep their defaults.
template <class S> std::shared_ptr<S> Sfx(std::string S::*field, std::string v) {
    auto s = std::make_shared<S>();
    (*s).*field = std::move(v);
    return s;
}

// Records the destroy events the bullets raise on the game bus.
struct Destroys {
    // Holds one pair of actor id and server time per destroy event, in order of arrival. Tests
    // that fly several bullets clear it between them, so that its size answers for one bullet
    // alone.
    std::vector<std::pair<std::int32_t, float>> got;
    // Static with an untyped self because the bus takes a plain function and a context pointer.
    // The handler is registered under the MapEvent name, so the cast picks out the destroy events
    // and lets other events pass unrecorded.
    static void On(void* self, const orn::Event& e) {
        if (auto* d = dynamic_cast<const SkillActorDestroyEvent*>(&e)) {
            static_cast<Destroys*>(self)->got.emplace_back(d->Mes.ActorId, d->ServerTime);
        }
    }
};

// Holds two casters whose skills resolve to different resource names: actors cast by player 1
// expect "blue" in place of {0}, those cast by player 4 expect "red". Actors come in two kinds of
// ownership: those given to Keep belong to the fixture, those given to AddActor belong to the
// scene.
class SkillFactoryTest : public test::SkillFixture {
protected:
    SkillFactoryTest() {
        // Resets the factory's static state first, so that nothing left by an earlier test reaches
        // this one.
        ActorFactory::ResetForTest();
        AddTank(1, {0, 0, 0});
        AddTank(4, {10, 0, 0});
        bus().RegisterHandler(std::string(MapEvent::NAME),
                              orn::EventMgr::EventHandler(&destroys, &Destroys::On));
    }
    ~SkillFactoryTest() override {
        // Kept actors were not handed to the scene, so the fixture has to end them itself. This
        // runs in the destructor body, while the members and the base fixture with its collider
        // world still exist.
        for (auto& a : built)
            a->OnDestroy();
    }
    // Takes ownership and hands back a plain pointer. That pointer survives later calls, because
    // growth of the vector moves the unique_ptrs and not the actors. A null actor is passed on as
    // null without being stored, so the caller can assert on it and the destructor needs no check.
    orn::Actor* Keep(std::unique_ptr<orn::Actor> a) {
        if (!a) return nullptr;
        built.push_back(std::move(a));
        return built.back().get();
    }
    // The default speed of 24 goes with FlyingBullet's default length of 12 to give a flight of 12
    // / 24 = 0.5 seconds, the figure the timing tests rely on.
    static SkillSpec Gun(bool penetration = false, float speed = 24,
                         std::string type = "machine_gun_common") {
        SkillSpec s;
        s.effectType = type;
        // The dual gun has a parameter class of its own, so the record has to be built as that
        // class; the fields set are the same in both branches.
        if (type == "machine_gun_dual") {
            auto p = std::make_shared<machine_gun_dual>();
            p->bullet_speed = speed, p->penetration = penetration, p->bullet_radius = 0.2f;
            s.effect = p;
        } else {
            auto p = std::make_shared<machine_gun_common>();
            p->bullet_speed = speed, p->penetration = penetration, p->bullet_radius = 0.2f;
            s.effect = p;
        }
        s.sfx = Sfx(&MachineGunBulletSFX::sfx_projectile, "fx_mg_bullet_{0}.prefab");
        return s;
    }
    // A flying bullet of player 1 (id 500) from server (2, 3, 0) along server x, of length 12.
    orn::Actor* FlyingBullet(const SkillSpec& s, float length = 12) {
        // Server coordinates have the height last, client coordinates have it in the middle:
        // server (2, 3, 0) becomes client (2, 0, 3), and server forward (1, 0, 0) stays along
        // client x.
        auto rec = SpawnRec(1, 500, 11, {2, 3, 0}, {1, 0, 0});
        rec.Length = length;
        // The scene takes ownership here, so a bullet made this way must not be passed to Keep as
        // well. Tests that need the id again remove it through the scene.
        orn::Actor* a = scene().AddActor(ActorFactory::CreateSkillActor(Spawn(rec, s)));
        EXPECT_TRUE(Arrived(a));
        return a;
    }
    Destroys destroys;
    std::vector<std::unique_ptr<orn::Actor>> built;
};

TEST_F(SkillFactoryTest, ServerSynchronisedProjectilesByEffectType) {
    // The component order shared by the sniper-like projectiles. The empty third entry is a slot
    // that the helper "with" fills with the component that differs between types.
    const std::vector<std::string> plain = {"EntityComp", "ClientSpherePhxColliderComp", "",
                                            "ServerStateComp"};
    struct Case {
        std::string type;
        std::shared_ptr<const EffectParam> effect;
        std::shared_ptr<const SFXParam> sfx;
        std::vector<std::string> comps;
        // The expected ControlRotationConstraintXZ. In the table it is true for the grenade and
        // the nova and false for the rest, including the artillery shell, which otherwise shares
        // the grenade's component list.
        bool xz;
        std::string res;
    };
    auto sniper = [] {
        auto p = std::make_shared<sniper_common>();
        p->bullet_radius = 0.3f;
        return p;
    };
    auto sling = [] {
        auto p = std::make_shared<grenade>();
        p->radius = 0.6f;
        return p;
    };
    auto art = std::make_shared<artillery>();
    art->radius = 0.6f;
    auto nv = std::make_shared<nova>();
    nv->radius = 0.8f;
    auto snSfx = Sfx(&SniperBulletSFX::sfx_projectile, "fx_sn_bullet_{0}.prefab");
    const auto with = [&](std::string c) {
        auto v = plain;
        v[2] = std::move(c);
        return v;
    };
    // Here the collider and the ball component come before EntityComp, unlike in the plain list,
    // so this list is written out in full and not made with the helper.
    const std::vector<std::string> ball = {"ClientSpherePhxColliderComp", "SlingBallComp", "EntityComp",
                                           "ServerStateComp"};
    std::vector<Case> cases;
    for (const char* t : {"sniper_common", "sniper_burst", "sniper_dual", "sniper_dual_burst", "sniper_air",
                          "sniper_charge"}) {
        cases.push_back({t, sniper(), snSfx, with("SniperBulletComp"), false, "fx_sn_bullet_blue.prefab"});
    }
    cases.push_back({"sniper_bounce", sniper(),
                     Sfx(&SniperBounceBulletSFX::sfx_projectile, "fx_bounce_{0}.prefab"),
                     with("SniperBulletComp"), false, "fx_bounce_blue.prefab"});
    cases.push_back({"artillery", art, Sfx(&SlingBombSFX::sfx_projectile, "fx_sling_ball_{0}.prefab"), ball,
                     false, "fx_sling_ball_blue.prefab"});
    cases.push_back({"grenade", sling(), Sfx(&SlingBombSFX::sfx_projectile, "fx_sling_ball_{0}.prefab"), ball,
                     true, "fx_sling_ball_blue.prefab"});
    cases.push_back({"flag_missile", sniper(), Sfx(&FlagMissileSFX::sfx_projectile, "fx_flag_{0}.prefab"),
                     with("FlagMissileComp"), false, "fx_flag_blue.prefab"});
    cases.push_back({"air_strike", sniper(), Sfx(&AirStrikeSFX::sfx_projectile, "fx_as_missile_{0}.prefab"),
                     with("AirStrikeMissileComp"), false, "fx_as_missile_blue.prefab"});
    cases.push_back({"nova",
                     nv,
                     Sfx(&NovaSFX::sfx_projectile, "fx_nova_{0}.prefab"),
                     {"ClientSpherePhxColliderComp", "NovaComp", "EntityComp", "ServerStateComp"},
                     true,
                     "fx_nova_blue.prefab"});
    std::int32_t id = 600;
    for (const auto& c : cases) {
        // Each case gets its own id, counting up from 601. The actors all stay alive until the end
        // of the test and are looked up in the collider world by id, so a repeated id would mix
        // them up.
        ++id;
        auto rec = SpawnRec(1, id, 11, {4, 7, 1}, {0, 1, 0});
        orn::Actor* a =
            Keep(ActorFactory::CreateSkillActor(Spawn(rec, {c.type, c.effect, c.sfx, nullptr, nullptr})));
        ASSERT_NE(a, nullptr) << c.type;
        EXPECT_EQ(a->ID(), std::to_string(id)) << c.type;
        EXPECT_EQ(a->Type().value_or(""), "skill_actor") << c.type;
        EXPECT_EQ(Ids(*a), c.comps) << c.type;
        EXPECT_EQ(ResOf(*a), c.res) << c.type;
        auto* entity = a->CompMgr().GetComp<EntityComp>();
        EXPECT_EQ(entity->ControlRotationConstraintXZ, c.xz) << c.type;
        ASSERT_NE(entity->Body(), nullptr) << c.type;
        // The physics body works in the server's ground plane: server (4, 7, 1) gives body x 4 and
        // y 7. The collider further down lives in client space, where the same point is (4, 1, 7).
        EXPECT_NEAR(entity->Body()->Position().x, 4, 1e-4) << c.type;
        EXPECT_NEAR(entity->Body()->Position().y, 7, 1e-4) << c.type;
        auto* cc = a->CompMgr().GetComp<ClientSpherePhxColliderComp>();
        auto* sphere = cc->SphereCollider();
        EXPECT_EQ(sphere->ID(), std::to_string(id)) << c.type;
        EXPECT_EQ(sphere->Sphere.center, eng::Vector3(4, 1, 7)) << c.type;
        // The expected radius comes from the helper because the records name the field
        // differently: bullet_radius for the sniper, radius for the grenade, artillery and nova.
        // The literal 0.3 checked after the loop keeps an error in the helper from going
        // unnoticed.
        EXPECT_FLOAT_EQ(sphere->Sphere.radius, EffectParamHelper::GetBulletRadius(c.effect.get())) << c.type;
        EXPECT_EQ(sphere->Mask, 128) << c.type;
        EXPECT_EQ(sphere->CollisionMask, 16) << c.type;
        EXPECT_FALSE(cc->Static) << c.type;
        // Started: its collider is in the world under the actor's id.
        colliders.Update();
        EXPECT_EQ(colliders.GetCollider(std::to_string(id)), sphere) << c.type;
    }
    EXPECT_FLOAT_EQ(
        built.front()->CompMgr().GetComp<ClientSpherePhxColliderComp>()->SphereCollider()->Sphere.radius,
        0.3f);
    // Ending the actor must also take its collider out of the world; the lookup is made after an
    // Update. The variable id still holds the last case's value, which is the actor at the back of
    // the list.
    built.back()->OnDestroy();
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider(std::to_string(id)), nullptr);
    // Drops the actor that was ended by hand, so that the fixture's destructor does not call
    // OnDestroy on it a second time.
    built.pop_back();
}

TEST_F(SkillFactoryTest, NoOtherOrUnusableGivesNoActor) {
    auto snSfx = Sfx(&SniperBulletSFX::sfx_projectile, "fx_sn_bullet_{0}.prefab");
    // The effects record is a usable one, so the effect type alone decides. "trace_mine" is a
    // known type, but it is built by CreateSkillSummon and so must be refused here.
    for (const char* t : {"", "flame_thrower", "teleport", "throw_ball", "trace_mine"}) {
        EXPECT_EQ(ActorFactory::CreateSkillActor(
                      Spawn(SpawnRec(1, 700, 11), {t, nullptr, snSfx, nullptr, nullptr})),
                  nullptr)
            << t;
    }
    // A caster that is not in the scene.
    EXPECT_EQ(ActorFactory::CreateSkillActor(Spawn(SpawnRec(99, 701, 11), {"sniper_common", nullptr, snSfx})),
              nullptr);
    EXPECT_EQ(ActorFactory::CreateSkillActor(nullptr), nullptr);
    // Records of another class than the builder reads.
    th().ClearLines();
    EXPECT_EQ(ActorFactory::CreateSkillActor(Spawn(
                  SpawnRec(1, 702, 11), {"sniper_common", nullptr,
                                         Sfx(&MachineGunBulletSFX::sfx_projectile, "x"), nullptr, nullptr})),
              nullptr);
    // The reverse mismatch: the effects record fits the machine gun, but the parameters are a
    // sniper's.
    auto gun = Gun();
    gun.effect = std::make_shared<sniper_common>();
    EXPECT_EQ(ActorFactory::CreateSkillActor(Spawn(SpawnRec(1, 703, 11), gun)), nullptr);
    // The warning names the effect type, so the two refusals can be counted apart: one each, and
    // neither may be logged twice.
    EXPECT_EQ(Count(eng::LogKind::Warning, "unexpected skill params:sniper_common"), 1);
    EXPECT_EQ(Count(eng::LogKind::Warning, "unexpected skill params:machine_gun_common"), 1);
    EXPECT_EQ(scene().GetActor(std::string_view("702")), nullptr);
}

// A bullet whose length is not a number or leaves the map is refused: its flight would be unbounded.
TEST_F(SkillFactoryTest, ABulletWithoutAUsableLengthIsRefused) {
    // The map's diagonal is the longest straight line that fits on it, so it bounds the length.
    // One unit more is refused below, one unit less still flies at the end of the test.
    const float reach = std::hypot(model->MapData->width, model->MapData->height);
    for (float length : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -1.0f, 1e30f, reach + 1}) {
        SCOPED_TRACE(length);
        th().ClearLines();
        auto rec = SpawnRec(1, 500, 11, {2, 3, 0}, {1, 0, 0});
        rec.Length = length;
        EXPECT_EQ(ActorFactory::CreateSkillActor(Spawn(rec, Gun())), nullptr);
        EXPECT_EQ(Count(eng::LogKind::Warning, "bad bullet length:500"), 1);
    }
    EXPECT_NE(FlyingBullet(Gun(), reach - 1), nullptr);
}

TEST_F(SkillFactoryTest, TheMachineGunBulletFliesItsLengthAtItsSpeedAndEndsItselfOnce) {
    orn::Actor* a = FlyingBullet(Gun());
    ASSERT_NE(a, nullptr);
    // The bullet has neither EntityComp nor ServerStateComp, unlike the server-driven projectiles
    // above: a tween moves it on the client.
    EXPECT_EQ(Ids(*a), (std::vector<std::string>{"EntityBezierTweenerComp", "ClientSpherePhxColliderComp",
                                                 "MachineGunBulletComp", "AutoForwardComp"}));
    EXPECT_EQ(ResOf(*a), "fx_mg_bullet_blue.prefab");
    auto* cc = a->CompMgr().GetComp<ClientSpherePhxColliderComp>();
    EXPECT_EQ(cc->SphereCollider()->Mask, 2);
    // 125 is 1 + 4 + 8 + 16 + 32 + 64, so the bullet's own bit 2 and the projectiles' bit 128 are
    // left out. Bit 16 is let through here, yet the bullet does not stop at it, as the table in
    // the next test shows.
    EXPECT_EQ(cc->SphereCollider()->CollisionMask, 125);
    EXPECT_FLOAT_EQ(cc->SphereCollider()->Sphere.radius, 0.2f);
    EXPECT_EQ(cc->SphereCollider()->Sphere.center, eng::Vector3(2, 0, 3));
    auto* tw = a->CompMgr().GetComp<EntityBezierTweenerComp>()->bezierTweener();
    ASSERT_NE(tw, nullptr);
    // Length over speed: 12 / 24 = 0.5 seconds.
    EXPECT_FLOAT_EQ(tw->duration, 0.5f);
    EXPECT_EQ(tw->from, eng::Vector3(2, 0, 3));
    // The end is the start plus forward times length: x 2 + 12 = 14. The first control point is
    // the midpoint, x 8, and the second is the end itself, so the curve is a straight line.
    EXPECT_EQ(tw->to, eng::Vector3(14, 0, 3));
    ASSERT_EQ(tw->controlPoints.size(), 2u);
    EXPECT_EQ(tw->controlPoints[0], eng::Vector3(8, 0, 3));
    EXPECT_EQ(tw->controlPoints[1], eng::Vector3(14, 0, 3));
    EXPECT_NEAR((a->Go()->transform()->forward() - eng::Vector3(1, 0, 0)).magnitude(), 0, 1e-4);
    // At 0.3 of 0.5 seconds the bullet is under way and must not have reported its end. The second
    // step brings the clock to 0.6, past the end, and exactly one event may have been raised by
    // then.
    th().StepFor(0.3);
    EXPECT_TRUE(destroys.got.empty());
    EXPECT_GT(a->Go()->transform()->position().x, 2.0f);
    th().StepFor(0.3);
    ASSERT_EQ(destroys.got.size(), 1u);
    // The bullet ends on the client, and the event it raises carries a server time of 0.
    EXPECT_EQ(destroys.got[0], std::make_pair(500, 0.0f));
    EXPECT_NEAR(a->Go()->transform()->position().x, 14.0f, 1e-3);
    EXPECT_FALSE(a->Go()->activeSelf());
    // Running out of length is not a hit: the event is raised and the object is hidden, but the
    // flag stays false.
    EXPECT_FALSE(a->CompMgr().GetComp<MachineGunBulletComp>()->Hit);
    // A hit after the end changes nothing.
    auto tank = std::make_shared<ClientSpherePhxCollider>("4");
    tank->SetMask(1);
    // Raises the contact directly, without the collider world. Mask 1 would stop a bullet in
    // flight, so this shows that an ended bullet neither reports again nor turns its end into a
    // hit.
    cc->Collider->OnCollideEnterEvent.Raise(*tank);
    EXPECT_EQ(destroys.got.size(), 1u);
    EXPECT_FALSE(a->CompMgr().GetComp<MachineGunBulletComp>()->Hit);
}

// Runs every mask against a normal and a penetrating bullet. Masks 1 and 64 are the two where the
// answers differ; 12 combines 4 and 8 to show that masks are tested bit by bit and not for
// equality.
TEST_F(SkillFactoryTest, HitsStopAtTanksTurretsBarriersAndBasesButPenetrationPassesTanksAndTurrets) {
    struct Case {
        int mask;
        bool stops;
        bool stopsPenetrating;
    };
    const Case cases[] = {{1, true, false},    {64, true, false},   {4, true, true},    {8, true, true},
                          {12, true, true},    {32, true, true},    {16, false, false}, {2, false, false},
                          {128, false, false}, {256, false, false}, {0, false, false}};
    std::int32_t n = 0;
    for (bool pen : {false, true}) {
        for (const auto& c : cases) {
            destroys.got.clear();
            // The counter runs on across both passes, so the 22 bullets get the ids 800 to 821 and
            // none is reused.
            auto rec = SpawnRec(1, 800 + n++, 11, {0, 0, 0}, {1, 0, 0});
            rec.Length = 12;
            orn::Actor* a = scene().AddActor(ActorFactory::CreateSkillActor(Spawn(rec, Gun(pen))));
            ASSERT_TRUE(Arrived(a));
            auto other = std::make_shared<ClientSpherePhxCollider>("77");
            other->SetMask(c.mask);
            a->CompMgr().GetComp<ClientSpherePhxColliderComp>()->Collider->OnCollideEnterEvent.Raise(*other);
            const bool want = pen ? c.stopsPenetrating : c.stops;
            // One contact must have three matching effects: an event raised, the flag set and the
            // object hidden. When the mask does not stop the bullet, none of the three may happen.
            EXPECT_EQ(destroys.got.size(), want ? 1u : 0u) << c.mask << (pen ? " penetrating" : "");
            EXPECT_EQ(a->CompMgr().GetComp<MachineGunBulletComp>()->Hit, want) << c.mask;
            EXPECT_EQ(a->Go()->activeSelf(), !want) << c.mask;
            // The caster's own collider never counts.
            auto own = std::make_shared<ClientSpherePhxCollider>("1");
            // The collider id "1" is the caster's, and mask 4 stops even a penetrating bullet, so
            // the id alone can be the reason why this contact is ignored.
            own->SetMask(4);
            destroys.got.clear();
            // Checked just for bullets still in flight. One that has already hit ignores further
            // contacts, so the check would pass there without proving anything.
            if (!want) {
                a->CompMgr().GetComp<ClientSpherePhxColliderComp>()->Collider->OnCollideEnterEvent.Raise(
                    *own);
                EXPECT_TRUE(destroys.got.empty()) << c.mask;
            }
            scene().RemoveActor(std::string_view(a->ID()));
        }
    }
}

TEST_F(SkillFactoryTest, ABulletThroughTheColliderWorldStopsAtABarrier) {
    auto wall = std::make_shared<ClientAABBPhxCollider>("wall");
    wall->SetMask(4);
    // The masks have to match in both directions: the wall's mask 4 is part of the bullet's 125,
    // and the wall accepts the bullet's mask 2.
    wall->SetCollisionMask(2);
    wall->SetBounds(eng::Bounds({6, 0, 3}, {1, 2, 4}));
    colliders.AddStaticCollider("wall", wall);
    orn::Actor* a = FlyingBullet(Gun());
    // Each turn moves the bullet and then lets the collider world look for contacts. The loop
    // stops at the first destroy event; the limit of 60 keeps a bullet that never ends from
    // hanging the test.
    for (int i = 0; i < 60 && destroys.got.empty(); ++i) {
        th().Step();
        colliders.Update();
    }
    ASSERT_EQ(destroys.got.size(), 1u);
    EXPECT_TRUE(a->CompMgr().GetComp<MachineGunBulletComp>()->Hit);
    // Tells a stop at the wall, centred on x 6, from a flight to the full length, which would end
    // at x 14 and raise the same event.
    EXPECT_LT(a->Go()->transform()->position().x, 8.0f);
}

TEST_F(SkillFactoryTest, ABadBulletSpeedEndsTheBulletOnItsFirstFrame) {
    // Zero, negative, no number, or so slow (a denormal) that the flight would outlast the bound.
    for (float speed : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e-39f,
                        std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(speed);
        th().ClearLines();
        destroys.got.clear();
        orn::Actor* a = FlyingBullet(Gun(false, speed));
        ASSERT_NE(a, nullptr);
        // The bullet is still created, unlike one with a bad length: the speed is reported and the
        // duration becomes zero or less, so it ends through its usual path and raises its destroy
        // event once.
        EXPECT_EQ(Count(eng::LogKind::Warning, "bad bullet speed:500"), 1);
        EXPECT_LE(a->CompMgr().GetComp<EntityBezierTweenerComp>()->duration, 0.0f);
        th().Step(2);
        ASSERT_EQ(destroys.got.size(), 1u);
        EXPECT_FALSE(a->Go()->activeSelf());
        // The next speed reuses id 500, so this bullet has to leave the scene first.
        scene().RemoveActor(std::string_view(a->ID()));
    }
    // The slowest speed kept flies the length within the bound.
    orn::Actor* slow = FlyingBullet(Gun(false, static_cast<float>(12 / MAX_EFFECT_SECONDS) * 1.001f));
    ASSERT_NE(slow, nullptr);
    // The speed lies 0.1 percent above length / MAX_EFFECT_SECONDS, so the duration comes out just
    // under the bound. The tolerance covers that small gap.
    EXPECT_NEAR(slow->CompMgr().GetComp<EntityBezierTweenerComp>()->duration, MAX_EFFECT_SECONDS, 0.1);
}

// The machine_gun_summon record serves two actors. Here CreateSkillActor builds a bullet from
// bullet_speed and sfx_bullet; in the summons test CreateSkillSummon builds the turret from the
// gun fields and sfx_projectile.
TEST_F(SkillFactoryTest, TheTurretsBulletsReadTheSummonRecordAndItsBulletTemplate) {
    SkillSpec s;
    s.effectType = "machine_gun_summon";
    auto p = std::make_shared<machine_gun_summon>();
    p->bullet_speed = 10, p->bullet_radius = 0.1f, p->penetration = true;
    s.effect = p;
    s.sfx = Sfx(&MachineGunSummonSFX::sfx_bullet, "fx_turret_bullet_{0}.prefab");
    auto rec = SpawnRec(1, 900, 11, {0, 0, 0}, {0, 1, 0});
    rec.Length = 5;
    orn::Actor* a = Keep(ActorFactory::CreateSkillActor(Spawn(rec, s)));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ResOf(*a), "fx_turret_bullet_blue.prefab");
    // Length 5 at speed 10 gives 0.5 seconds, which shows that the speed was read from the summon
    // record.
    EXPECT_FLOAT_EQ(a->CompMgr().GetComp<EntityBezierTweenerComp>()->duration, 0.5f);
}

TEST_F(SkillFactoryTest, SummonsByEffectType) {
    struct Case {
        std::string type;
        std::shared_ptr<const EffectParam> effect;
        std::shared_ptr<const SFXParam> sfx;
        std::vector<std::string> comps;
        std::string res;
    };
    auto mine = std::make_shared<trace_mine>();
    mine->mine_radius = 0.5f, mine->mine_height = 0.4f;
    auto trap = std::make_shared<explode_trap>();
    trap->radius = 0.7f;
    auto gun = std::make_shared<machine_gun_summon>();
    gun->gun_radius = 0.6f, gun->gun_height = 1.2f;
    const Case cases[] = {
        {"trace_mine",
         mine,
         Sfx(&TraceMineSFX::sfx_projectile, "fx_mine_{0}.prefab"),
         {"EntityComp", "ClientSpherePhxColliderComp", "TraceMineComp", "ServerStateComp"},
         "fx_mine_red.prefab"},
        {"explode_trap",
         trap,
         Sfx(&ExplodeTrapSFX::sfx_projectile, "fx_trap_{0}.prefab"),
         {"ExplodeTrapComp", "EntityComp", "ServerStateComp"},
         "fx_trap_red.prefab"},
        {"machine_gun_summon",
         gun,
         Sfx(&MachineGunSummonSFX::sfx_projectile, "fx_turret_{0}.prefab"),
         {"ClientAABBPhxColliderComp", "MachineGunSummonAnimatorComp", "MachineGunSummonComp", "EntityComp",
          "ServerStateComp"},
         "fx_turret_red.prefab"},
    };
    std::int32_t id = 950;
    for (const auto& c : cases) {
        SkillSummonRespawn r;
        // Player 4 casts here, so {0} has to become "red" where the projectile tests expect
        // "blue".
        r.CasterId = 4;
        r.ActorId = ++id;
        r.SkillId = 41;
        r.ServerPosition = {3, 5, 0};
        r.ServerForward = {0, 1, 0};
        orn::Actor* a = Keep(ActorFactory::CreateSkillSummon(Summon(r, {c.type, c.effect, c.sfx})));
        ASSERT_NE(a, nullptr) << c.type;
        EXPECT_EQ(a->Type().value_or(""), "skill_summon") << c.type;
        EXPECT_EQ(Ids(*a), c.comps) << c.type;
        EXPECT_EQ(ResOf(*a), c.res) << c.type;
        auto* e = a->CompMgr().GetComp<EntityComp>();
        EXPECT_TRUE(e->ControlRotationConstraintXZ) << c.type;
        // Summons share a centre offset of half a unit downwards. The turret's box collider
        // component carries the same offset, so the two must be changed together.
        EXPECT_EQ(e->EntityCenter, eng::Vector3(0, -0.5f, 0)) << c.type;
        ASSERT_NE(e->Body(), nullptr);
        EXPECT_NEAR(e->Body()->Position().x, 3, 1e-4) << c.type;
        if (c.type == "trace_mine") {
            auto* s = a->CompMgr().GetComp<ClientSpherePhxColliderComp>()->SphereCollider();
            EXPECT_EQ(s->Mask, 128);
            EXPECT_EQ(s->CollisionMask, 16);
            EXPECT_EQ(s->Sphere.center, eng::Vector3(3, 0, 5));
            colliders.Update();
            EXPECT_EQ(colliders.GetCollider(a->ID()), s);
        }
        if (c.type == "machine_gun_summon") {
            auto* cc = a->CompMgr().GetComp<ClientAABBPhxColliderComp>();
            auto* box = cc->AABBCollider();
            EXPECT_EQ(box->ID(), a->ID());
            EXPECT_EQ(box->Mask, 64);
            // 18 is 16 + 2, and 2 is the mask of the machine-gun bullet, so the turret can be hit
            // by bullets. The mine above accepts 16 alone.
            EXPECT_EQ(box->CollisionMask, 18);
            // The width and depth are twice gun_radius, 2 * 0.6 = 1.2, while the height is
            // gun_height itself, which happens to be 1.2 as well.
            EXPECT_EQ(box->Bounds.size(), eng::Vector3(1.2f, 1.2f, 1.2f));
            EXPECT_EQ(box->Bounds.center.x, 3.0f);
            EXPECT_EQ(box->Bounds.center.z, 5.0f);
            EXPECT_EQ(cc->EntityCenter, eng::Vector3(0, -0.5f, 0));
            EXPECT_FALSE(cc->Static);
        }
    }
    SkillSummonRespawn r;
    r.CasterId = 4;
    r.ActorId = 999;
    // A projectile type is no summon, just as a summon type gave no projectile above. The
    // mismatched record further down differs in that its type is known, so it has to log a
    // warning.
    EXPECT_EQ(ActorFactory::CreateSkillSummon(Summon(r, {"sniper_common", mine, nullptr})), nullptr);
    EXPECT_EQ(ActorFactory::CreateSkillSummon(Summon(r, {"", mine, nullptr})), nullptr);
    th().ClearLines();
    EXPECT_EQ(ActorFactory::CreateSkillSummon(
                  Summon(r, {"trace_mine", gun, Sfx(&TraceMineSFX::sfx_projectile, "x")})),
              nullptr);
    EXPECT_EQ(Count(eng::LogKind::Warning, "unexpected skill params:trace_mine"), 1);
}

TEST_F(SkillFactoryTest, WarningsStandAtTheirHeightsAndTheTrapsLastsItsTriggerTime) {
    SkillActorWarn w;
    w.CasterId = 1;
    w.ActorId = 30;
    w.SkillId = 11;
    w.ServerPosition = {5, 6, 3};
    SkillActorWarningData air(w);
    test::ApplySkill(air.CasterPlayer,
                     {"air_strike", nullptr, Sfx(&AirStrikeSFX::sfx_warning, "fx_as_warning_{0}.prefab")});
    orn::Actor* a = scene().AddActor(ActorFactory::CreateSkillActorWarning(air));
    ASSERT_TRUE(Arrived(a));
    EXPECT_EQ(a->Type().value_or(""), "effect");
    EXPECT_EQ(ResOf(*a), "fx_as_warning_blue.prefab");
    // The ground position comes from the server, but the height is fixed: server (5, 6, 3) gives
    // client (5, 0.5, 6), and the 3 is dropped. The trap's warning below does the same with 0.2 in
    // place of 9.
    EXPECT_EQ(a->Go()->transform()->position(), eng::Vector3(5, 0.5f, 6));
    SkillActorWarningData other(w);
    test::ApplySkill(other.CasterPlayer, {"sniper_common", nullptr, Sfx(&SniperBulletSFX::sfx_explode, "x")});
    EXPECT_EQ(ActorFactory::CreateSkillActorWarning(other), nullptr);

    SkillSummonWarning sw;
    sw.CasterId = 4;
    sw.ActorId = 31;
    sw.SkillId = 41;
    sw.ServerPosition = {1, 2, 9};
    SkillSummonWarningData trap(sw);
    auto tp = std::make_shared<explode_trap>();
    tp->trigger_time = 1.5f;
    test::ApplySkill(trap.CasterPlayer,
                     {"explode_trap", tp, Sfx(&ExplodeTrapSFX::sfx_warning, "fx_trap_warning_{0}.prefab")});
    orn::Actor* t = scene().AddActor(ActorFactory::CreateSkillSummonWarning(trap));
    ASSERT_TRUE(Arrived(t));
    EXPECT_EQ(ResOf(*t), "fx_trap_warning_red.prefab");
    EXPECT_EQ(t->Go()->transform()->position(), eng::Vector3(1, 0.2f, 2));
    EXPECT_FLOAT_EQ(t->CompMgr().GetComp<CommonSfx>()->duration, 1.5f);
    // A trigger time that would never end shows no marker; a denormal one is over on its first frames.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f, -1.0f}) {
        SCOPED_TRACE(bad);
        th().ClearLines();
        // The skill applied above shares this record, so writing to it changes what the factory
        // reads next without building the warning data again.
        tp->trigger_time = bad;
        EXPECT_EQ(ActorFactory::CreateSkillSummonWarning(trap), nullptr);
        EXPECT_EQ(Count(eng::LogKind::Warning, "bad explode_trap trigger_time"), 1);
    }
    tp->trigger_time = 1e-39f;
    // Copies the id into a string of its own, because the actor is expected to be gone after the
    // steps and nothing may be read from it then.
    const std::string brief = scene().AddActor(ActorFactory::CreateSkillSummonWarning(trap))->ID();
    th().Step(5);
    EXPECT_EQ(scene().GetActor(std::string_view(brief)), nullptr);
    SkillSummonWarningData none(sw);
    test::ApplySkill(none.CasterPlayer, {"trace_mine", nullptr, nullptr});
    EXPECT_EQ(ActorFactory::CreateSkillSummonWarning(none), nullptr);
}

TEST_F(SkillFactoryTest, AFormatNamingAMissingArgumentGivesNoWarningActor) {
    SkillActorWarn w;
    w.CasterId = 1;
    w.ActorId = 30;
    w.SkillId = 11;
    SkillActorWarningData air(w);
    test::ApplySkill(air.CasterPlayer,
                     {"air_strike", nullptr, Sfx(&AirStrikeSFX::sfx_warning, "fx_{0}_{1}.prefab")});
    th().ClearLines();
    EXPECT_EQ(ActorFactory::CreateSkillActorWarning(air), nullptr);
    // The resource name is formatted with a single argument, so {1} has nothing to fill it. The
    // warning quotes the format as written, and no actor with a half-filled name is made.
    EXPECT_EQ(Count(eng::LogKind::Warning, "bad resource name format:fx_{0}_{1}.prefab"), 1);
}

TEST_F(SkillFactoryTest, ASpawnWhoseIdNamesATankIsRefusedAndTheTankStays) {
    // The actor manager keeps its tanks for the whole match: replacing one would leave it a freed tank.
    orn::Actor* tank = Find(4);
    ASSERT_NE(tank, nullptr);
    th().ClearLines();
    // False tells the caller that the id is not free. The absence of the "replacing" line shows
    // that the refusal comes before any removal begins, and the steps after it rule out a delayed
    // one.
    EXPECT_FALSE(ActorFactory::RemoveStaleActor(4));
    EXPECT_EQ(Count(eng::LogKind::Warning, "actor id names a tank:4"), 1);
    EXPECT_EQ(Count(eng::LogKind::Warning, "replacing stale actor:"), 0);
    th().Step(2);
    EXPECT_EQ(Find(4), tank);
    EXPECT_TRUE(ActorFactory::RemoveStaleActor(12345)) << "a free id needs nothing removed";
}

TEST_F(SkillFactoryTest, AStaleActorLeavesBeforeItsIdIsReused) {
    orn::Actor* old = FlyingBullet(Gun());
    eng::Weak<orn::Actor> weak(old);
    th().ClearLines();
    ActorFactory::RemoveStaleActor(500);
    EXPECT_EQ(Count(eng::LogKind::Warning, "replacing stale actor:500"), 1);
    // The old actor must be gone as soon as the call returns, without a step in between, because
    // the caller adds its successor under the same id straight away.
    EXPECT_EQ(Find(500), nullptr);
    ActorFactory::RemoveStaleActor(500); // nothing left: no warning
    EXPECT_EQ(Count(eng::LogKind::Warning, "replacing stale actor:"), 1);
    orn::Actor* fresh = FlyingBullet(Gun());
    ASSERT_NE(fresh, nullptr);
    // Both bullets use the collider key "500". After the update the key must lead to the new
    // bullet's collider, so the old one's removal may neither linger nor take the new entry with
    // it.
    colliders.Update();
    EXPECT_EQ(colliders.GetCollider("500"),
              fresh->CompMgr().GetComp<ClientSpherePhxColliderComp>()->Collider.get());
}

} // namespace
} // namespace skarn

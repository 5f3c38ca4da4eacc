// The machine-gun turret on a hand-built template: hit points, readiness and opening, firing and muzzles,
// the grass rule, damage blinks, its own animation events and its death; and the template's hanging point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/battle/actors/ActorFactory.h"
#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxColliderComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/render/BattleBarrelControl.h"
#include "game/battle/render/BattleFresnelControl.h"
#include "game/battle/render/BattleTransparentControl.h"
#include "game/battle/actors/MachineGunSummonComp.h"
#include "game/battle/actors/MachineGunSummonParts.h"
#include "game/battle/skills/SkillActorComps.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/Transform.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

using test::SkillSpec;

// Puts turrets into a test scene, takes them through ready, opened, firing, damage and death, and
// checks both the component's state and the events it sends on the bus. The fixture's recorders
// keep copies of those events, so a test can clear and count them. Add assembles an actor from its
// components and loads a hand-made object into it at once; the test then steps frames and emits
// the animation events itself. Readiness starts the opening, the opened event releases info and
// barrel, and a death waits for its clip's end or a timeout.
template <class E> struct Recorder {
    std::vector<E> got;
    // The bus calls a plain function with an untyped receiver, so self must be the recorder
    // registered with it. An event of another type fails the cast and is passed over.
    static void On(void* self, const orn::Event& e) {
        if (auto* x = dynamic_cast<const E*>(&e)) static_cast<Recorder*>(self)->got.push_back(*x);
    }
};

// The turret template as the editor makes it: animator and hook on the root, a skinned body, the barrel
// transform and two muzzles, all named by the hanging point.
eng::SceneObject* TurretObject(const std::string& name, bool withAnimator = true) {
    eng::SceneObject* go = eng::SceneObject::Create(name);
    // Without an animator the hook is missing too, so a turret built that way must not be given to
    // Emit or Calls, which use both lookups unchecked.
    if (withAnimator) {
        go->AddComponent<eng::Animator>();
        go->AddComponent<MachineGunSummonAnimatorCompHook>();
    }
    auto* hp = go->AddComponent<MachineGunSummonLogicHangingPoint>();
    eng::SceneObject* body = eng::SceneObject::Create("body", go->transform());
    body->AddComponent<eng::SkinnedMeshRenderer>();
    eng::SceneObject* up = eng::SceneObject::Create("move_up", go->transform());
    eng::SceneObject* m1 = eng::SceneObject::Create("main1", up->transform());
    eng::SceneObject* m2 = eng::SceneObject::Create("main2", up->transform());
    // The barrel transform keeps its default place on the root, so these local positions are also
    // the offsets from the root that the JSON test expects.
    m1->transform()->SetLocalPosition({0.5f, 1, 0});
    m2->transform()->SetLocalPosition({-0.5f, 1, 0});
    hp->RendererBody = body->transform();
    hp->MoveUp = up->transform();
    hp->FirePoints.Main1 = m1->transform();
    hp->FirePoints.Main2 = m2->transform();
    return go;
}

// Owns the recorders whose addresses the bus handlers hold. Tank 1 and tank 4 are the casters that
// Add accepts for a friendly and an enemy turret.
class MachineGunSummonTest : public test::SkillFixture {
protected:
    MachineGunSummonTest() {
        AddTank(1, {0, 0, 0});
        AddTank(4, {10, 0, 0});
        // Registered before any turret exists, because a turret reports its hit points while its
        // object loads, inside Add.
        bus().RegisterHandler(std::string(ActorHPChangeEvent::NAME),
                              orn::EventMgr::EventHandler(&hp, &Recorder<ActorHPChangeEvent>::On));
        bus().RegisterHandler(std::string(ActorInfoEvent::NAME),
                              orn::EventMgr::EventHandler(&info, &Recorder<ActorInfoEvent>::On));
        bus().RegisterHandler(std::string(AddSkillSummonInfoEvent::NAME),
                              orn::EventMgr::EventHandler(&adds, &Recorder<AddSkillSummonInfoEvent>::On));
        bus().RegisterHandler(std::string(RemoveSkillSummonInfoEvent::NAME),
                              orn::EventMgr::EventHandler(&removes, &Recorder<RemoveSkillSummonInfoEvent>::On));
        // These names must match the landing and muzzle cues in Turret, as the tests count plays
        // by them.
        UseSounds({"turret_land", "turret_muzzle"});
    }

    // The 100 hit points are the base of the damage numbers below: a change to 62.5 is a loss of
    // 37.5.
    static SkillSpec Turret(bool fireByTurn = false) {
        auto gun = std::make_shared<machine_gun_summon>();
        gun->max_hp = 100, gun->fire_by_turn = fireByTurn, gun->bullet_speed = 10, gun->bullet_radius = 0.1f;
        gun->gun_radius = 0.5f, gun->gun_height = 1;
        auto sfx = std::make_shared<MachineGunSummonSFX>();
        sfx->sfx_bullet = "fx_turret_bullet_{0}.prefab";
        sfx->sfx_projectile = "fx_turret_{0}.prefab";
        sfx->sfx_muzzle = "fx_mg_muzzle_{0}.prefab";
        auto afx = std::make_shared<MachineGunSummonAFX>();
        afx->afx_landing.name = "turret_land";
        afx->afx_muzzle.name = "turret_muzzle";
        return {"machine_gun_summon", gun, sfx, afx};
    }

    // Holds plain pointers for a test's convenience; the scene owns the actor, so they must not be
    // used once the actor has been removed.
    struct Built {
        orn::Actor* actor = nullptr;
        MachineGunSummonComp* comp = nullptr;
        MachineGunSummonAnimatorComp* anim = nullptr;
        eng::SceneObject* go = nullptr;
        eng::Animator* animator() const { return go->GetComponent<eng::Animator>(); }
        // Calls one hook method on this turret's own object, standing for the event that an
        // animation clip would send at that moment.
        void Emit(void (MachineGunSummonAnimatorCompHook::*fn)()) const {
            (go->GetComponent<MachineGunSummonAnimatorCompHook>()->*fn)();
        }
    };
    // A turret of `caster` (1: the local camp, 4: the enemy) at `pos`, its object loaded.
    Built Add(std::int32_t caster, std::int32_t id, eng::Vector3 pos = {20, 0, 20}, bool fireByTurn = false,
              bool withAnimator = true, eng::Vector3 serverFwd = {1, 0, 0}) {
        SkillSummonRespawn r;
        r.CasterId = caster;
        r.ActorId = id;
        r.SkillId = 61;
        // The server's x axis is the engine's x axis, so the default {1, 0, 0} gives a barrel
        // angle of 90 degrees.
        r.ServerForward = serverFwd;
        auto actor = std::make_unique<orn::Actor>();
        actor->SetID(std::to_string(id));
        actor->SetType(std::string("skill_summon"));
        // The collider carries the actor's id, which is how the opening test looks it up under
        // "700".
        auto box = std::make_shared<ClientAABBPhxCollider>(std::to_string(id));
        box->SetBounds(eng::Bounds(pos, eng::Vector3(1, 1, 1)));
        box->SetMask(64);
        // 18 is 16 + 2, so it includes the 16 that Grass sets as its mask.
        box->SetCollisionMask(18);
        actor->CompMgr().AddComp(std::make_unique<ClientAABBPhxColliderComp>(box));
        Built b;
        // AddComp hands back a pointer to the component it has taken over, which saves looking it
        // up later.
        b.anim = actor->CompMgr().AddComp(std::make_unique<MachineGunSummonAnimatorComp>());
        b.comp = actor->CompMgr().AddComp(std::make_unique<MachineGunSummonComp>(Summon(r, Turret(fireByTurn))));
        // Moving the unique_ptr passes on ownership but does not move the actor itself, so the
        // component pointers taken above stay valid.
        b.actor = scene().AddActor(std::move(actor));
        b.go = TurretObject("turret" + std::to_string(id), withAnimator);
        // Placed before loading, so the component already finds its object at the final position.
        b.go->transform()->SetPosition(pos);
        // Called by hand in place of a loader, so the turret is loaded when Add returns and no
        // frame has to pass first.
        b.actor->OnResLoaded(b.go, 0);
        return b;
    }
    // Grass covering `at`.
    static std::shared_ptr<ClientAABBPhxCollider> Grass(eng::Vector3 at) {
        auto g = std::make_shared<ClientAABBPhxCollider>("grass");
        g->SetBounds(eng::Bounds(at, eng::Vector3(4, 4, 4)));
        g->SetMask(16);
        return g;
    }
    // Returns a copy, so a list taken earlier is not changed by further animator calls or by
    // ClearCalls.
    std::vector<std::string> Calls(const Built& b) { return b.animator()->calls(); }
    static bool Has(const std::vector<std::string>& calls, const std::string& c) {
        return std::find(calls.begin(), calls.end(), c) != calls.end();
    }

    Recorder<ActorHPChangeEvent> hp;
    Recorder<ActorInfoEvent> info;
    Recorder<AddSkillSummonInfoEvent> adds;
    Recorder<RemoveSkillSummonInfoEvent> removes;
};

TEST_F(MachineGunSummonTest, ItStartsFullClosedAndOpensItsInfoAndBarrelOnlyOnceOpened) {
    Built t = Add(4, 700);
    EXPECT_EQ(t.comp->MAX_HP, 100);
    // The first report is the full value from loading: 100 of 100, a ratio of 1, set without a
    // tween because nothing has been lost.
    ASSERT_FALSE(hp.got.empty());
    EXPECT_EQ(hp.got.front().Hp, 100);
    EXPECT_EQ(hp.got.front().Ratio, 1);
    EXPECT_FALSE(hp.got.front().TweenDisplay);
    // The barrel looks along the spawn forward (server x: engine x, 90 degrees) but does not turn yet.
    ASSERT_NE(t.comp->barrelControl(), nullptr);
    EXPECT_NEAR(t.comp->barrelControl()->CurrentBarrelDegY(), 90.0f, 1e-3);
    EXPECT_FALSE(t.comp->barrelControl()->Enable);
    eng::Transform* up = t.go->transform()->Find("move_up");
    // The control already holds 90 degrees, but while it is not enabled two frames leave the
    // transform at 0.
    th().Step(2);
    EXPECT_NEAR(up->eulerAngles().y, 0.0f, 1e-3);
    EXPECT_TRUE(Has(Calls(t), "SetBool:open=false"));

    // Readiness starts the open animation, the landing sound and the collider. The info event must
    // still be missing four frames later, since it waits for the opened event.
    t.comp->OnSkillSummonReady();
    EXPECT_TRUE(Has(Calls(t), "SetBool:open=true"));
    th().Step(2);
    EXPECT_EQ(Plays("turret_land").size(), 1u);
    colliders.Update();
    EXPECT_NE(colliders.GetCollider("700"), nullptr);
    th().Step(2);
    EXPECT_TRUE(adds.got.empty());

    t.Emit(&MachineGunSummonAnimatorCompHook::OnOpened);
    EXPECT_TRUE(t.anim->Opened);
    th().Step(3);
    // Three frames have passed since the event, so a count of one also shows that the info is not
    // sent again each frame.
    ASSERT_EQ(adds.got.size(), 1u);
    EXPECT_EQ(adds.got[0].id, "700");
    EXPECT_TRUE(t.comp->barrelControl()->Enable);
    EXPECT_NEAR(up->eulerAngles().y, 90.0f, 1e-2);
    // Server y is the angle's zero direction: (1, 0) gave 90 degrees and (0, 1) gives 0.
    t.comp->ChangeBarrelByServer(0, 1);
    th().Step();
    EXPECT_NEAR(t.comp->barrelControl()->CurrentBarrelDegY(), 0.0f, 1e-3);
}

TEST_F(MachineGunSummonTest, OneListFiresOneAttackAndItsMuzzlesThenEveryBullet) {
    // One firing set-up with the blend it must send and the number of muzzle flashes and sounds it
    // must cause.
    struct Case {
        bool fireByTurn;
        std::int32_t index;
        float blend;
        std::size_t muzzles;
    };
    // The server's index names no barrel past 0 and 1; its other barrel (1 - index) neither, at any index.
    constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
    // Firing together uses both barrels and blend 1; by turn it uses one barrel and blend index *
    // 0.5. The bad indexes expect no muzzle, but the attack and the bullets still come. With MIN,
    // 1 - index is 2147483649, which does not fit an int32, so the range has to be checked before
    // subtracting; -1 and 2 are each other's other barrel.
    const Case cases[] = {{false, 0, 1.0f, 2},  {false, 1, 1.0f, 2},   {true, 0, 0.0f, 1},
                          {true, 1, 0.5f, 1},   {false, MIN, 1.0f, 0}, {false, MAX, 1.0f, 0},
                          {false, -1, 1.0f, 0}, {false, 2, 1.0f, 0}};
    std::int32_t id = 710;
    for (const auto& c : cases) {
        // Steps of ten leave room for the bullets id + 1 and id + 2, so no two cases share an
        // actor id.
        id += 10;
        Built t = Add(4, id, {20, 0, 20}, c.fireByTurn);
        // Adding the turret has already recorded calls such as the closed state, and the audio
        // recorder is shared by all cases; both are emptied so the counts belong to this shot.
        t.animator()->ClearCalls();
        eng::AudioRecorder::Clear();
        // Effects of earlier cases may still be in the scene, so the muzzles are counted as a
        // difference.
        const std::size_t effectsBefore = OfType("effect").size();
        for (std::int32_t n = 1; n <= 2; ++n) {
            auto s = SpawnRec(id, id + n, 61, {20, 20, 0}, {1, 0, 0});
            s.Length = 4;
            s.CastOffsetIndex = c.index;
            auto d = Spawn(s, Turret(c.fireByTurn));
            // The caster here is the turret, not a tank, so the record must have resolved it as a
            // skill actor before it is handed over.
            ASSERT_TRUE(d->CasterSkillActor.has_value());
            t.comp->ReceiveRespawnSkillActorData(d);
        }
        // Two bullets of one skill share one queued list, which is why one attack and one set of
        // muzzles follow.
        EXPECT_EQ(t.comp->QueuedLists(), 1u);
        t.comp->DoRespawnSkillActor();
        t.comp->DoRespawnSkillActor(); // the second call finds the queue empty
        EXPECT_EQ(t.comp->QueuedLists(), 0u);
        const auto calls = Calls(t);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetTrigger:atk"), 1) << c.fireByTurn << c.index;
        char blend[40];
        // %g drops trailing zeros, giving "1", "0" and "0.5", the form in which the animator
        // records its floats.
        std::snprintf(blend, sizeof blend, "SetFloat:atk_blend=%g", c.blend);
        EXPECT_TRUE(Has(calls, blend)) << blend;
        EXPECT_TRUE(t.anim->Atking);
        EXPECT_EQ(OfType("effect").size() - effectsBefore, c.muzzles) << c.fireByTurn << c.index;
        // The muzzle effects are there at once, while the sounds are looked for after two frames.
        th().Step(2);
        EXPECT_EQ(Plays("turret_muzzle").size(), c.muzzles);
        if (c.fireByTurn) {
            const std::string muzzle = c.index == 0 ? "main1" : "main2";
            ASSERT_EQ(Plays("turret_muzzle").size(), 1u);
            EXPECT_EQ(Plays("turret_muzzle")[0].object, muzzle);
        }
        ASSERT_NE(Find(id + 1), nullptr);
        ASSERT_NE(Find(id + 2), nullptr);
        EXPECT_NE(Find(id + 1)->CompMgr().GetComp<MachineGunBulletComp>(), nullptr);
        t.Emit(&MachineGunSummonAnimatorCompHook::OnAtkEnd);
        EXPECT_FALSE(t.anim->Atking);
    }
}

TEST_F(MachineGunSummonTest, InGrassAnEnemyHidesUnlessFiringAndAFriendIsHalfShown) {
    auto conf = KVConfTable::Conf();
    ASSERT_NE(conf, nullptr);
    // Read from the configuration, so the test keeps holding when the table's delay is changed.
    const float delay = conf->battle_conf.grass_hidden_start_time;
    const eng::Vector3 at{30, 0, 30};
    auto grass = Grass(at);
    using R = BattleTransparentControl::Request;

    Built enemy = Add(4, 730, at);
    enemy.comp->SetReady(true);
    // A contact counts for the next frame only and has to be reported again before each step; the
    // step without it further down is what takes the turret out of the grass.
    enemy.comp->OnCollideStay(*grass);
    th().Step();
    EXPECT_EQ(enemy.comp->alphaControl()->LastRequest(), R::Hide);
    // Firing overrides the hiding, and the configured delay is set on the hide side so that the
    // enemy fades again only after it.
    enemy.comp->PlayRespawnSkillActorAnim(SkillActorRespawnData(SpawnRec(1, 731, 61)));
    enemy.comp->OnCollideStay(*grass);
    th().Step();
    EXPECT_EQ(enemy.comp->alphaControl()->LastRequest(), R::Show);
    EXPECT_EQ(enemy.comp->alphaControl()->Config().delayHideDuration, delay);
    // Out of grass: plainly shown.
    th().Step();
    EXPECT_EQ(enemy.comp->alphaControl()->LastRequest(), R::Show);
    EXPECT_EQ(enemy.comp->alphaControl()->Config().delayHideDuration, 0);

    Built friendly = Add(1, 740, at);
    friendly.comp->SetReady(true);
    friendly.comp->OnCollideStay(*grass);
    th().Step();
    EXPECT_EQ(friendly.comp->alphaControl()->LastRequest(), R::SemiShow);
    // Falling from 100 to 50 is damage, which shows a friend fully even in grass. Its delay is on
    // the half-shown side, the state a friend goes back to.
    friendly.comp->OnSkillSummonChange(50, 4);
    friendly.comp->OnCollideStay(*grass);
    th().Step();
    EXPECT_EQ(friendly.comp->alphaControl()->LastRequest(), R::Show);
    EXPECT_EQ(friendly.comp->alphaControl()->Config().delaySemishowDuration, delay);
}

TEST_F(MachineGunSummonTest, ADamageBlinksForAShortTimeAndHealingNeither) {
    Built t = Add(4, 750);
    // Loading has already reported the full hit points, so the lists are emptied to count this
    // change alone.
    info.got.clear();
    hp.got.clear();
    t.comp->OnSkillSummonChange(62.5f, 1);
    EXPECT_TRUE(t.comp->Damaging);
    EXPECT_TRUE(t.comp->fresnelControl()->Blinking());
    EXPECT_EQ(t.comp->HP(), 62.5f);
    ASSERT_EQ(info.got.size(), 1u);
    // The loss of 100 - 62.5 = 37.5 is shown rounded, as 38.
    EXPECT_EQ(info.got[0].Info, "38");
    ASSERT_EQ(hp.got.size(), 1u);
    EXPECT_TRUE(hp.got[0].TweenDisplay);
    EXPECT_EQ(t.comp->fresnelControl()->Config().blinkColor, eng::Color(1, 0, 0, 1));
    th().StepFor(0.45);
    EXPECT_FALSE(t.comp->Damaging);
    EXPECT_FALSE(t.comp->fresnelControl()->Blinking());

    info.got.clear();
    // Rising from 62.5 to 90 is a gain: the value is taken over, but no flag, blink or loss text
    // comes with it.
    t.comp->OnSkillSummonChange(90, 1);
    EXPECT_FALSE(t.comp->Damaging);
    EXPECT_FALSE(t.comp->fresnelControl()->Blinking());
    EXPECT_TRUE(info.got.empty());
    EXPECT_EQ(t.comp->HP(), 90);
}

TEST_F(MachineGunSummonTest, EachTurretHearsOnlyItsOwnClips) {
    // Both turrets are alive together, so an event that reached every turret would open or stop
    // the wrong one.
    Built a = Add(4, 760);
    Built b = Add(4, 761, {25, 0, 25});
    b.Emit(&MachineGunSummonAnimatorCompHook::OnOpened);
    EXPECT_TRUE(b.anim->Opened);
    EXPECT_FALSE(a.anim->Opened);
    a.anim->Atk(1);
    b.anim->Atk(1);
    b.Emit(&MachineGunSummonAnimatorCompHook::OnAtkEnd);
    EXPECT_TRUE(a.anim->Atking);
    EXPECT_FALSE(b.anim->Atking);
}

TEST_F(MachineGunSummonTest, DeathPlaysItsClipRemovesTheInfoOnceAndLeavesAtTheClipsEnd) {
    Built t = Add(4, 770);
    hp.got.clear();
    // Dismissal and destruction can both arrive for one death; the second must not repeat the hit
    // point report or the removal event.
    t.comp->OnSkillSummonDismiss();
    t.comp->Dead(); // the destruction in the same frame
    EXPECT_TRUE(t.anim->Dieing);
    EXPECT_TRUE(Has(Calls(t), "SetTrigger:dead"));
    ASSERT_EQ(hp.got.size(), 1u);
    EXPECT_EQ(hp.got[0].Hp, 0);
    EXPECT_EQ(t.comp->alphaControl()->LastRequest(), BattleTransparentControl::Request::Show);
    th().Step(5);
    ASSERT_NE(Find(770), nullptr) << "waits for the clip";
    t.Emit(&MachineGunSummonAnimatorCompHook::OnDeadEnd);
    th().Step(2);
    EXPECT_EQ(Find(770), nullptr);
    // This turret was never opened, so the removal event is sent once even though no info event
    // came before it.
    ASSERT_EQ(removes.got.size(), 1u);
    EXPECT_EQ(removes.got[0].id, "770");
}

TEST_F(MachineGunSummonTest, ADeathWithoutItsClipsEndStillEnds) {
    // One turret has an animator but gets no end event, the other has no clip to wait for. They
    // cover the timeout and the immediate exit.
    Built noEnd = Add(4, 780);
    Built noAnimator = Add(4, 781, {25, 0, 25}, false, false);
    th().ClearLines();
    noEnd.comp->Dead();
    noAnimator.comp->Dead();
    // Dead leaves the actor in the scene until the next frame, so the component is not destroyed
    // while its own method is still running.
    EXPECT_NE(Find(781), nullptr) << "not inside the caller";
    th().Step();
    EXPECT_EQ(Find(781), nullptr);
    // Half a second short of the limit the turret must still be there; one more second carries it
    // past the limit.
    th().StepFor(MachineGunSummonComp::DEAD_CLIP_TIMEOUT - 0.5);
    EXPECT_NE(Find(780), nullptr);
    th().StepFor(1.0);
    EXPECT_EQ(Find(780), nullptr);
    EXPECT_EQ(Count(eng::LogKind::Warning, "turret death clip timed out:780"), 1);
    EXPECT_EQ(removes.got.size(), 2u);
}

TEST_F(MachineGunSummonTest, FirePointsByNameAndIndexAndTheirOffsetsAsJson) {
    eng::SceneObject* go = TurretObject("turret_hp");
    // The root is moved off the origin to show that the offsets are relative to it: Main1 stays at
    // x 0.5 and does not become 1.5.
    go->transform()->SetPosition({1, 0, 0});
    auto* hp = go->GetComponent<MachineGunSummonLogicHangingPoint>();
    EXPECT_EQ(hp->GetFireTransform("Main1"), hp->FirePoints.Main1.Get());
    EXPECT_EQ(hp->GetFireTransform("Main2"), hp->FirePoints.Main2.Get());
    EXPECT_EQ(hp->GetFireTransform("Main3"), nullptr);
    EXPECT_EQ(hp->GetFireTransform(0), hp->FirePoints.Main1.Get());
    EXPECT_EQ(hp->GetFireTransform(1), hp->FirePoints.Main2.Get());
    EXPECT_EQ(hp->GetFireTransform(2), nullptr);
    EXPECT_EQ(hp->GetFireTransform(-1), nullptr);
    EXPECT_EQ(hp->GenerateJson(), R"({"Main1":{"x":0.5,"y":1.0,"z":0.0},"Main2":{"x":-0.5,"y":1.0,"z":0.0}})");
    // An unset muzzle must serialize as a zero offset and not drop its key.
    hp->FirePoints.Main2 = nullptr;
    EXPECT_EQ(hp->GetFirePointsOffset().Serialize(),
              R"({"Main1":{"x":0.5,"y":1.0,"z":0.0},"Main2":{"x":0.0,"y":0.0,"z":0.0}})");
}

TEST_F(MachineGunSummonTest, TheShippedTurretOpensFiresAndDiesThroughItsOwnClips) {
    SkillSummonRespawn r;
    r.CasterId = 4;
    r.ActorId = 790;
    r.SkillId = 61;
    r.ServerPosition = {20, 20, 0};
    r.ServerForward = {0, 1, 0};
    orn::Actor* a = scene().AddActor(ActorFactory::CreateSkillSummon(Summon(r, Turret())));
    // The factory's actor gets its object through its loader, so the test has to wait for it,
    // unlike with Add.
    ASSERT_TRUE(Arrived(a));
    auto* comp = a->CompMgr().GetComp<MachineGunSummonComp>();
    auto* anim = a->CompMgr().GetComp<MachineGunSummonAnimatorComp>();
    ASSERT_NE(anim->animator(), nullptr);
    ASSERT_NE(comp->hangingPoint(), nullptr);
    ASSERT_NE(comp->hangingPoint()->GetFireTransform(1), nullptr);
    // Parsed and compared with a tolerance, since offsets taken from a prefab's transforms need
    // not print as exact decimals.
    const auto json = nlohmann::json::parse(comp->hangingPoint()->GenerateJson());
    EXPECT_NEAR(json["Main1"]["x"].get<float>(), 0.25f, 1e-4);
    EXPECT_NEAR(json["Main2"]["x"].get<float>(), -0.25f, 1e-4);
    EXPECT_NEAR(json["Main2"]["y"].get<float>(), 0.8f, 1e-4);
    EXPECT_NEAR(json["Main2"]["z"].get<float>(), 0.6f, 1e-4);
    comp->OnSkillSummonReady();
    // The two steps bracket the open clip's event between 0.2 and 0.6 seconds after readiness.
    th().StepFor(0.2);
    EXPECT_FALSE(anim->Opened);
    th().StepFor(0.4);
    EXPECT_TRUE(anim->Opened) << "the open clip's event";
    EXPECT_EQ(adds.got.size(), 1u);
    comp->PlayRespawnSkillActorAnim(SkillActorRespawnData(SpawnRec(790, 791, 61)));
    EXPECT_TRUE(anim->Atking);
    th().StepFor(0.5);
    EXPECT_FALSE(anim->Atking) << "the attack clip's event";
    comp->Dead();
    th().StepFor(0.5);
    EXPECT_NE(Find(790), nullptr);
    th().StepFor(0.7);
    EXPECT_EQ(Find(790), nullptr) << "the death clip's event";
    // Without this check a death ended by the timeout could pass for one ended by the clip.
    EXPECT_EQ(Count(eng::LogKind::Warning, "timed out"), 0);
}

} // namespace
} // namespace skarn

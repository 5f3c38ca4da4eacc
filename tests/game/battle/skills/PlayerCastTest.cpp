// The player component's skill casts: spawn passes with muzzles and hold energy, sling schedules, air strike
// and teleport effects, the blend, the barrel, the ball pose and the skill freeze.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/render/BattleBarrelControl.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/HoldTriggerSkillEnergyComp.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

using test::SkillSpec;
using W = test::TableBlobWriter;
using S = std::string;

// Feeds spawn, cast-end and teleport data to the player component and reads the outcome from the
// scene, the animators and the bus. Spawn records pass through two steps:
// ReceiveRespawnSkillActorData queues them, and DoRespawnSkillActor empties the queue, making the
// bullets and, once per group, the muzzle effects and the attack animation. Cast ends and
// teleports take effect in the call itself. The fixture puts small skill tables in place before it
// adds the tanks, and its helpers build the records and count the effects at a fire point.
int CountCalls(const eng::Animator& a, const std::string& call) {
    return static_cast<int>(std::count(a.calls().begin(), a.calls().end(), call));
}

// Keeps the keys of the camera shakes in the order they arrive, so a test can check both their
// number and their timing.
struct Shakes {
    std::vector<std::string> got;
    static void On(void* self, const orn::Event& e) {
        if (auto* s = dynamic_cast<const BattleCameraShakeEvent*>(&e))
            static_cast<Shakes*>(self)->got.push_back(s->Key);
    }
};

class PlayerCastTest : public test::SkillFixture {
protected:
    PlayerCastTest() {
        auto basic = W::fromSchema("skill_basic");
        // The order of the binding points matters: a cast index picks its point from this list,
        // and the mirrored point of a dual gun is counted from the other end.
        basic.row({{"id", S("skill_gun")},
                   {"category", S("main_weapon")},
                   {"binding_points", std::vector<std::string>{"Main1", "Main2", "Special1", "Special2"}}});
        basic.row({{"id", S("skill_missile")},
                   {"category", S("ability")},
                   {"binding_points", std::vector<std::string>{"Avatar"}}});
        skill_basic::Reset(basic.bytes());
        auto types = W::fromSchema("effect_types");
        // The hold trigger on this row is what makes each local machine-gun spawn cost hold
        // energy.
        types.row({{"id", S("machine_gun_common")}, {"effect_trigger", S("hold")}});
        types.row({{"id", S("grenade")}, {"effect_trigger", S("once")}});
        effect_types::Reset(types.bytes());
        ActorFactory::ResetForTest();
        // The tests take tank 1 as the local player and tank 4 as somebody else; several results
        // differ between the two.
        local = &AddTank(1, {0, 0, 0});
        other = &AddTank(4, {10, 0, 0});
        bus().RegisterHandler(std::string(BattleCameraShakeEvent::NAME),
                              orn::EventMgr::EventHandler(&shakes, &Shakes::On));
        th().Step();
    }
    // This is the animator on the tank body; the figure riding on it has one of its own, used for
    // the ball pose.
    eng::Animator& CarAnim(PlayerComp& p) {
        return *p.tankRoot()->sceneObject()->GetComponent<eng::Animator>();
    }
    static SkillSpec Gun(float cadence = 0.2f) {
        auto p = std::make_shared<machine_gun_common>();
        p->bullet_speed = 20, p->cadence = cadence;
        auto sfx = std::make_shared<MachineGunBulletSFX>();
        sfx->sfx_projectile = "fx_mg_bullet_{0}.prefab";
        sfx->sfx_muzzle = "fx_mg_muzzle_{0}.prefab";
        return {"machine_gun_common", p, sfx};
    }
    std::shared_ptr<const SkillActorRespawnData> GunSpawn(std::int32_t caster, std::int32_t id,
                                                          const SkillSpec& s, std::int32_t index = 0,
                                                          bool lastRound = false) {
        // The skill id follows from the caster: tank 1 gets 11 and tank 4 gets 41. The energy test
        // relies on 11.
        auto rec = SpawnRec(caster, id, caster * 10 + 1, {1, 2, 0}, {1, 0, 0});
        rec.Length = 10;
        rec.CastOffsetIndex = index;
        rec.LastRound = lastRound;
        return Spawn(rec, s);
    }
    // The effects in the scene whose component follows `target`.
    int EffectsOn(eng::Transform* target, const std::string& res) {
        int n = 0;
        for (orn::Actor* a : OfType("effect")) {
            // Both the followed transform and the loaded name must match. The name is compared
            // after its {0} has been filled in, which gives "blue" for the local tank.
            auto* c = a->CompMgr().GetComp<CommonSfx>();
            auto* l = dynamic_cast<ObjectPoolLoader*>(&a->Loader());
            if (c != nullptr && c->PosTarget() == target && l != nullptr && l->ResName() == res) ++n;
        }
        return n;
    }
    eng::Transform* Point(PlayerComp& p, const char* name) {
        return p.HangingPoint()->GetFireTransform(name);
    }

    PlayerComp* local = nullptr;
    PlayerComp* other = nullptr;
    Shakes shakes;
};

TEST_F(PlayerCastTest, ThreeBulletsOfOneSkillGiveOneMuzzleFlashAndThreeBullets) {
    // Three records of one skill arrive before the pass, as when one shot has several bullets.
    for (std::int32_t id : {501, 502, 503})
        local->ReceiveRespawnSkillActorData(GunSpawn(1, id, Gun()));
    local->DoRespawnSkillActor();
    EXPECT_EQ(OfType("skill_actor").size(), 3u);
    for (std::int32_t id : {501, 502, 503})
        EXPECT_NE(Find(id), nullptr) << id;
    // Muzzle and animation belong to the group, so they come once while each record still gets its
    // bullet.
    EXPECT_EQ(OfType("effect").size(), 1u);
    EXPECT_EQ(EffectsOn(Point(*local, "Main1"), "fx_mg_muzzle_blue.prefab"), 1);
    EXPECT_EQ(CountCalls(CarAnim(*local), "SetTrigger:machine_gun_atk"), 1);
    // Emptied: a second pass spawns nothing more.
    local->DoRespawnSkillActor();
    EXPECT_EQ(OfType("skill_actor").size(), 3u);
    EXPECT_EQ(OfType("effect").size(), 1u);
}

TEST_F(PlayerCastTest, ThreeBulletsPlayOneMuzzleCueOnTheFirePoint) {
    UseSounds({"mg.ogg"});
    SkillSpec s = Gun();
    auto afx = std::make_shared<MachineGunBulletAFX>();
    afx->afx_muzzle = {"mg.ogg", false, 0.7f, 0};
    s.afx = afx;
    for (std::int32_t id : {511, 512, 513})
        local->ReceiveRespawnSkillActorData(GunSpawn(1, id, s));
    local->DoRespawnSkillActor();
    // The cue is looked for after two frames, not straight after the pass.
    th().Step(2);
    const auto plays = Plays("mg.ogg");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.7f);
    EXPECT_FALSE(plays[0].loop);
}

TEST_F(PlayerCastTest, ADualGunFiringTogetherFlashesTheMirroredPointToo) {
    struct Case {
        bool byTurn;
        std::int32_t index;
        std::vector<const char*> flashed;
    };
    // With four binding points the mirrored one is 3 - index: index 1 adds point 2, Special1, and
    // index 0 adds point 3, Special2. Firing by turn leaves the mirror out, and index 7 names no
    // point at all.
    const Case cases[] = {{false, 1, {"Main2", "Special1"}},
                          {true, 1, {"Main2"}},
                          {false, 0, {"Main1", "Special2"}},
                          {false, 7, {}}};
    std::int32_t id = 600;
    for (const auto& c : cases) {
        auto p = std::make_shared<machine_gun_dual>();
        p->fire_by_turn = c.byTurn, p->bullet_speed = 20, p->cadence = 0.1f;
        auto sfx = std::make_shared<MachineGunBulletSFX>();
        sfx->sfx_projectile = "fx_mg_bullet_{0}.prefab";
        sfx->sfx_muzzle = "fx_mg_muzzle_{0}.prefab";
        local->ReceiveRespawnSkillActorData(GunSpawn(1, ++id, {"machine_gun_dual", p, sfx}, c.index));
        local->DoRespawnSkillActor();
        // All four points are checked each time, so a flash at a wrong point fails as surely as a
        // missing one.
        for (const char* name : {"Main1", "Main2", "Special1", "Special2"}) {
            const bool want = std::find_if(c.flashed.begin(), c.flashed.end(), [&](const char* f) {
                                  return std::string(f) == name;
                              }) != c.flashed.end();
            EXPECT_EQ(EffectsOn(Point(*local, name), "fx_mg_muzzle_blue.prefab"), want ? 1 : 0)
                << name << " index " << c.index << (c.byTurn ? " by turn" : "");
        }
        EXPECT_NE(Find(id), nullptr) << "the bullet comes whatever the points";
        // The effects are taken away between cases, since the same points are counted again from
        // zero.
        scene().RemoveActorsByType("effect");
        th().Step();
    }
}

TEST_F(PlayerCastTest, AGrenadeThrowsAtTheCastEndAndSchedulesEachNextThrowDelayBeforeItsSpawn) {
    auto g = std::make_shared<grenade>();
    // The next spawn is due one cadence after this one and the throw must start a delay earlier,
    // so it comes 1.0 - 0.3 = 0.7 seconds after the spawn.
    g->delay = 0.3f, g->cadence = 1.0f, g->radius = 0.5f;
    auto sfx = std::make_shared<SlingBombSFX>();
    sfx->sfx_projectile = "fx_sling_ball_{0}.prefab";
    const SkillSpec spec{"grenade", g, sfx};
    ActorCastSkill cast;
    cast.CasterId = 1;
    cast.SkillId = 11;
    SCEndCastSkillData end(cast);
    test::ApplySkill(end.CasterPlayer, spec);
    eng::Animator& anim = CarAnim(*local);
    anim.ClearCalls();
    // The first throw has no earlier spawn to schedule it, so the end of the cast starts it.
    local->OnActorEndCastSkill(end);
    EXPECT_EQ(CountCalls(anim, "SetTrigger:sling_atk"), 1);
    // A spawn that is not the last round: the next throw 0.7 s later.
    auto rec = SpawnRec(1, 700, 11, {1, 1, 0}, {1, 0, 0});
    local->ReceiveRespawnSkillActorData(Spawn(rec, spec));
    local->DoRespawnSkillActor();
    EXPECT_NE(Find(700), nullptr);
    // The spawn makes its bomb but no throw of its own; the count stays at the one from the cast
    // end.
    EXPECT_EQ(CountCalls(anim, "SetTrigger:sling_atk"), 1);
    // 0.6 seconds is still short of the 0.7, and the further 0.2 passes it.
    th().StepFor(0.6);
    EXPECT_EQ(CountCalls(anim, "SetTrigger:sling_atk"), 1);
    th().StepFor(0.2);
    EXPECT_EQ(CountCalls(anim, "SetTrigger:sling_atk"), 2);
    // The last round schedules nothing.
    rec.ActorId = 701;
    rec.LastRound = true;
    local->ReceiveRespawnSkillActorData(Spawn(rec, spec));
    local->DoRespawnSkillActor();
    // 1.5 seconds is over twice the 0.7, so a throw scheduled by mistake would have shown up.
    th().StepFor(1.5);
    EXPECT_EQ(CountCalls(anim, "SetTrigger:sling_atk"), 2);
}

TEST_F(PlayerCastTest, TheBlendIsTheBarrelsClockwiseAngleFromTheBodyAsAShareOfAFullTurn) {
    struct Case {
        float body, barrel, want;
    };
    const Case cases[] = {
        {350, 10, 20.0f / 360}, {10, 350, 340.0f / 360}, {90, 90, 0}, {0, -90, 270.0f / 360}};
    for (const auto& c : cases) {
        local->tankRoot()->SetEulerAngles({0, c.body, 0});
        local->BarrelControl()->ChangeBarrel(c.barrel);
        EXPECT_NEAR(local->GetTankBodyAndBarrelBlend(), c.want, 1e-4) << c.body << " " << c.barrel;
    }
}

// A parameter class that is not a machine gun must give the animator the same speed as a cadence
// of 0.1.
TEST_F(PlayerCastTest, MachineGunCadenceByWeaponClass) {
    eng::Animator& anim = CarAnim(*local);
    auto speedFor = [&](const SkillSpec& s, std::int32_t id) {
        local->ReceiveRespawnSkillActorData(GunSpawn(1, id, s));
        local->DoRespawnSkillActor();
        return anim.speed;
    };
    const float tenth = speedFor(Gun(0.1f), 801);
    // This spawn sits between the other two on purpose of the check: it changes the speed, so the
    // fallback matching the first value cannot be a leftover from it.
    const float half = speedFor(Gun(0.5f), 802);
    SkillSpec otherClass = Gun();
    otherClass.effect = std::make_shared<sniper_common>();
    const float fallback = speedFor(otherClass, 803);
    EXPECT_FLOAT_EQ(fallback, tenth);
    EXPECT_NE(half, tenth);
}

TEST_F(PlayerCastTest, HoldEnergyIsSpentPerLocalSpawnOfAHoldSkill) {
    // The component is added here by the test, and skill 11 needs an entry in it before the
    // lookups below, which use the result of find unchecked.
    auto* energy = local->Owner()->CompMgr().AddComp(std::make_unique<HoldTriggerSkillEnergyComp>());
    EffectHoldTriggerParam hold;
    hold.max_amount = 5;
    energy->AddHoldTriggerSkillEnergy(11, &hold);
    // Read back and not assumed, so the test depends on the difference alone: two spawns, two
    // less.
    const std::int32_t before = energy->energyDic().find(11)->second.energyCount;
    for (std::int32_t id : {901, 902})
        local->ReceiveRespawnSkillActorData(GunSpawn(1, id, Gun()));
    local->DoRespawnSkillActor();
    EXPECT_EQ(energy->energyDic().find(11)->second.energyCount, before - 2);
    // Another tank's spawns spend nothing here.
    other->ReceiveRespawnSkillActorData(GunSpawn(4, 903, Gun()));
    other->DoRespawnSkillActor();
    EXPECT_EQ(energy->energyDic().find(11)->second.energyCount, before - 2);
}

TEST_F(PlayerCastTest, TheMuzzleShakeComesOnlyForTheLocalTankAfterItsDelay) {
    auto shake = std::make_shared<CamShakeParam>();
    shake->cs_muzzle = std::make_shared<CamShakeControlParam>();
    shake->cs_muzzle->name = "shake_mg";
    // The two steps below bracket this delay: nothing at 0.2 seconds, one shake by 0.3.
    shake->cs_muzzle->delay = 0.25f;
    shake->cs_muzzle->magnitude = 2;
    SkillSpec s = Gun();
    s.shake = shake;
    // The other tank fires first with the same shake, so a shake from it would show up as a second
    // key in the list.
    other->ReceiveRespawnSkillActorData(GunSpawn(4, 950, s));
    other->DoRespawnSkillActor();
    local->ReceiveRespawnSkillActorData(GunSpawn(1, 951, s));
    local->DoRespawnSkillActor();
    th().StepFor(0.2);
    EXPECT_TRUE(shakes.got.empty());
    th().StepFor(0.1);
    EXPECT_EQ(shakes.got, std::vector<std::string>{"shake_mg"});
    th().StepFor(0.5);
    // Half a second later the count is still one, so neither a repeat nor a late shake of the
    // other tank has come.
    EXPECT_EQ(shakes.got.size(), 1u);
}

TEST_F(PlayerCastTest, AnUnusableCasterRecordIsSkippedWhole) {
    // There is no tank 99. Although the local tank receives the record, it must make neither
    // bullet nor effect nor animation from it.
    local->ReceiveRespawnSkillActorData(GunSpawn(99, 960, Gun()));
    local->DoRespawnSkillActor();
    EXPECT_EQ(Find(960), nullptr);
    EXPECT_TRUE(OfType("effect").empty());
    EXPECT_EQ(CountCalls(CarAnim(*local), "SetTrigger:machine_gun_atk"), 0);
}

TEST_F(PlayerCastTest, AnAirStrikeShowsTwoMuzzlesUntilItsAnimationCallsBack) {
    // The muzzles are attached to the first child of each special point, so the points need a
    // child here.
    for (const char* n : {"Special1", "Special2"})
        eng::SceneObject::Create("mount", Point(*local, n));
    auto sfx = std::make_shared<AirStrikeSFX>();
    sfx->sfx_muzzle = "fx_as_muzzle_{0}.prefab";
    ActorCastSkill cast;
    cast.CasterId = 1;
    cast.SkillId = 12;
    SCEndCastSkillData end(cast);
    test::ApplySkill(end.CasterPlayer, {"air_strike", std::make_shared<air_strike>(), sfx});
    local->OnActorEndCastSkill(end);
    ASSERT_EQ(OfType("effect").size(), 2u);
    for (orn::Actor* a : OfType("effect")) {
        auto* c = a->CompMgr().GetComp<CommonSfx>();
        // These effects do not end by themselves; they stay until the attack's end removes them,
        // which the full second below bears out.
        EXPECT_FALSE(c->autoDestroy);
        EXPECT_EQ(c->Parent(), c->PosTarget()->GetChild(0));
    }
    EXPECT_EQ(CountCalls(CarAnim(*local), "SetTrigger:air_strike"), 1);
    th().StepFor(1.0);
    EXPECT_EQ(OfType("effect").size(), 2u);
    // Called directly in place of the animation's event; the effects are gone one frame later.
    local->Owner()->CompMgr().GetComp<TankAnimatorComp>()->OnTankAtkEnd(local->tankRoot()->sceneObject());
    th().Step();
    EXPECT_TRUE(OfType("effect").empty());
    // Without its muzzle name: no effect and no animation.
    sfx->sfx_muzzle.clear();
    // The first cast has already recorded the trigger, so the list has to be emptied for the zero
    // below to mean anything.
    CarAnim(*local).ClearCalls();
    local->OnActorEndCastSkill(end);
    EXPECT_TRUE(OfType("effect").empty());
    EXPECT_EQ(CountCalls(CarAnim(*local), "SetTrigger:air_strike"), 0);
}

TEST_F(PlayerCastTest, ATeleportShowsItsBeginAndEndEffectsOnTheTankAndMovesIt) {
    auto sfx = std::make_shared<TeleportSFX>();
    sfx->sfx_teleport_begin = "fx_teleport_begin.prefab";
    sfx->sfx_teleport_end = "fx_teleport_end.prefab";
    ActorCastSkill cast;
    cast.CasterId = 1;
    cast.SkillId = 12;
    SCEndCastSkillData end(cast);
    auto afx = std::make_shared<TeleportAFX>();
    afx->afx_teleport = {"tp.ogg", false, 1, 0};
    UseSounds({"tp.ogg"});
    test::ApplySkill(end.CasterPlayer, {"teleport", std::make_shared<teleport>(), sfx, afx});
    local->OnActorEndCastSkill(end);
    th().Step(2);
    EXPECT_EQ(Plays("tp.ogg").size(), 1u);
    eng::Transform* tank = local->Go()->transform();
    EXPECT_EQ(EffectsOn(tank, "fx_teleport_begin.prefab"), 1);
    BattleActorMoveStatus st;
    st.ActorId = 1;
    // The physics body uses the server's plane, so (7, 8) is expected there with x and y
    // unchanged.
    st.ServerPosition = {7, 8, 0};
    st.ServerForward = {1, 0, 0};
    SkillTeleportData data(12, st);
    test::ApplySkill(data.CasterPlayer, {"teleport", std::make_shared<teleport>(), sfx});
    local->OnSkillTeleport(data);
    // Checked without a step in between: the end effect and the new position are both there when
    // the call returns.
    EXPECT_EQ(EffectsOn(tank, "fx_teleport_end.prefab"), 1);
    phxBody* body = local->entityComp()->Body();
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->Position().x, 7, 1e-3);
    EXPECT_NEAR(body->Position().y, 8, 1e-3);
}

TEST_F(PlayerCastTest, TheSkillFreezeCountsDownToZero) {
    clock->Start();
    local->SkillEffectFreeze = 0.5f;
    th().StepFor(0.25);
    EXPECT_GT(local->SkillEffectFreeze, 0.0f);
    EXPECT_LT(local->SkillEffectFreeze, 0.5f);
    // 0.75 seconds in all is past the 0.5, and the exact comparison shows that the value stops at
    // zero and does not go below it.
    th().StepFor(0.5);
    EXPECT_EQ(local->SkillEffectFreeze, 0.0f);
}

TEST_F(PlayerCastTest, TheBallPoseAndLoopedAttacksReachTheAnimators) {
    eng::Animator* fig =
        local->HangingPoint()->CharacterParent->sceneObject()->GetComponentInChildren<eng::Animator>(true);
    ASSERT_NE(fig, nullptr);
    local->OnCatchBall();
    // The pose goes to the figure's animator, while the looped attack further down goes to the
    // tank body's.
    EXPECT_EQ(CountCalls(*fig, "SetBool:holding=true"), 1);
    local->OnDropBall();
    EXPECT_EQ(CountCalls(*fig, "SetBool:holding=false"), 1);
    EffectStart start;
    start.CasterId = 1;
    start.SkillId = 11;
    SkillEffectStartData s(start);
    local->PlayStartSkillEffectAnim(s);
    EXPECT_EQ(CountCalls(CarAnim(*local), "SetBool:loop_atk=true"), 1);
    EXPECT_TRUE(local->Atking());
}

TEST_F(PlayerCastTest, GetCasterPlayerCompByActorType) {
    // Gives the lookup a skill actor to resolve: asked for bullet 970, it must answer with the
    // tank that fired it.
    local->ReceiveRespawnSkillActorData(GunSpawn(1, 970, Gun()));
    local->DoRespawnSkillActor();
    auto effect = ActorFactory::CreateCommonSfx({0, 0, 0}, "fx_p_FireballExplosion.prefab");
    const std::string effectId = effect->ID();
    scene().AddActor(std::move(effect));
    struct Case {
        std::int32_t id;
        PlayerComp* want;
    };
    // The tanks answer for themselves, the bullet for its caster, and an id that belongs to no
    // actor gives null.
    const Case cases[] = {{1, local}, {4, other}, {970, local}, {12345, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(BattleHelper::GetCasterPlayerComp(c.id), c.want) << c.id;
}

} // namespace
} // namespace skarn

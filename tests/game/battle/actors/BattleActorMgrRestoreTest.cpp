// The actor manager's restore from a match snapshot over real tanks, skill actors, summons and effect
// actors: tanks corrected in place, rebuilt projectiles and summons, curved flights resumed part way,
// running effects reconciled by stops, starts and updates, elements, ball and gems.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/actors/ActorFactory.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/skills/EntityBezierTweenerComp.h"
#include "game/battle/skills/SkillSummonComp.h"
#include "protocol/stage_snapshot.pb.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn {
namespace {

using W = test::TableBlobWriter;
using S = std::string;
using Strs = std::vector<std::string>;

// These tests hand match snapshots to the actor manager and check that the scene, the message
// controller's records and the raised events end up agreeing with them. A row holds one skill's
// table data; Use writes the rows into the content tables and then adds tanks 1 and 4, so it has
// to run before a test touches either tank. Some tests first create actors through ordinary
// events, so that a restore also has something to replace or remove. Effect events are logged as
// strings to show their order.
struct Row {
    std::string conf, type, effect, sfx;
    Strs points{"Main1", "Main2", "Special1", "Special2"};
};

// Skill 11 of tank 1 and 41 of tank 4 use "skill_gun"; 12 and 42 use "skill_missile".
const Row SNIPER{"skill_gun", "sniper_common",
                 R"({"bullet_speed":10,"bullet_radius":0.2,"explode_radius":1.5})",
                 R"({"sfx_projectile":"fx_sn_bullet_{0}.prefab","sfx_explode":"fx_explode_{0}_{1}.prefab"})"};
// The low speed keeps a resumed curve close to its starting point while its pooled object is still
// arriving.
const Row SLOW_GUN{
    "skill_missile", "machine_gun_common", R"({"bullet_speed":1,"bullet_radius":0.2})",
    R"({"sfx_projectile":"fx_mg_bullet_{0}.prefab","sfx_hit":"fx_mg_hit_{0}.prefab","sfx_dimiss":"fx_mg_dismiss_{0}.prefab"})"};
const Row TURRET{
    "skill_gun", "machine_gun_summon",
    R"({"gun_radius":0.5,"gun_height":1,"bullet_speed":10,"bullet_radius":0.1,"explode_radius":0})",
    R"({"sfx_projectile":"fx_turret_{0}.prefab","sfx_bullet":"fx_turret_bullet_{0}.prefab"})"};
// The flame overrides the default four binding points with two.
const Row FLAME{"skill_gun", "flame_thrower", R"({"range":4})", R"({"sfx_projectile":"fx_flame_{0}.prefab"})",
                Strs{"Main1", "Main2"}};
// Fills the second skill's table rows when a test needs just one working skill.
const Row NONE{"skill_missile", "", "{}", "{}"};

class BattleActorMgrRestoreTest : public test::SkillFixture {
protected:
    BattleActorMgrRestoreTest() {
        ActorFactory::ResetForTest();
        gm().AddController(std::make_unique<BattleNetworkController>());
        mc = gm().AddController(std::make_unique<BattleMessageController>());
        // The map data goes back after the manager is built, because later code still reads it:
        // the ball test takes its ball id from there.
        auto saved = model->MapData;
        model->MapData = nullptr; // the tests place their own tanks
        mgr = std::make_unique<BattleActorMgr>();
        model->MapData = saved;
        mgr->RegisterEventHandler();
        // The fake holds a plain pointer to the manager; TearDown destroys the manager's contents
        // and clears this pointer before the base fixture tears down.
        fake->actorMgr = mgr.get();
        bus().RegisterHandler(MapEvent::NAME, {this, &BattleActorMgrRestoreTest::OnMap});
    }
    void TearDown() override {
        mgr->Destroy();
        fake->actorMgr = nullptr;
        test::SkillFixture::TearDown();
    }
    // Writes both skills into fresh tables, replaces the loaded ones and only then adds the tanks.
    // A level row's id is the skill's name plus "_lv1", as in "skill_gun_lv1".
    void Use(const Row& gun, const Row& missile = NONE) {
        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        for (const Row* r : {&gun, &missile}) {
            basic.row({{"id", r->conf},
                       {"category", S("main_weapon")},
                       {"sfx_config", r->sfx},
                       {"afx_config", S("{}")},
                       {"camera_shake_config", S("")},
                       {"binding_points", r->points}});
            levels.row({{"id", r->conf + "_lv1"}, {"effect_type", r->type}, {"effect_params", r->effect}});
        }
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        auto types = W::fromSchema("effect_types");
        // Gives the flame effect the "hold" trigger type, the kind of running effect that the
        // reconcile test starts and stops.
        types.row({{"id", S("flame_thrower")}, {"effect_trigger", S("hold")}});
        effect_types::Reset(types.bytes());
        local = &AddTank(1, {0, 0, 0});
        other = &AddTank(4, {10, 0, 0});
        th().Step();
        // Drops log lines written during setup, so that counts of warnings start from zero.
        th().ClearLines();
    }
    // Keeps only events whose id begins with "SkillEffect". The time is cut to whole seconds, and
    // a stop event adds the skill and caster it carries, or -1 for both when it has no start data,
    // for example "SkillEffectStopEvent t0 skill11 caster1".
    void OnMap(const orn::Event& e) {
        const auto* m = dynamic_cast<const MapEvent*>(&e);
        if (m == nullptr || m->id.rfind("SkillEffect", 0) != 0) return;
        std::string line = std::string(m->id) + " t" + std::to_string(static_cast<int>(m->ServerTime));
        if (const auto* st = dynamic_cast<const SkillEffectStopEvent*>(m); st && st->StopData) {
            const auto& s = st->StopData->Data.EffectStart;
            line += " skill" + std::to_string(s ? s->SkillId : -1) + " caster" +
                    std::to_string(s ? s->CasterId : -1);
        }
        effects.push_back(line);
    }
    // Adds an actor with nothing but an id and a type, for cases where the manager must decide by
    // those two alone or must cope with a missing component.
    orn::Actor* Plain(const std::string& id, std::string_view type) {
        auto a = std::make_unique<orn::Actor>();
        a->SetID(id);
        a->SetType(std::string(type));
        return scene().AddActor(std::move(a));
    }
    // Every projectile is fired from the origin along x, so the x of its present position is the
    // distance flown when y is 0, and the length is that of the whole flight.
    static BattleSkillActorStatus Projectile(std::int32_t id, std::int32_t caster, std::int32_t skill,
                                             eng::Vector3 now, float length) {
        BattleSkillActorStatus s;
        s.ActorId = id;
        s.CasterId = caster;
        s.SkillId = skill;
        s.MoveStatus.ActorId = id;
        s.MoveStatus.ServerPosition = now;
        s.MoveStatus.ServerForward = {1, 0, 0};
        s.ServerRespawnPos = {0, 0, 0};
        s.ServerRespawnDir = {1, 0, 0};
        s.Length = length;
        return s;
    }
    eng::Vector3 PosRecord(std::int32_t id) const {
        auto it = mc->serverPosRecords.find(id);
        // A missing record comes back as -99 on each axis, a position no test uses, so "no record"
        // can be compared like a position.
        return it != mc->serverPosRecords.end() ? it->second : eng::Vector3{-99, -99, -99};
    }
    eng::Vector3 FwdRecord(std::int32_t id) const {
        auto it = mc->forwardRecords.find(id);
        return it != mc->forwardRecords.end() ? it->second : eng::Vector3{-99, -99, -99};
    }

    BattleMessageController* mc = nullptr;
    std::unique_ptr<BattleActorMgr> mgr;
    PlayerComp* local = nullptr;
    PlayerComp* other = nullptr;
    std::vector<std::string> effects;
};

TEST_F(BattleActorMgrRestoreTest, TanksTakeTheirRecordsAndUnknownIdsAreSkipped) {
    Use(SNIPER);
    Plain("77", "effect"); // an actor without a tank component
    BattleActorStatus alive;
    alive.ActorId = 1;
    alive.HP = 37;
    alive.Alive = true;
    alive.MoveStatus.ServerPosition = {2, 3, 0};
    alive.MoveStatus.ServerForward = {0, 1, 0};
    // The copy keeps its 37 hit points, so the tank can count as dead only through the Alive flag.
    BattleActorStatus dead = alive;
    dead.ActorId = 4;
    dead.Alive = false;
    dead.DeadTime = 12;
    BattleActorStatus ghost = alive;
    ghost.ActorId = 99;
    BattleActorStatus notTank = alive;
    notTank.ActorId = 77;
    // The two entries that must be skipped sit before and between the real tanks, which shows that
    // a skipped entry does not end the loop.
    mgr->OnPlayerActorInfoFectched({ghost, alive, notTank, dead});
    EXPECT_FLOAT_EQ(local->Hp(), 37);
    EXPECT_FALSE(local->IsDead());
    EXPECT_TRUE(other->IsDead());
    EXPECT_EQ(PosRecord(1), (eng::Vector3{2, 3, 0}));
    EXPECT_EQ(FwdRecord(1), (eng::Vector3{0, 1, 0}));
    EXPECT_EQ(PosRecord(4), (eng::Vector3{2, 3, 0}));
    EXPECT_EQ(PosRecord(99), (eng::Vector3{-99, -99, -99})) << "no record for an absent tank";
    EXPECT_EQ(PosRecord(77), (eng::Vector3{-99, -99, -99}));
}

TEST_F(BattleActorMgrRestoreTest, SkillActorsAreRebuiltAndCurvedFlightsResumePartWay) {
    Use(SNIPER, SLOW_GUN);
    // Actor 300 comes from an ordinary spawn and is absent from the snapshot, so the restore has
    // to remove it.
    SkillActorSpawn old = SpawnRec(1, 300, 11, {1, 1, 0});
    bus().EmitEvent(SkillActorRespawnEvent(std::span<const SkillActorSpawn>(&old, 1), 1.0f));
    ASSERT_NE(Find(300), nullptr);

    // A server-moved sniper bullet takes its status; machine-gun bullets fly a curve of their length.
    struct Case {
        std::int32_t id;
        // Progress is distance flown over length, held to the range 0 to 1: 3 / 6 gives 0.5, and 9
        // / 6 would be 1.5 but stops at 1. A length of 0 counts as a finished flight instead of
        // being divided by.
        float flown, length, progress;
    } cases[] = {{511, 3, 6, 0.5f}, {512, 9, 6, 1.0f}, {513, 0, 6, 0.0f}, {514, 2, 0, 1.0f}};
    std::vector<BattleSkillActorStatus> list = {Projectile(510, 1, 11, {4, 5, 0}, 8)};
    for (const Case& c : cases)
        list.push_back(Projectile(c.id, 1, 12, {c.flown, 0, 0}, c.length));
    list.push_back(Projectile(515, 99, 12, {1, 0, 0}, 6)); // its caster is gone: nothing built
    mgr->OnSkillActorInfoFetched(list);

    EXPECT_EQ(Find(300), nullptr) << "the snapshot no longer lists it";
    // Five remain: the sniper bullet 510 and the four curves. 515 is not built because tank 99
    // does not exist.
    EXPECT_EQ(OfType("skill_actor").size(), 5u);
    auto* sniper = Find(510)->CompMgr().GetComp<EntityComp>();
    ASSERT_NE(sniper, nullptr);
    // The sniper bullet stands at its present position from the snapshot, not at the origin it was
    // fired from.
    EXPECT_EQ(sniper->Center(), (eng::Vector3{4, 5, 0}));
    for (const Case& c : cases) {
        orn::Actor* a = Find(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        auto* curve = a->CompMgr().GetComp<EntityBezierTweenerComp>();
        ASSERT_NE(curve, nullptr) << c.id;
        EXPECT_FLOAT_EQ(curve->StartProgress(), c.progress) << c.id;
        // For curved flights the records hold the firing point and direction; the distance already
        // flown lives in the start progress.
        EXPECT_EQ(PosRecord(c.id), (eng::Vector3{0, 0, 0}));
        EXPECT_EQ(FwdRecord(c.id), (eng::Vector3{1, 0, 0}));
    }
    // The pooled object arrives later and starts its flight where the snapshot left it.
    orn::Actor* half = Find(511);
    ASSERT_TRUE(Arrived(half));
    auto* tw = half->CompMgr().GetComp<EntityBezierTweenerComp>()->bezierTweener();
    ASSERT_NE(tw, nullptr);
    // The tolerance covers the time that passes while the object arrives and the flight runs on
    // from 0.5.
    EXPECT_NEAR(tw->tweenFactor(), 0.5f, 0.05f);

    // A repeated id replaces the earlier actor; an empty list removes every skill actor.
    th().ClearLines();
    mgr->OnSkillActorInfoFetched(
        {Projectile(520, 1, 11, {1, 0, 0}, 4), Projectile(520, 1, 11, {2, 0, 0}, 4)});
    // The second entry with id 520 removes the first with a single warning, and the position
    // checked below is the second entry's.
    EXPECT_EQ(Count(eng::LogKind::Warning, "replacing stale actor:520"), 1);
    ASSERT_EQ(OfType("skill_actor").size(), 1u);
    EXPECT_EQ(Find(520)->CompMgr().GetComp<EntityComp>()->Center(), (eng::Vector3{2, 0, 0}));
    mgr->OnSkillActorInfoFetched({});
    EXPECT_TRUE(OfType("skill_actor").empty());
}

// Starts with summon 400 from an ordinary event, then restores a snapshot listing two others, so
// the old one must go and the new ones must appear.
TEST_F(BattleActorMgrRestoreTest, SummonsAreRebuiltWithTheirStatusAndReadiness) {
    Use(TURRET);
    SkillSummonRespawn old;
    old.CasterId = 1;
    old.ActorId = 400;
    old.SkillId = 11;
    bus().EmitEvent(SkillSummonRespawnEvent(std::span<const SkillSummonRespawn>(&old, 1), 1.0f));
    ASSERT_NE(Find(400), nullptr);

    auto summon = [](std::int32_t id, std::int32_t caster, std::int32_t skill, bool ready) {
        BattleSummonActorStatus s;
        s.ActorId = id;
        s.CasterId = caster;
        s.SkillId = skill;
        s.MoveStatus.ActorId = id;
        // The present position and the spawn position differ on purpose, so the checks can tell
        // which of the two ends up in the entity and which in the records.
        s.MoveStatus.ServerPosition = {6, 7, 0};
        s.MoveStatus.ServerForward = {0, 1, 0};
        s.ServerRespawnPos = {5, 5, 0};
        s.ServerRespawnDir = {1, 0, 0};
        s.OnReady = ready;
        return s;
    };
    // One summon for each tank, one ready and one not, so the flag has to be read per summon.
    mgr->OnSkillSummonInfoFetched({summon(401, 1, 11, true), summon(402, 4, 41, false)});
    EXPECT_EQ(Find(400), nullptr);
    ASSERT_EQ(OfType("skill_summon").size(), 2u);
    for (auto [id, ready] : {std::pair{401, true}, std::pair{402, false}}) {
        orn::Actor* a = Find(id);
        ASSERT_NE(a, nullptr) << id;
        EXPECT_EQ(a->CompMgr().GetComp<SkillSummonComp>()->Ready(), ready) << id;
        // The entity takes the present position, while the position and forward records take the
        // spawn values.
        EXPECT_EQ(a->CompMgr().GetComp<EntityComp>()->Center(), (eng::Vector3{6, 7, 0})) << id;
        EXPECT_EQ(PosRecord(id), (eng::Vector3{5, 5, 0}));
        EXPECT_EQ(FwdRecord(id), (eng::Vector3{1, 0, 0}));
    }
    mgr->OnSkillSummonInfoFetched({});
    EXPECT_TRUE(OfType("skill_summon").empty());
}

TEST_F(BattleActorMgrRestoreTest, RunningEffectsAreStoppedStartedOrUpdatedAgainstTheSnapshot) {
    Use(FLAME);
    EffectStart start;
    start.CasterId = 1;
    start.SkillId = 11;
    start.EffectId = 5;
    bus().EmitEvent(SkillEffectStartEvent(start, 1.0f));
    // Effect actors are looked up by skill id and resource name; for tank 1 the placeholder in
    // "fx_flame_{0}.prefab" becomes "blue".
    orn::Actor* jet = mgr->GetSkillEffectActor(11, "fx_flame_blue.prefab");
    ASSERT_NE(jet, nullptr);
    ASSERT_TRUE(Arrived(jet));
    // The id is copied because the actor is destroyed later in the test, after which the pointer
    // must not be used.
    const std::string jetId = jet->ID();
    auto* comp = jet->CompMgr().GetComp<FlameThrowerSFXComp>();
    effects.clear();

    // Still running on the server: the jet stays and only grows to the recorded point.
    BattleEffectInfo running;
    running.CasterId = 1;
    running.SkillId = 11;
    // The effect was started with id 5 and the snapshot lists 6. The jet is still recognised,
    // because running effects are matched by skill id.
    running.EffectId = 6;
    running.ServerPosition = {0, 30, 0};
    BattleEffectInfo repeated = running;
    repeated.EffectId = 7;
    mgr->OnSkillEffectInfoFetched({running, repeated});
    // Two entries for skill 11 give a single update, and no start, because the jet is already
    // running.
    EXPECT_EQ(effects, (std::vector<std::string>{"SkillEffectUpdateEvent t0"}));
    EXPECT_EQ(mgr->GetSkillEffectActor(11, "fx_flame_blue.prefab"), jet);
    // The recorded point is 30 units away, but the jet grows only to its configured range of 4.
    EXPECT_NEAR(comp->Length(), 4, 1e-4);
    ASSERT_TRUE(mc->effectRerords.contains(6));
    EXPECT_EQ(mc->effectRerords.find(6)->second.SkillId, 11);
    EXPECT_FALSE(mc->effectRerords.contains(7)) << "a repeated skill id keeps its first record";

    // Tank 4's jet is new; tank 1's is gone from the server: stopped with its caster from the model.
    effects.clear();
    BattleEffectInfo fresh;
    fresh.CasterId = 4;
    fresh.SkillId = 41;
    fresh.EffectId = 8;
    fresh.CastOffsetIndex = 1;
    mgr->OnSkillEffectInfoFetched({fresh});
    // Stops come before starts, and a newly started effect is followed at once by its own update.
    EXPECT_EQ(effects, (std::vector<std::string>{"SkillEffectStopEvent t0 skill11 caster1",
                                                 "SkillEffectStartEvent t0", "SkillEffectUpdateEvent t0"}));
    // The registry forgets the jet as soon as it is stopped, although its actor stays in the scene
    // until the fade is over. That is why the component can still be asked about fading.
    EXPECT_FALSE(mgr->HasSkillEffectActors(11));
    EXPECT_TRUE(comp->Fading());
    EXPECT_TRUE(mgr->HasSkillEffectActors(41));
    ASSERT_TRUE(mc->effectRerords.contains(8));
    EXPECT_EQ(mc->effectRerords.find(8)->second.CastOffsetIndex, 1);
    th().StepFor(1.2);
    // Looks the actor up by the saved id, since the earlier pointer no longer refers to a live
    // actor.
    EXPECT_EQ(scene().GetActor(std::string_view(jetId)), nullptr) << "faded out";

    // Several running skills missing at once: the registry changes under the stops.
    effects.clear();
    // An empty list stops whatever is still running. Skill 41 is the one left at this point, so
    // exactly one stop is expected.
    mgr->OnSkillEffectInfoFetched({});
    EXPECT_EQ(effects, (std::vector<std::string>{"SkillEffectStopEvent t0 skill41 caster4"}));
    EXPECT_FALSE(mgr->HasSkillEffectActors(41));
}

TEST_F(BattleActorMgrRestoreTest, ElementsMissingFromTheSnapshotGoAndImmortalOnesStay) {
    Use(SNIPER);
    Plain("100", "map_element_destructible");
    Plain("101", "map_element_destructible");
    Plain("102", "map_element_immportal");
    std::vector<proto::BattleBarrierInfo> infos(3);
    infos[0].set_actorid(101);
    infos[0].set_hp(20);
    // Actor 101 is listed twice; the repeat must neither remove it nor fail. Actor 100 is not
    // listed at all and is therefore removed.
    infos[1].set_actorid(101);
    infos[1].set_hp(5);
    infos[2].set_actorid(102);
    infos[2].set_hp(1);
    mgr->OnMapElementActorInfoFetched(infos);
    EXPECT_EQ(scene().GetActor(std::string_view("100")), nullptr);
    EXPECT_NE(scene().GetActor(std::string_view("101")), nullptr);
    EXPECT_NE(scene().GetActor(std::string_view("102")), nullptr);
    // With nothing listed, the destructible element goes and the immortal one stays, so the type
    // protects it and not its entry in the list.
    mgr->OnMapElementActorInfoFetched({});
    EXPECT_EQ(scene().GetActor(std::string_view("101")), nullptr);
    EXPECT_NE(scene().GetActor(std::string_view("102")), nullptr) << "immortal elements are not touched";
}

TEST_F(BattleActorMgrRestoreTest, ABallWithoutItsActorOrComponentIsLeftAlone) {
    Use(SNIPER);
    const std::int32_t ballId = model->MapData->ballData->ActorId;
    proto::BattleBallInfo info;
    info.set_ballcenter(test::MatchBuilder::Standard().Cell3D(30, 20, 2));
    info.set_live(true);
    mgr->OnBallActorInfoFetched(info); // no ball actor
    // No position record may be written for a ball that has no actor to place; the same holds
    // below when the actor exists but lacks the ball component.
    EXPECT_EQ(PosRecord(ballId), (eng::Vector3{-99, -99, -99}));
    Plain(std::to_string(ballId), "ball"); // an actor of that id without the ball component
    mgr->OnBallActorInfoFetched(info);
    EXPECT_EQ(PosRecord(ballId), (eng::Vector3{-99, -99, -99}));
}

TEST_F(BattleActorMgrRestoreTest, GemsAreThrownAway) {
    Use(SNIPER);
    Plain("700", "gem");
    Plain("701", "gem");
    proto::BattleGemInfo none;
    // The default message lists no gems, and both gem actors leave the scene.
    mgr->OnGemInfoFetched(none);
    EXPECT_TRUE(OfType("gem").empty());
}

// Sends one message holding a tank, a summon and a bullet through the full restore. The bullet's
// caster is the summon, so the summon must already exist when the bullet is built; a projectile
// whose caster is missing is not created.
TEST_F(BattleActorMgrRestoreTest, AWholeSnapshotRebuildsSummonsBeforeTheirBullets) {
    Use(TURRET);
    auto m = std::make_shared<proto::SCBattleFetchMatchInfo>();
    const test::MatchBuilder b = test::MatchBuilder::Standard();
    auto* tank = m->add_actor();
    tank->set_actorid(1);
    tank->set_hp(55);
    tank->set_alive(true);
    tank->set_center(b.Cell3D(12, 20, 2));
    auto* turret = m->add_summoners();
    turret->set_actorid(400);
    turret->set_casterid(1);
    turret->set_skillid(11);
    turret->set_onready(true);
    auto* shot = m->add_skillactor();
    shot->set_actorid(401);
    shot->set_casterid(400); // fired by the summon rebuilt just before
    shot->set_skillid(11);
    shot->set_length(3);
    MatchInfoFetchedEvent e(m);
    // No ball was set in the message, so the event carries a null ball and the restore has to get
    // through without one.
    ASSERT_EQ(e.BallInfo, nullptr);
    mgr->RestoreFromSnapshot(e);
    // The tank's 55 hit points show that the tank part of the snapshot was applied in the same
    // call.
    EXPECT_FLOAT_EQ(local->Hp(), 55);
    ASSERT_NE(Find(400), nullptr);
    EXPECT_TRUE(Find(400)->CompMgr().GetComp<SkillSummonComp>()->Ready());
    EXPECT_NE(Find(401), nullptr) << "the bullet finds its summon";
}

} // namespace
} // namespace skarn

// Map event routing onto loaded tanks: the 21-id table, move statuses at once and interpolated, hurts, buffs,
// heals, respawns, the tutorial respawn, barrels and the error lines of the non-map handlers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/battle/actors/BuffComp.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/MapEvents.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "game/battle/actors/MachineGunSummonComp.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/actors/ActorMgrKit.h"

namespace skarn {
namespace {

using test::MatchBuilder;

// A standard match is rebuilt player by player without its ball, and the fixture loads all its
// tanks before a test begins. Tests then send events through the game's event manager and read the
// result from the components of the actors concerned, mostly without stepping a frame, because
// handlers act within the emit. Actors that are not tanks are added by hand to the scene manager
// to show where routing stops. The log is emptied at the end of the setup, so error counts cover
// just the test's own events.
MatchBuilder NoBall() {
    MatchBuilder b = MatchBuilder::Standard();
    auto login = b.Build();
    MatchBuilder out;
    for (const auto& p : login.matchinfo().players()) {
        MatchBuilder::Player q;
        q.actorId = p.actorid();
        q.camp = p.camp();
        q.campIndex = p.campindex();
        q.col = 10 + 10 * p.actorid();
        q.row = 20;
        q.level = 2;
        q.fx = 100;
        q.carId = p.carid();
        q.skills = {{p.actorid() * 10 + 1, "skill_gun"}};
        out.AddPlayer(q);
    }
    out.LocalPlayer(1);
    return out;
}

class MapEventRoutingTest : public test::ActorMgrTest {
protected:
    MapEventRoutingTest() {
        Make(NoBall().Build());
        // Each player is loaded before the manager's update, and only after that update is the
        // manager expected to be registered for events.
        for (PlayerComp* p : mgr->Players()) Load(*p);
        mgr->Update();
        EXPECT_TRUE(mgr->Registered());
        th().ClearLines();
    }
    static void Emit(const orn::Event& e) { orn::App::GameMgr().EventMgr().EmitEvent(e); }
    // Neither the actor nor its component is checked for null, so the id must belong to an actor
    // that has an EntityComp.
    static EntityComp& Entity(std::int64_t id) { return *Find(id)->CompMgr().GetComp<EntityComp>(); }
    static BattleActorMoveStatus Status(std::int32_t id, eng::Vector3 pos, eng::Vector3 fwd = {1, 0, 0}) {
        BattleActorMoveStatus s;
        s.ActorId = id;
        s.ServerPosition = pos;
        s.ServerForward = fwd;
        return s;
    }
};

TEST_F(MapEventRoutingTest, TheTableOfTwentyOneIds) {
    const std::vector<std::string_view> want = {
        "MapStatusEvent",          "ActorHurtEvent",          "RemoveBuffEvent",         "AddBuffEvent",
        "SkillActorRespawnEvent",  "SkillActorDestroyEvent",  "SkillActorWarningEvent",  "ActorBounceEvent",
        "SkillSummonChangeEvent",  "SkillSummonRespawnEvent", "SkillSummonDestroyEvent", "SkillSummonDismissEvent",
        "SkillSummonWarningEvent", "SkillSummonReadyEvent",   "SkillEffectStartEvent",   "SkillEffectStopEvent",
        "SkillEffectUpdateEvent",  "SkillTeleportEvent",      "MapElementChangeEvent",   "ActorRespawnEvent",
        "TutorialTankRespawnEvent"};
    // An id's number is its position in this list, 0 to 20, so inserting a name in the middle
    // shifts all the later ones.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(BattleActorMgr::MapEventNumber(want[i]), static_cast<int>(i));
    // The lookup is case sensitive and gives -1 for an id outside the table, the empty one
    // included.
    for (const char* other : {"", "PaintTileEvent", "TutorialTankDeadEvent", "mapstatusevent"})
        EXPECT_EQ(BattleActorMgr::MapEventNumber(other), -1) << other;
    // Comparing the sizes catches an id that was added to the table but not to the list above.
    EXPECT_EQ(BattleActorMgr::MapEventIdsInOrder().size(), want.size());
}

TEST_F(MapEventRoutingTest, AnUnknownOrEmptyIdChangesNothing) {
    const eng::Vector3 before = Entity(2).Center();
    MapEvent unknown("PaintTileEvent", 1);
    MapEvent empty("", 1);
    Emit(unknown);
    Emit(empty);
    // A hurt whose class is not the one its id promises is ignored too.
    MapEvent fake("ActorHurtEvent", 1);
    // The event carries a routed id but is a plain MapEvent, so its class has to be checked before
    // hurt data is read from it.
    Emit(fake);
    EXPECT_EQ(Entity(2).Center(), before);
    EXPECT_FLOAT_EQ(Tank(2)->Hp(), Tank(2)->MaxHp());
}

TEST_F(MapEventRoutingTest, StatusesAtOnceAndInterpolated) {
    // Tank 2 appears only in the single map and tank 3 only in the part lists, so each path can be
    // checked separately.
    ActorStatusMap single;
    single.insert_or_assign(2, Status(2, {3, 4, 0}));
    single.insert_or_assign(999, Status(999, {1, 1, 0})); // no such actor: skipped
    ActorStatusListMap parts;
    parts.insert_or_assign(3, std::vector<BattleActorMoveStatus>{Status(3, {1, 0, 0}), Status(3, {2, 0, 0}),
                                                                  Status(3, {3, 0, 0}), Status(3, {4, 0, 0})});
    MapStatusEvent now(single, parts, 1.0f);
    now.lerp = false;
    Emit(now);
    EXPECT_EQ(Entity(2).Center(), eng::Vector3(3, 4, 0));
    EXPECT_EQ(Entity(3).Center(), eng::Vector3(4, 0, 0)); // only the last of a part list
    EXPECT_TRUE(Entity(3).lerpEndQueue().empty());

    MapStatusEvent lerp(single, parts, 1.1f);
    // The window is 0.2 seconds long. A single status gets one end point at its close, 10.2, while
    // a part list shares the window out.
    lerp.lerpStartTime = 10.0f;
    lerp.lerpEndTime = 10.2f;
    Emit(lerp);
    ASSERT_EQ(Entity(2).lerpEndQueue().size(), 1u);
    EXPECT_FLOAT_EQ(Entity(2).lerpStart().time, 10.0f);
    EXPECT_FLOAT_EQ(Entity(2).lerpEndQueue()[0].time, 10.2f);
    ASSERT_EQ(Entity(3).lerpEndQueue().size(), 4u);
    EXPECT_FLOAT_EQ(Entity(3).lerpStart().time, 10.0f);
    // Four parts split 0.2 seconds into steps of 0.05, so part i ends at 10 + 0.05 * (i + 1), and
    // the last one ends exactly with the window.
    const float ends[] = {10.05f, 10.1f, 10.15f, 10.2f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(Entity(3).lerpEndQueue()[i].time, ends[i]) << i;
        EXPECT_EQ(Entity(3).lerpEndQueue()[i].pos, eng::Vector3(static_cast<float>(i + 1), 0, 0)) << i;
    }
}

TEST_F(MapEventRoutingTest, HurtsHealsAndBuffsReachTanksOnly) {
    Emit(ActorHurtEvent(2, 4, 400, 1));
    EXPECT_FLOAT_EQ(Tank(2)->Hp(), 400);
    // The number in the event is the resulting health, not an amount to add: the tank ends at 650,
    // not at 400 + 650 = 1050.
    Emit(ActorHealEvent(2, 3, 650));
    EXPECT_FLOAT_EQ(Tank(2)->Hp(), 650);
    // Buff 5 goes to actor 3, and the removal below names the same pair.
    Emit(AddBuffEvent(5, "buff_slow", 3, 4, 2.0f, 1));
    EXPECT_TRUE(Find(3)->CompMgr().GetComp<BuffComp>()->Buffs().contains(5));
    Emit(RemoveBuffEvent(5, 3, 1));
    EXPECT_FALSE(Find(3)->CompMgr().GetComp<BuffComp>()->Buffs().contains(5));

    // Not a tank: a buff component alone does nothing.
    auto other = std::make_unique<orn::Actor>();
    other->SetID("300");
    auto* buffs = other->CompMgr().AddComp(std::make_unique<BuffComp>());
    // The scene manager takes ownership here. The raw buffs pointer stays usable because the actor
    // is not removed during the test.
    orn::App::GameMgr().SceneMgr().AddActor(std::move(other));
    Emit(AddBuffEvent(6, "buff_slow", 300, 4, 2.0f, 1));
    EXPECT_TRUE(buffs->Buffs().empty());
    Emit(ActorHurtEvent(300, 4, 1, 1)); // nothing to hurt, no error
    EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty());
}

TEST_F(MapEventRoutingTest, RespawnsMoveTheTankAtOnceAndTheTutorialPicksCampTwo) {
    ActorRespawn r;
    r.ActorId = 2;
    r.ServerPostion = {5, 6, 0};
    r.ServerForward = {0, 1, 0};
    r.HP = 900;
    // The tank is marked dead first, so that the check after the event proves a revival.
    Tank(2)->SetIsDead(true);
    Emit(ActorRespawnEvent(r, 1));
    EXPECT_FALSE(Tank(2)->IsDead());
    // No frame is stepped after the event, so the new position must be in place when the emit
    // returns.
    EXPECT_EQ(Entity(2).Center(), eng::Vector3(5, 6, 0));
    EXPECT_FLOAT_EQ(Tank(2)->Hp(), 900);

    // The whole of camp 2 is put in the same state, dead with 10 health, so a respawn that picks
    // the wrong tank shows up.
    for (int id : {4, 5, 6}) {
        Tank(id)->SetHP(10, false);
        Tank(id)->SetIsDead(true);
    }
    Emit(TutorialTankRespawnEvent(1, 1)); // camp 2, index 1: tank 5
    EXPECT_FALSE(Tank(5)->IsDead());
    // This event brings no health of its own, and the tank comes back with its maximum instead of
    // the 10 set above.
    EXPECT_FLOAT_EQ(Tank(5)->Hp(), Tank(5)->MaxHp());
    EXPECT_TRUE(Tank(4)->IsDead());
    EXPECT_TRUE(Tank(6)->IsDead());
    Emit(TutorialTankRespawnEvent(7, 1)); // no such player: nothing
}

TEST_F(MapEventRoutingTest, BarrelChangesSkipTheLocalPlayerAndTurnTurrets) {
    // Two identical turrets differ only in id, so the local player id is the one thing that can
    // explain a different outcome.
    for (const char* id : {"300", "301"}) {
        auto turret = std::make_unique<orn::Actor>();
        turret->SetID(id);
        turret->CompMgr().AddComp(std::make_unique<MachineGunSummonComp>());
        orn::App::GameMgr().SceneMgr().AddActor(std::move(turret));
    }
    proto::ActorChangeBarrel m;
    m.set_dir(MatchBuilder::Forward(3, 4, 0));
    model->LocalPlayerId = 300; // the local player's barrel is the client's own
    m.set_actorid(300);
    Emit(OtherTankBarrelChangeEvent(m));
    m.set_actorid(301);
    Emit(OtherTankBarrelChangeEvent(m));
    EXPECT_FALSE(Find(300)->CompMgr().GetComp<MachineGunSummonComp>()->ServerBarrelDir().has_value());
    // The optional is asserted before the next line reads through it, since reading an empty one
    // is undefined.
    ASSERT_TRUE(Find(301)->CompMgr().GetComp<MachineGunSummonComp>()->ServerBarrelDir().has_value());
    EXPECT_EQ(*Find(301)->CompMgr().GetComp<MachineGunSummonComp>()->ServerBarrelDir(), eng::Vector2(3, 4));
    m.set_actorid(77);
    // An id with no actor behind it changes no barrel and logs a single error that ends with the
    // id.
    Emit(OtherTankBarrelChangeEvent(m));
    EXPECT_EQ(Errors("no actor for changing barrle:77"), 1);
}

TEST_F(MapEventRoutingTest, PropertyUpdateErrors) {
    // The three updates go one stage further each time: no actor at all, an actor without a player
    // component, and then a real tank.
    Emit(ActorPropertyUpdateEvent(BattleActorPropertyUpdateMessage{"404", 0, 1.0f}));
    EXPECT_EQ(Errors("no actor to update property"), 1);
    auto plain = std::make_unique<orn::Actor>();
    plain->SetID("405");
    orn::App::GameMgr().SceneMgr().AddActor(std::move(plain));
    Emit(ActorPropertyUpdateEvent(BattleActorPropertyUpdateMessage{"405", 0, 1.0f}));
    EXPECT_EQ(Errors("no player comp to update property"), 1);
    Emit(ActorPropertyUpdateEvent(BattleActorPropertyUpdateMessage{"2", 0, 1.0f}));
    // The total still stands at two, one for each failed update, so the update of tank 2 logged
    // nothing.
    EXPECT_EQ(th().Lines(eng::LogKind::Error).size(), 2u);
}

TEST_F(MapEventRoutingTest, CastRecordsOfAGoneCasterAreSkipped) {
    ActorCastSkill cast;
    cast.CasterId = 3;
    cast.SkillId = 31;
    // The caster is looked up while it still exists. The record outlives it, so its reference has
    // to be tested with IsUsable before use.
    auto data = std::make_shared<const SCEndCastSkillData>(cast);
    EXPECT_TRUE(data->CasterPlayer.IsUsable());
    orn::App::GameMgr().SceneMgr().RemoveActor(std::int64_t{3});
    // The reference is checked after a frame has passed since the removal.
    th().Step();
    EXPECT_FALSE(data->CasterPlayer.IsUsable());
    Emit(EndCastSkillEvent(data)); // the caster is gone: nothing, no crash
    // Stopping a skill names the caster by id alone, so this path has to cope with a lookup that
    // finds nobody.
    Emit(StopSkillEvent(3, 31));
}

} // namespace
} // namespace skarn

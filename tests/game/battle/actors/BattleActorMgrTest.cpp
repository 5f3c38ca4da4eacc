// The battle actor manager: loading the tanks from the set-up, teams, readiness (failed loads settle), the
// handlers subscribed once on the first ready frame, and Destroy.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/ActorComp.h"
#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/actors/ActorMgrKit.h"

namespace skarn {
namespace {

using test::MatchBuilder;

// `n` players, camps 1 then 2 alternating unless given, local player 1, no ball, no map actors.
MatchBuilder Players(int n, std::vector<int> camps = {}) {
    // Ids start at 1, so index i becomes actor i + 1. With the default camps, four players get
    // camps 1, 2, 1, 2 and camp indexes 0, 0, 1, 1.
    MatchBuilder b;
    for (int i = 0; i < n; ++i) {
        MatchBuilder::Player p;
        p.actorId = i + 1;
        // A camps list that is given is indexed once per player without a bounds check, so it
        // needs at least n entries.
        p.camp = camps.empty() ? 1 + i % 2 : camps[static_cast<std::size_t>(i)];
        p.campIndex = i / 2;
        p.col = 10 + 5 * i;
        p.row = 10 + i;
        p.fx = 100;
        p.carId = i % 2 ? "tank_b" : "tank_a";
        // The skill id comes from the actor id, so the third player (i = 2) gets 31 and no two
        // players share one.
        p.skills = {{(i + 1) * 10 + 1, "skill_gun"}};
        b.AddPlayer(p);
    }
    b.LocalPlayer(1);
    return b;
}

// Adds up the handlers under every name the manager subscribes to. With 16 names, one registration
// gives 16 and a repeated one would give 32, so a single number shows both missing and doubled
// handlers.
std::size_t Subscribed() {
    std::size_t n = 0;
    for (std::string_view name : BattleActorMgr::SubscribedEventNames())
        n += orn::App::GameMgr().EventMgr().HandlerCount(name);
    return n;
}

class BattleActorMgrTest : public test::ActorMgrTest {};

TEST_F(BattleActorMgrTest, LoadsEveryTankWithItsRecordsAndTeams) {
    BattleActorMgr& m = Make(Players(5).Build());
    ASSERT_EQ(m.Players().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        // The list follows the order of the set-up, so index i holds actor i + 1. The lookup by id
        // must lead to the very actor that owns the component, which ties the manager's list to
        // the scene.
        const PlayerComp* p = m.Players()[i];
        EXPECT_EQ(p->PlayerData().actorId, static_cast<int>(i + 1));
        EXPECT_EQ(Find(p->PlayerData().actorId), p->Owner());
        EXPECT_EQ(p->Owner()->Type(), std::optional<std::string>("tank"));
        // The first compact move of each tank decodes against its spawn point.
        EXPECT_EQ(mc->serverPosRecords.find(p->PlayerData().actorId)->second, p->PlayerData().spawnPostion);
        EXPECT_EQ(mc->forwardRecords.find(p->PlayerData().actorId)->second, p->PlayerData().spawnForward);
    }
    EXPECT_EQ(m.LocalPlayer(), m.Players()[0]);
    // Five players alternate between the camps, so camp 1 gets indexes 0, 2 and 4 and camp 2 gets
    // 1 and 3. The teams hold the same component pointers as Players(), in the same order.
    ASSERT_EQ(m.Teams().size(), 2u);
    EXPECT_EQ(m.Teams().find(1)->second.players,
              (std::vector<PlayerComp*>{m.Players()[0], m.Players()[2], m.Players()[4]}));
    EXPECT_EQ(m.Teams().find(2)->second.players, (std::vector<PlayerComp*>{m.Players()[1], m.Players()[3]}));
}

TEST_F(BattleActorMgrTest, LoadsElementsThenTanksThenTheBall) {
    Make(MatchBuilder::Standard().Build());
    std::vector<std::string> kinds;
    for (const auto& a : orn::App::GameMgr().SceneMgr().Actors()) {
        const std::string type = a->Type().value_or("?");
        // Map elements come in several types with a common prefix. rfind with position 0 can only
        // match at the start, so this is a prefix test that folds them into one kind.
        const std::string kind = type.rfind("map_element", 0) == 0 ? "element" : type;
        // Only a change of kind is written down. Three entries therefore prove that each kind
        // forms one unbroken run; a single element added after a tank would make a fourth entry.
        if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"element", "tank", "ball"}));
    EXPECT_EQ(mgr->Players().size(), 6u);
    ASSERT_NE(Find(200), nullptr);
    EXPECT_EQ(Find(200)->Type(), std::optional<std::string>("ball"));
}

TEST_F(BattleActorMgrTest, ALocalIdOfNoPlayerAndAnAbsentCamp) {
    // LocalPlayer(9) replaces the local id 1 set by Players. No actor has id 9, yet both tanks
    // still load, and camp 2 gets no team at all instead of an empty one.
    BattleActorMgr& m = Make(Players(2, {1, 1}).LocalPlayer(9).Build());
    EXPECT_EQ(m.LocalPlayer(), nullptr);
    EXPECT_EQ(m.Players().size(), 2u);
    ASSERT_EQ(m.Teams().size(), 1u);
    EXPECT_EQ(m.Teams().find(1)->second.players.size(), 2u);
    EXPECT_FALSE(m.Teams().contains(2));
}

TEST_F(BattleActorMgrTest, ATankTheFactoryCannotBuildIsLeftOut) {
    auto login = Players(3).Build();
    // Index 1 is actor 2, in the middle of the list, so the test also shows that loading goes on
    // to actor 3 after the failure.
    login.mutable_matchinfo()->mutable_players(1)->set_carid("no_such_car");
    BattleActorMgr& m = Make(login);
    EXPECT_EQ(m.Players().size(), 2u);
    EXPECT_EQ(Find(2), nullptr);
    EXPECT_EQ(Warnings("cannot build tank:2"), 1);
}

TEST_F(BattleActorMgrTest, AnEmptySetUpIsReadyOnTheFirstFrame) {
    BattleActorMgr& m = Make(MatchBuilder().LocalPlayer(1).Build());
    // Nothing has to load here, so the manager is ready at once. Subscribing is left to Update:
    // asking IsReady does not register any handler.
    EXPECT_TRUE(m.IsReady());
    EXPECT_EQ(Subscribed(), 0u);
    m.Update();
    EXPECT_TRUE(m.Registered());
    EXPECT_EQ(Subscribed(), 16u);
}

TEST_F(BattleActorMgrTest, ReadinessWaitsForEveryTankAndAFailedLoadSettles) {
    BattleActorMgr& m = Make(Players(3).Build());
    m.Update();
    EXPECT_FALSE(m.PlayersAreReady());
    Load(*Tank(1));
    Load(*Tank(2));
    m.Update();
    EXPECT_FALSE(m.IsReady());
    EXPECT_EQ(Subscribed(), 0u); // events before the ready frame do not reach the manager
    // A load that ends without an object still counts as settled. If it did not, one missing model
    // would keep the whole battle from ever becoming ready.
    Fail(*Find(3));
    EXPECT_EQ(Warnings("load go is null:car_a"), 1);
    EXPECT_TRUE(m.PlayersAreReady());
    EXPECT_TRUE(m.MapElementsAreReady());
    EXPECT_TRUE(m.IsReady());
    m.Update();
    // The second ready frame checks that Update does not subscribe again, which would raise the
    // total to 32.
    m.Update();
    EXPECT_EQ(Subscribed(), 16u); // once
    // The total alone could hide two handlers under one name and none under another, so each name
    // is checked by itself.
    for (std::string_view name : BattleActorMgr::SubscribedEventNames())
        EXPECT_EQ(orn::App::GameMgr().EventMgr().HandlerCount(name), 1u) << name;
}

TEST_F(BattleActorMgrTest, TheHandlerTableOrder) {
    // The whole table is compared in order, so adding, dropping or moving a handler means changing
    // this list. A different number of names also changes the 16 expected by the other tests.
    const std::vector<std::string_view> want = {
        "EndCastSkillEvent",  "StopSkillEvent",       "ActorPropertyUpdateEvent", "ActorHealEvent",
        "MapEvent",           "OtherTankBarrelChangeEvent", "BallRespawnEvent",   "ActorThrowBallEvent",
        "ActorCatchBallEvent", "ActorDropBallEvent",  "BallGoalEvent",            "GemRespawnEvent",
        "GemMoveEvent",       "ActorPickGemEvent",    "ActorDropGemEvent",        "BarrierHitEvent"};
    const auto& got = BattleActorMgr::SubscribedEventNames();
    EXPECT_EQ(std::vector<std::string_view>(got.begin(), got.end()), want);
}

TEST_F(BattleActorMgrTest, ReadinessWaitsForMapElementsOfBothTypes) {
    BattleActorMgr& m = Make(MatchBuilder().LocalPlayer(1).Build());
    std::vector<orn::Actor*> elements;
    for (std::string_view type : {ActorTypeDef::MAP_ELEMENT_DESTRUCTIBLE, ActorTypeDef::MAP_ELEMENT_IMPORTAL}) {
        // These actors have a type and nothing else, and they join the scene after the manager was
        // made. Readiness must therefore look at the scene's current actors by type and ask
        // whether each has its scene object.
        auto a = std::make_unique<orn::Actor>();
        a->SetType(std::string(type));
        elements.push_back(orn::App::GameMgr().SceneMgr().AddActor(std::move(a)));
    }
    EXPECT_FALSE(m.MapElementsAreReady());
    // With only the destructible element loaded the manager still waits, so the second type is
    // shown to count on its own.
    elements[0]->SetGo(eng::SceneObject::Create("wall"));
    EXPECT_FALSE(m.IsReady());
    elements[1]->SetGo(eng::SceneObject::Create("grass"));
    EXPECT_TRUE(m.IsReady());
}

TEST_F(BattleActorMgrTest, WithBallDataReadinessWaitsForTheBallsSceneObject) {
    BattleActorMgr& m = Make(Players(1).Ball(200, 60, 28, 3, 0, 127, 0).Build());
    Load(*Tank(1));
    // The tanks are ready while the manager is not, which shows that the ball is a condition of
    // its own.
    EXPECT_TRUE(m.PlayersAreReady());
    EXPECT_FALSE(m.IsReady()); // no ball actor yet, or its model still loading
    // A bare ball under the same id stands in when the set-up produced none, so the steps below
    // hold whether or not the manager built one.
    if (Find(200) == nullptr) {
        auto ball = std::make_unique<orn::Actor>();
        ball->SetID("200");
        ball->SetType(std::string(ActorTypeDef::BALL));
        orn::App::GameMgr().SceneMgr().AddActor(std::move(ball));
    }
    EXPECT_FALSE(m.IsReady());
    Find(200)->SetGo(eng::SceneObject::Create("ball"));
    EXPECT_TRUE(m.IsReady());
}

// Logs the type of its actor when destroyed.
struct DestroyLog : orn::ActorComp {
    // Keeps a reference to the caller's vector, so the log must outlive every actor that carries
    // this component.
    explicit DestroyLog(std::vector<std::string>& log) : log_(log) {}
    std::string ID() const override { return "DestroyLog"; }
    // Reads the type through Owner(), so the actor must still be reachable and keep its type while
    // its components are being destroyed.
    void OnDestroy() override { log_.push_back(Owner()->Type().value_or("?")); }
    std::vector<std::string>& log_;
};

TEST_F(BattleActorMgrTest, DestroyRemovesByTypeInOrderAndUnsubscribes) {
    BattleActorMgr& m = Make(Players(1).Build());
    std::vector<std::string> log;
    Find(1)->CompMgr().AddComp(std::make_unique<DestroyLog>(log));
    // Added in reverse, so only the manager's order can sort them.
    for (auto it = ActorTypeDef::ALL.rbegin(); it != ActorTypeDef::ALL.rend(); ++it) {
        // Tank 1 from the set-up already carries a log. A second tank would write its type twice
        // and break the comparison with ALL.
        if (*it == ActorTypeDef::TANK) continue;
        auto a = std::make_unique<orn::Actor>();
        a->SetType(std::string(*it));
        a->CompMgr().AddComp(std::make_unique<DestroyLog>(log));
        orn::App::GameMgr().SceneMgr().AddActor(std::move(a));
    }
    // This type is not among the battle types, so Destroy must leave the actor alone. It is the
    // single actor counted at the end.
    auto other = std::make_unique<orn::Actor>();
    other->SetType(std::string("ui_gfx"));
    orn::App::GameMgr().SceneMgr().AddActor(std::move(other));
    m.RegisterEventHandler(); // subscribed from outside: Destroy still removes them

    m.Destroy();
    // Equality with ALL means that each type was destroyed exactly once and in the table's order,
    // although the scene held them in another order.
    EXPECT_EQ(log, std::vector<std::string>(ActorTypeDef::ALL.begin(), ActorTypeDef::ALL.end()));
    EXPECT_EQ(Subscribed(), 0u);
    EXPECT_TRUE(m.Players().empty());
    EXPECT_EQ(m.LocalPlayer(), nullptr);
    EXPECT_TRUE(m.Teams().empty());
    EXPECT_EQ(orn::App::GameMgr().SceneMgr().Actors().size(), 1u); // not a battle actor
    // With the actors gone there is nothing left to wait for, so only the destroyed state keeps
    // this Update from subscribing again.
    m.Update();
    EXPECT_EQ(Subscribed(), 0u); // no way back
}

// A gem respawned under a tank's id is refused: the tank and every list naming it stay.
TEST_F(BattleActorMgrTest, AGemWithATanksIdIsRefused) {
    BattleActorMgr& m = Make(Players(4).Build());
    PlayerComp* tank = Tank(2);
    ASSERT_NE(tank, nullptr);
    auto r = std::make_shared<proto::SCBattleGemRespawn>();
    // The refused id comes first, so finding gem 401 afterwards shows that one bad entry does not
    // stop the rest of the message.
    for (int id : {2, 401})
        r->add_respawns()->set_actorid(id);
    m.OnGemRespawn(GemRespawnEvent(r));
    EXPECT_EQ(Warnings("actor id names a tank:2"), 1);
    // The same pointer means that the tank was kept, not removed and rebuilt under its id.
    EXPECT_EQ(Tank(2), tank);
    ASSERT_NE(Find(401), nullptr);
    EXPECT_EQ(Find(401)->Type(), std::optional<std::string>("gem"));
    EXPECT_EQ(m.Players().size(), 4u);
    EXPECT_EQ(m.Teams().find(2)->second.players, (std::vector<PlayerComp*>{tank, Tank(4)}));
}

// A tank freed behind the manager's back leaves its lists instead of dangling in them.
TEST_F(BattleActorMgrTest, ATankRemovedElsewhereLeavesTheLists) {
    BattleActorMgr& m = Make(Players(4).Build());
    // The removal goes straight to the scene and no manager method is called, so the manager has
    // to learn of it from the actor's end. The explicit 64-bit type selects removal by number.
    orn::App::GameMgr().SceneMgr().RemoveActor(std::int64_t{2});
    EXPECT_EQ(m.Players(), (std::vector<PlayerComp*>{Tank(1), Tank(3), Tank(4)}));
    EXPECT_EQ(m.Teams().find(2)->second.players, (std::vector<PlayerComp*>{Tank(4)}));
    EXPECT_EQ(m.LocalPlayer(), Tank(1));
    // Losing the local tank must clear LocalPlayer() as well, or it would keep pointing at a freed
    // component.
    orn::App::GameMgr().SceneMgr().RemoveActor(std::int64_t{1});
    EXPECT_EQ(m.LocalPlayer(), nullptr);
    EXPECT_EQ(m.Players().size(), 2u);
    m.SetEnemyDead();          // no local tank: nothing to do
    (void)m.PlayersAreReady(); // reads only the live tanks
}

TEST_F(BattleActorMgrTest, DestroyBeforeReadinessLeavesNothing) {
    // No tank has been loaded, so Destroy runs while all four still wait for their objects and
    // before any handler exists. The second call must find nothing to do.
    BattleActorMgr& m = Make(Players(4).Build());
    m.Update();
    m.Destroy();
    m.Destroy();
    EXPECT_TRUE(orn::App::GameMgr().SceneMgr().Actors().empty());
    EXPECT_EQ(Subscribed(), 0u);
}

TEST_F(BattleActorMgrTest, AManagerDroppedWithoutDestroyLeavesNoHandler) {
    Make(MatchBuilder().LocalPlayer(1).Build()).Update();
    ASSERT_EQ(Subscribed(), 16u);
    // The borrowed pointer is cleared before the manager is freed. The manager's destructor then
    // has to take its handlers out of the bus, because an event sent later would otherwise reach a
    // dead object.
    fake->actorMgr = nullptr;
    mgr.reset();
    EXPECT_EQ(Subscribed(), 0u);
}

} // namespace
} // namespace skarn

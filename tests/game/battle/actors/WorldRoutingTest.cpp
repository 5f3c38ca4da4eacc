// Routing onto map elements, barriers and gems: each entry's error line with its id, lists that go on past a
// missing entry, gem respawns one gem per entry, and a respawned gem replacing a stale actor of its id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/battle/flow/ActorTypeDef.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/actors/GemRespawnerComp.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/MapEvents.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/actors/ActorMgrKit.h"

namespace skarn {
namespace {

using test::MatchBuilder;

// Writes each callback into the test's own vector as text, so order and content can be compared in
// one go. HP is cut to an int: actor 100 with HP 40 gives "change 100=40". The vector is held by
// reference and must outlive any call to the component.
struct RecordingElement : MapElementComp {
    explicit RecordingElement(std::vector<std::string>& log) : MapElementComp(BattleMapElementData{}), log_(log) {}
    void OnMapElementChange(const MapElementChange& c) override {
        log_.push_back("change " + std::to_string(c.ActorId) + "=" + std::to_string(static_cast<int>(c.HP)));
    }
    void OnMapElementHit() override { log_.push_back("hit " + Owner()->ID()); }
    std::vector<std::string>& log_;
};

class WorldRoutingTest : public test::ActorMgrTest {
protected:
    WorldRoutingTest() {
        Make(MatchBuilder().LocalPlayer(1).Build());
        mgr->Update();
        EXPECT_TRUE(mgr->Registered());
        // Drops what setup logged, so the error and warning checks see only what the test itself
        // causes.
        th().ClearLines();
    }
    // The scene manager takes ownership, and the returned pointer only borrows. Without a
    // component the actor is bare, which the tests use to reach the errors for an actor that
    // exists but lacks the component.
    static orn::Actor* Add(const std::string& id, std::unique_ptr<orn::ActorComp> comp = nullptr) {
        auto a = std::make_unique<orn::Actor>();
        a->SetID(id);
        if (comp) a->CompMgr().AddComp(std::move(comp));
        return orn::App::GameMgr().SceneMgr().AddActor(std::move(a));
    }
    // The tests check results straight after this call with no Update between, so they rely on
    // handlers running inside EmitEvent.
    static void Emit(const orn::Event& e) { orn::App::GameMgr().EventMgr().EmitEvent(e); }
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        // Keeps the text after the first line break. With no break, find gives npos, and npos + 1
        // wraps to 0, so the whole line is kept.
        for (const auto& l : th_const().Lines(eng::LogKind::Error)) out.push_back(l.substr(l.find('\n') + 1));
        return out;
    }
    std::vector<std::string> log;
};

TEST_F(WorldRoutingTest, ElementChangesAndBarrierHitsGoOnPastMissingEntries) {
    Add("100", std::make_unique<RecordingElement>(log));
    Add("101", std::make_unique<RecordingElement>(log));
    Add("102");
    // 103 has no actor and 102 has no component. The good entry, 100, comes last, so its log line
    // proves that the loop went on past both failures.
    std::vector<MapElementChange> changes(3);
    changes[0].ActorId = 103;
    changes[1].ActorId = 102;
    changes[2].ActorId = 100;
    changes[2].HP = 40;
    Emit(MapElementChangeEvent(changes, 1));
    auto hits = std::make_shared<proto::SCBattleUpdate>();
    for (int id : {103, 102, 101}) hits->add_barrierhit()->set_barrierid(id);
    std::vector<std::shared_ptr<const proto::BattleBarrierHit>> list;
    // Each pointer shares ownership of the whole message while pointing at one hit inside it, so
    // the entries stay valid without being copied.
    for (const auto& h : hits->barrierhit()) list.emplace_back(hits, &h);
    Emit(BarrierHitEvent(list));
    EXPECT_EQ(log, (std::vector<std::string>{"change 100=40", "hit 101"}));
    // The change errors carry no id, so only their order ties them to 103 and then 102.
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"no actor for me change!", "no me actor comp for me change!",
                                                      "no barrier:103", "no map element comp:102"}));
}

TEST_F(WorldRoutingTest, GemRespawnsBuildOneGemPerEntryAndReplaceStaleActors) {
    BattleMapElementData respawner;
    respawner.ActorId = "300";
    Add("300", std::make_unique<GemRespawnerComp>(respawner));
    auto m = std::make_shared<proto::SCBattleGemRespawn>();
    m->set_respawnerid(300);
    for (int id : {401, 402}) m->add_respawns()->set_actorid(id);
    Emit(GemRespawnEvent(m));
    orn::Actor* first = Find(401);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Find(402), nullptr);
    EXPECT_EQ(first->Type(), std::optional<std::string>("gem"));
    EXPECT_NE(first->CompMgr().GetComp<GemComp>(), nullptr);
    EXPECT_EQ(Warnings("replacing stale actor:"), 0);

    // The server reuses 401 while the picked gem still lives.
    auto again = std::make_shared<proto::SCBattleGemRespawn>();
    again->set_respawnerid(300);
    again->add_respawns()->set_actorid(401);
    // Taken before the second respawn, which is expected to replace this actor; the raw pointer is
    // not used after that.
    eng::Weak<orn::Actor> stale(first);
    Emit(GemRespawnEvent(again));
    EXPECT_EQ(Warnings("replacing stale actor:401"), 1);
    ASSERT_NE(Find(401), nullptr);
    EXPECT_NE(Find(401), stale.Get());
    EXPECT_NE(Find(401)->CompMgr().GetComp<GemComp>(), nullptr);
}

TEST_F(WorldRoutingTest, GemMovesPicksAndDropsName) {
    Add("6"); // an actor that is not a gem
    auto move = std::make_shared<proto::SCBattleGemMove>();
    move->set_gemid(7);
    Emit(GemMoveEvent(move));
    // The same message object is altered and sent again, so id 7 has to be dealt with before this
    // line.
    move->set_gemid(6);
    Emit(GemMoveEvent(move));
    proto::SCBattleActorPickGem pick;
    pick.set_gemid(5);
    Emit(ActorPickGemEvent(pick));
    pick.set_gemid(6);
    Emit(ActorPickGemEvent(pick));
    // A drop list goes on past a missing gem: the drops only show.
    auto drop = std::make_shared<proto::SCBattleActorDropGem>();
    drop->set_droperid(2);
    for (int id : {999, 6, 998}) drop->add_drops()->set_actorid(id);
    Emit(ActorDropGemEvent(drop));
    // Actor 6 exists without a gem component: move and pick report the component, while the drop
    // list reports it just like the absent 999 and 998.
    EXPECT_EQ(ErrorLines(), (std::vector<std::string>{"no gem actor:7", "no gem comp:6", "no gem act:5", "no gem comp:6",
                                                      "no gem act:999", "no gem act:6", "no gem act:998"}));
}

TEST_F(WorldRoutingTest, BallEventsWithoutABallDoNothing) {
    proto::SCBattleActorDropBall d;
    d.set_droperid(1);
    Emit(ActorDropBallEvent(d));
    Emit(ActorCatchBallEvent());
    EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty());
}

} // namespace
} // namespace skarn

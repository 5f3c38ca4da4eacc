// The actor manager's restore of map elements, the ball and gems over the real element, ball and gem
// components of the battle kit.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/battle/actors/BallComp.h"
#include "game/battle/actors/BattleActorMgr.h"
#include "game/battle/actors/DestructibleBarrierComp.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/actors/MapElementComp.h"
#include "game/battle/flow/BattleMessageController.h"
#include "game/battle/flow/BattleNetworkController.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/actors/ElementTestSupport.h"

namespace skarn {
namespace {

// Runs the restore handlers of a real BattleActorMgr over a scene that each test fills itself,
// then checks which actors stay, go or are rebuilt. The constructor registers the controllers,
// builds the manager while the map data is hidden and publishes it through fake->actorMgr. A test
// then places actors, hands over a snapshot message and looks the actors up again by id. For the
// ball it also reads the position and forward records that the message controller keeps. TearDown
// destroys the manager before the base fixture goes down.
class BattleActorMgrRestoreWorldTest : public test::ElementTest {
protected:
    BattleActorMgrRestoreWorldTest() {
        orn::App::GameMgr().AddController(std::make_unique<BattleNetworkController>());
        mc = orn::App::GameMgr().AddController(std::make_unique<BattleMessageController>());
        // The pointer is parked only while the manager's constructor runs. It has to come back
        // before a test starts, because the ball test reads ballData from it and a restored
        // element takes its tile from the map's layout.
        auto saved = model->MapData;
        model->MapData = nullptr; // the tests place their own actors
        mgr = std::make_unique<BattleActorMgr>();
        model->MapData = saved;
        fake->actorMgr = mgr.get();
    }
    // The manager is destroyed while the base fixture is still up, and fake lets go of its raw
    // pointer before the base teardown runs.
    void TearDown() override {
        mgr->Destroy();
        fake->actorMgr = nullptr;
        test::ElementTest::TearDown();
    }
    // Makes a barrier record that covers one cell. The maximum is fixed at 10 whatever hp says, so
    // hp 4 means 4 of 10.
    static proto::BattleBarrierInfo Barrier(std::int32_t id, int x, int y, int hp) {
        proto::BattleBarrierInfo b;
        b.set_actorid(id);
        auto* t = b.mutable_rect()->add_indexs();
        t->set_x(x);
        t->set_y(y);
        b.set_hp(hp);
        b.set_maxhp(10);
        return b;
    }
    orn::Actor* Get(const std::string& id) { return Scene().GetActor(std::string_view(id)); }

    BattleMessageController* mc = nullptr;
    std::unique_ptr<BattleActorMgr> mgr;
};

TEST_F(BattleActorMgrRestoreWorldTest, ElementsAreRemovedBuiltAndToldTheirHitPoints) {
    BattleMapElementData wall = Element("100", "me_wall", 3, 5, 3, 5);
    wall.HP = wall.MAX_HP = 100;
    ASSERT_NE(AddElement(wall), nullptr);
    BattleMapElementData gone = Element("105", "me_wall", 15, 7, 15, 7);
    gone.HP = gone.MAX_HP = 100;
    ASSERT_NE(AddElement(gone), nullptr);
    orn::Actor* immortal = AddElement(Element("106", "me_static", 29, 13, 29, 13));
    ASSERT_NE(immortal, nullptr);
    ASSERT_TRUE(immortal->Type());
    // The id and type are copied before the restore, so the checks at the end don't have to read
    // them from an actor that the restore might have freed.
    const std::string immortalId = immortal->ID();
    const std::string immortalType = *immortal->Type();
    ASSERT_NE(immortalType, "map_element_destructible");

    // 100 is listed twice: its first record (destroyed) counts; 101 is new on the client.
    mgr->OnMapElementActorInfoFetched(
        {Barrier(100, 3, 5, 0), Barrier(101, 0, 0, 4), Barrier(100, 3, 5, 50), Barrier(106, 29, 13, 0)});
    EXPECT_EQ(Get("105"), nullptr) << "the server no longer has it";
    ASSERT_NE(Get("100"), nullptr);
    // The first record for 100 has 0 hit points and destroys it once. The later record with 50
    // neither revives it nor counts again, and the destroyed barrier stays in the scene as an
    // actor.
    EXPECT_EQ(Get("100")->CompMgr().GetComp<DestructibleBarrierComp>()->DestructionCount(), 1);
    orn::Actor* built = Get("101");
    ASSERT_NE(built, nullptr);
    auto* element = built->CompMgr().GetComp<MapElementComp>();
    ASSERT_NE(element, nullptr);
    EXPECT_FLOAT_EQ(element->Data().HP, 4);
    EXPECT_FLOAT_EQ(element->Data().MAX_HP, 10);
    ASSERT_TRUE(element->Data().TileInfo);
    EXPECT_EQ(element->Data().TileInfo->TileConfId, "me_wall") << "from the map's layout";
    // Barrier 106 was listed with 0 hit points. The pointer is compared before it is read: the
    // same address means the actor was neither removed nor built anew.
    ASSERT_EQ(Get(immortalId), immortal) << "immortal elements are not touched";
    EXPECT_EQ(*immortal->Type(), immortalType);
}

TEST_F(BattleActorMgrRestoreWorldTest, TheBallTakesItsInfoAndOnlyAFreeBallInPlayItsPose) {
    const std::int32_t id = model->MapData->ballData->ActorId;
    orn::Actor* ball = Add(ActorFactory::CreateBallComp(*model->MapData->ballData));
    ASSERT_NE(ball, nullptr);
    proto::BattleBallInfo info;
    info.set_ballcenter(test::MatchBuilder::Standard().Cell3D(30, 20, 2));
    info.set_ballforward(test::MatchBuilder::Forward(0, 127, 0));
    // The pose is recorded only when the ball is both free and live: free but not live gives
    // nothing, live but held gives nothing, free and live gives both records.
    struct Case {
        bool holding, live, records;
    } cases[] = {{false, false, false}, {true, true, false}, {false, true, true}};
    for (const Case& c : cases) {
        // Both records are reset to a marker value in each pass, since all cases share one ball
        // and a pose left by an earlier pass could otherwise satisfy a later check.
        mc->SetServerPosRecrod(id, {-1, -1, -1});
        mc->SetForwardRecord(id, {-1, -1, -1});
        info.set_holding(c.holding);
        info.set_holderactorid(9); // no such tank: the ball stays free
        info.set_live(c.live);
        mgr->OnBallActorInfoFetched(info);
        // Activity follows the live flag alone, so the held ball of the second case is active even
        // though its pose is not recorded.
        EXPECT_EQ(ball->Active(), c.live);
        const eng::Vector3 unset{-1, -1, -1};
        EXPECT_EQ(mc->serverPosRecords.find(id)->second,
                  c.records ? NetOptimizeHelper::UnTranslate3D(info.ballcenter()) : unset);
        EXPECT_EQ(mc->forwardRecords.find(id)->second,
                  c.records ? NetOptimizeHelper::UnTranslateForward3D(info.ballforward()) : unset);
    }
}

TEST_F(BattleActorMgrRestoreWorldTest, GemsAreRebuiltWithTheirInfo) {
    BattleGemData old;
    old.ActorId = "800";
    ASSERT_NE(Add(ActorFactory::CreateGemComp(old), false), nullptr);
    proto::BattleGemInfo info;
    for (int i : {801, 802}) {
        auto* g = info.add_gems();
        g->set_gemid(i);
        // 801 and 802 give columns 21 and 22, so the two gems lie in different cells.
        g->set_center(test::MatchBuilder::Standard().Cell3D(20 + i % 10, 20, 0));
    }
    mgr->OnGemInfoFetched(info);
    EXPECT_EQ(Get("800"), nullptr);
    // Counting by type also catches a gem built twice or left over, which the lookups by id would
    // miss.
    EXPECT_EQ(Scene().GetActorsByType("gem").size(), 2u);
    for (const char* id : {"801", "802"}) {
        ASSERT_NE(Get(id), nullptr) << id;
        EXPECT_NE(Get(id)->CompMgr().GetComp<GemComp>(), nullptr) << id;
    }
    // The message is the full list of gems, so an empty one clears the field instead of leaving it
    // unchanged.
    mgr->OnGemInfoFetched(proto::BattleGemInfo());
    EXPECT_TRUE(Scene().GetActorsByType("gem").empty());
}

} // namespace
} // namespace skarn

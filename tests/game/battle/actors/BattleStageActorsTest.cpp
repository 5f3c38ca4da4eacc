// The stage's actor part over the real manager: readiness, players, the snapshot restore and destroy.
#include "game/battle/actors/BattleStageActors.h"

#include <gtest/gtest.h>

#include <memory>

#include "game/battle/flow/BattleEvents.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/actors/ActorMgrKit.h"

namespace skarn {
namespace {

// Runs BattleStageActors over a real manager through its whole life: made after login, ready once
// the tanks have loaded, restored from a snapshot and destroyed.
class BattleStageActorsTest : public test::ActorMgrTest {};

TEST_F(BattleStageActorsTest, ForwardsToTheManagerAndRestoresThroughIt) {
    test::MatchBuilder b;
    for (int i = 0; i < 2; ++i) {
        test::MatchBuilder::Player p;
        p.actorId = i + 1;
        p.camp = 1 + i;
        p.col = 10 + 5 * i;
        p.row = 10;
        p.fx = 100;
        p.carId = "tank_a";
        b.AddPlayer(p);
    }
    b.LocalPlayer(1);
    // The set-up must be in place before Make, which loads both tanks from it.
    Login(b.Build());
    auto part = BattleStageActors::Make();
    ASSERT_NE(part->Real(), nullptr);
    // fake only borrows the manager, so the pointer is cleared again before part goes out of
    // scope.
    fake->actorMgr = part->Real();
    ASSERT_EQ(part->Players().size(), 2u);
    EXPECT_EQ(part->LocalPlayer(), part->Players()[0]);
    EXPECT_FALSE(part->IsReady()) << "the tanks' objects have not arrived";
    for (PlayerComp* p : part->Players())
        Load(*p);
    EXPECT_TRUE(part->IsReady());
    part->Update();
    EXPECT_TRUE(part->Real()->Registered());

    auto msg = std::make_shared<proto::SCBattleFetchMatchInfo>();
    // The snapshot lists only actor 2, which is index 1 in Players().
    auto* a = msg->add_actor();
    a->set_actorid(2);
    a->set_hp(12);
    a->set_alive(true);
    MatchInfoFetchedEvent e(msg);
    part->OnMatchInfoFetched(e);
    part->RestoreActors(e);
    EXPECT_FLOAT_EQ(part->Players()[1]->Hp(), 12);

    part->Destroy();
    // No actor is left to wait for, yet a destroyed part must not report itself ready.
    EXPECT_FALSE(part->IsReady());
    EXPECT_EQ(Find(1), nullptr);
    part->Destroy();        // once only
    part->RestoreActors(e); // after destroy: nothing
    fake->actorMgr = nullptr;
}

} // namespace
} // namespace skarn

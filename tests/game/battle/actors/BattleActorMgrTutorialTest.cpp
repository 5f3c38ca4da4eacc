// The tutorial hooks of the actor manager: the move-target circle and killing the enemy camp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/skills/CommonSfx.h"
#include "tests/game/battle/actors/ActorMgrKit.h"

namespace skarn {
namespace {

using test::MatchBuilder;

// Builds small matches with chosen camps and runs the manager's tutorial calls on them. Entry i of
// the list is the camp of actor i + 1, and actor 1 is the local player, so the first entry decides
// who counts as an enemy. One test follows the circle through the id the manager remembers, the
// other loads every tank and checks who is dead afterwards.
MatchBuilder Camps(std::vector<int> camps) {
    MatchBuilder b;
    for (std::size_t i = 0; i < camps.size(); ++i) {
        MatchBuilder::Player p;
        p.actorId = static_cast<int>(i) + 1;
        p.camp = camps[i];
        p.col = 10 + 5 * static_cast<int>(i);
        p.row = 10;
        p.fx = 100;
        p.carId = "tank_a";
        b.AddPlayer(p);
    }
    b.LocalPlayer(1);
    return b;
}

class BattleActorMgrTutorialTest : public test::ActorMgrTest {
protected:
    orn::Actor* Scene(const std::string& id) {
        return orn::App::GameMgr().SceneMgr().GetActor(std::string_view(id));
    }
};

TEST_F(BattleActorMgrTutorialTest, CircleAtThePlanePointAndASecondOneLeavesTheFirst) {
    BattleActorMgr& m = Make(Camps({1, 2}).Build());
    m.RemoveTutorialCircle(); // none yet: nothing happens
    EXPECT_FALSE(m.TutorialCircleID());

    // The second argument lands on z, so (3, 4) becomes the point (3, 0, 4) on the ground plane.
    m.AddTutorialCircle(3, 4);
    ASSERT_TRUE(m.TutorialCircleID());
    // The id is copied because the next circle replaces the one the manager remembers.
    const std::string first = *m.TutorialCircleID();
    orn::Actor* a = Scene(first);
    ASSERT_NE(a, nullptr);
    auto* sfx = a->CompMgr().GetComp<CommonSfx>();
    ASSERT_NE(sfx, nullptr);
    EXPECT_EQ(sfx->pos, (eng::Vector3{3, 0, 4}));

    m.AddTutorialCircle(-1, 2);
    const std::string second = *m.TutorialCircleID();
    EXPECT_NE(second, first);
    ASSERT_NE(Scene(second), nullptr);

    m.RemoveTutorialCircle();
    EXPECT_EQ(Scene(second), nullptr);
    EXPECT_NE(Scene(first), nullptr) << "the first circle is forgotten, not removed";
    m.RemoveTutorialCircle(); // already gone
    EXPECT_NE(Scene(first), nullptr);
}

TEST_F(BattleActorMgrTutorialTest, EnemyDeadKillsOnlyTheOtherCampQuietly) {
    // An enemy is anyone outside the local player's camp: with camps 2, 1, 3 both other tanks die,
    // and with 1, 1, 1 nobody does.
    struct Case {
        std::vector<int> camps;
        std::vector<bool> dead;
    } cases[] = {
        {{1, 2, 1, 2}, {false, true, false, true}},
        {{1, 1, 1}, {false, false, false}},
        {{2, 1, 3}, {false, true, true}},
    };
    for (const Case& c : cases) {
        BattleActorMgr& m = Make(Camps(c.camps).Build());
        for (PlayerComp* p : m.Players())
            Load(*p);
        // Lines logged while building and loading are dropped, so the checks below cover
        // SetEnemyDead alone.
        th().ClearLines();
        m.SetEnemyDead();
        ASSERT_EQ(m.Players().size(), c.dead.size());
        for (std::size_t i = 0; i < c.dead.size(); ++i)
            EXPECT_EQ(m.Players()[i]->IsDead(), c.dead[i]) << "camps " << c.camps.size() << " #" << i;
        EXPECT_TRUE(th().Lines(eng::LogKind::Warning).empty());
        EXPECT_TRUE(th().Lines(eng::LogKind::Error).empty());
        // Every case reuses ids from 1 up, so the manager and all actors must go before the next
        // one starts.
        mgr->Destroy();
        mgr.reset();
        orn::App::GameMgr().SceneMgr().ClearActors();
    }
}

} // namespace
} // namespace skarn

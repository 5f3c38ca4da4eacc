// Gems: remembered messages before the model loads, the respawner flight, pick and drop flights, moves and
// snapshots.
#include <gtest/gtest.h>

#include "game/battle/scene/ObjectPoolLoader.h"
#include "game/battle/actors/PlayerComp.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/skills/CommonSfx.h"

#include "framework/ui/tween/TweenBezierPosition.h"
#include "game/battle/actors/GemComp.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "protocol/stage_snapshot.pb.h"
#include "tests/game/battle/actors/ElementTestSupport.h"

namespace skarn {
namespace {

using test::ElementTest;

// Keeps the actor of the gem added last in gemActor, and Pos and WaitModel refer to that one.
// After a second AddGem they speak of the new gem, while the GemComp pointer of the earlier gem
// still belongs to its own actor.
class GemCompTest : public ElementTest {
protected:
    static BattleGemData Gem(const std::string& id, eng::Vector3 at) {
        BattleGemData g;
        g.ActorId = id;
        g.EnginePos = at;
        g.EngineForward = {0, 0, 1};
        return g;
    }
    // Added; the model arrives in a later frame.
    GemComp* AddGem(std::unique_ptr<orn::Actor> a, bool wait) {
        // With wait false the model is not there yet when this returns, so a test can send
        // messages first and then call WaitModel.
        orn::Actor* raw = Add(std::move(a), wait);
        gemActor = raw;
        return raw->CompMgr().GetComp<GemComp>();
    }
    void WaitModel() { th().StepUntil([&] { return gemActor->Go() != nullptr; }, 10); }
    eng::Vector3 Pos() const { return gemActor->Go()->transform()->position(); }
    std::size_t PlaysOf(const std::string& clip) const {
        return eng::AudioRecorder::Find(eng::AudioCall::Play, clip).size();
    }
    orn::Actor* gemActor = nullptr;
};

TEST_F(GemCompTest, MessagesBeforeTheModelApplyOnLoad) {
    // A pick: hidden on load.
    GemComp* g = AddGem(ActorFactory::CreateGemComp(Gem("g1", {1, 0, 1})), false);
    g->OnPick(1);
    WaitModel();
    EXPECT_FALSE(gemActor->Active());

    // A drop then a move: the drop wins.
    g = AddGem(ActorFactory::CreateGemComp(Gem("g2", {1, 0, 1})), false);
    g->OnDrop(4, {6, 0, 6}, {1, 0, 0});
    // Sent after the drop and still without effect on the result: the remembered drop decides the
    // position, (6, 0, 6), whichever message came last.
    g->OnMove({9, 0, 9});
    WaitModel();
    EXPECT_TRUE(gemActor->Active());
    EXPECT_EQ(Pos(), eng::Vector3(6, 0, 6));

    // A move alone.
    g = AddGem(ActorFactory::CreateGemComp(Gem("g3", {1, 0, 1})), false);
    g->OnMove({9, 0, 8});
    WaitModel();
    EXPECT_EQ(Pos(), eng::Vector3(9, 0, 8));
    // With the model present a move is applied at once, so no frame is stepped before the check.
    g->OnMove({7, 0, 7});
    EXPECT_EQ(Pos(), eng::Vector3(7, 0, 7));
    EXPECT_EQ(gemActor->Go()->transform()->parent(), map->ObjectContainer());
}

TEST_F(GemCompTest, RespawnerFlightAndSnapshotPlacement) {
    orn::Actor* respawner = AddElement(Element("300", "me_gem", 9, 9, 9, 9));
    const eng::Vector3 from = respawner->Go()->transform()->position();
    // The second argument is the respawner's actor id. The gem then starts at that actor and flies
    // to its own position over GEM_DELAY; the gem created without it further down is simply
    // placed.
    GemComp* g = AddGem(ActorFactory::CreateGemComp(Gem("g1", {2, 0, 3}), 300), true);
    EXPECT_EQ(Pos(), from);
    ASSERT_NE(g->BezierTweener(), nullptr);
    EXPECT_TRUE(g->BezierTweener()->enabled());
    EXPECT_FLOAT_EQ(g->BezierTweener()->duration, GEM_DELAY);
    ASSERT_EQ(g->BezierTweener()->controlPoints.size(), 1u);
    // The control point lies half of the way along x, three quarters along z and at height 5,
    // which makes the path an arc.
    EXPECT_EQ(g->BezierTweener()->controlPoints[0],
              eng::Vector3(from.x + (2 - from.x) * 0.5f, 5, from.z + (3 - from.z) * 0.75f));
    Frames(1);
    EXPECT_EQ(PlaysOf("born.ogg"), 1u);
    EXPECT_EQ(PlaysOf("gem_land.ogg"), 0u);
    Seconds(1.05f);
    EXPECT_EQ(Pos(), eng::Vector3(2, 0, 3));
    EXPECT_FALSE(g->BezierTweener()->enabled());
    EXPECT_EQ(PlaysOf("gem_land.ogg"), 1u);

    // Empties the record, so the silence expected below concerns the restored gem alone.
    eng::AudioRecorder::Clear();
    GemComp* restored = AddGem(ActorFactory::CreateGemComp(Gem("g2", {4, 0, 4})), true);
    EXPECT_EQ(Pos(), eng::Vector3(4, 0, 4));
    EXPECT_EQ(restored->BezierTweener(), nullptr);
    EXPECT_EQ(gemActor->Go()->transform()->localScale(), eng::Vector3(1, 1, 1));
    Frames(3);
    EXPECT_TRUE(eng::AudioRecorder::Find(eng::AudioCall::Play).empty());
}

TEST_F(GemCompTest, PickFlightThenDropOntoThePickedGem) {
    orn::Actor* picker = AddTank(1, {5, 0, 5});
    AddTank(4, {-5, 0, 5});
    GemComp* g = AddGem(ActorFactory::CreateGemComp(Gem("g1", {0, 0, 0})), true);
    g->OnPick(1);
    orn::TweenBezierPosition* flight = g->BezierTweener();
    ASSERT_NE(flight, nullptr);
    EXPECT_FLOAT_EQ(flight->duration, 0.3f);
    // The pick flight bends 0.3 of the way to the picker, at height 3: from the origin to (5, 0,
    // 5) that is (1.5, 3, 1.5).
    const eng::Vector3 p = eng::Vector3(5, 0, 5) * 0.3f;
    EXPECT_EQ(flight->controlPoints[0], eng::Vector3(p.x, 3, p.z));
    ASSERT_NE(g->ScaleTweener(), nullptr);
    EXPECT_EQ(g->ScaleTweener()->to, eng::Vector3(0.3f, 0.3f, 0.3f));
    Frames(2);
    // Moves the picker in mid-flight; the tween's end point has to be refreshed per frame, or the
    // gem would arrive where the tank used to be.
    picker->Go()->transform()->SetPosition({6, 0, 5});
    Frames(1);
    EXPECT_EQ(flight->to, eng::Vector3(6, 0, 5)) << "the end follows the picker";
    Seconds(0.35f);
    EXPECT_FALSE(gemActor->Active());
    // The pick-up sound is looked for one frame after the flight has ended.
    Frames(1);
    ASSERT_EQ(PlaysOf("get_gem.ogg"), 1u);
    // The pick-up burst rides the picker's character mount.
    const auto effects = orn::App::GameMgr().SceneMgr().GetActorsByType("effect");
    ASSERT_EQ(effects.size(), 1u);
    auto* loader = dynamic_cast<ObjectPoolLoader*>(&effects[0]->Loader());
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->ResName(), "fx_p_GemPickUp.prefab");
    EXPECT_EQ(effects[0]->CompMgr().GetComp<CommonSfx>()->PosTarget(),
              picker->CompMgr().GetComp<PlayerComp>()->HangingPoint()->CharacterParent.Get());

    // The drop reuses the tweener of the pick, so flight stays valid and shows the new values. The
    // gem also has to become visible again and get back the full size that the pick had shrunk.
    g->OnDrop(4, {2, 0, 2}, {1, 0, 0});
    EXPECT_TRUE(gemActor->Active());
    EXPECT_EQ(gemActor->Go()->transform()->localScale(), eng::Vector3(1, 1, 1));
    EXPECT_FALSE(g->ScaleTweener()->enabled());
    EXPECT_FLOAT_EQ(flight->duration, 0.5f);
    EXPECT_EQ(flight->from, eng::Vector3(-5, 0, 5));
    // From the dropper at (-5, 0, 5) to (2, 0, 2): x is -5 + 7 * 0.5 = -1.5 and z is 5 - 3 * 0.75
    // = 2.75.
    EXPECT_EQ(flight->controlPoints[0], eng::Vector3(-1.5f, 5, 5 + (2 - 5) * 0.75f));
    // Just short of the 0.5 second flight, so the landing must not be heard yet; the next 0.1
    // takes it past the end.
    Seconds(0.45f);
    EXPECT_EQ(PlaysOf("gem_land.ogg"), 0u);
    Seconds(0.1f);
    EXPECT_EQ(Pos(), eng::Vector3(2, 0, 2));
    Frames(1);
    EXPECT_EQ(PlaysOf("gem_land.ogg"), 1u);
}

TEST_F(GemCompTest, MissingPickerOrDropperAndSnapshots) {
    GemComp* g = AddGem(ActorFactory::CreateGemComp(Gem("g1", {0, 0, 0})), true);
    // No actor has this id, so there is nothing to fly to; the gem is hidden without a flight, and
    // the drop by the unknown 78 likewise places it directly.
    g->OnPick(77);
    EXPECT_FALSE(gemActor->Active()) << "no picker object: hidden at once";
    g->OnDrop(78, {3, 0, 3}, {0, 0, 1});
    EXPECT_TRUE(gemActor->Active());
    EXPECT_EQ(Pos(), eng::Vector3(3, 0, 3));

    const std::int32_t cell = 2 * 120 * 56 + 20 * 120 + 60;
    // The expected place comes from the same helper, so this checks the exchange of y and z and
    // not the decoding itself.
    const eng::Vector3 server = NetOptimizeHelper::UnTranslate3D(cell);
    proto::GemInfo held;
    held.set_holding(true);
    held.set_center(cell);
    held.set_forward(test::MatchBuilder::Forward(0, 100, 0));
    // A held gem is hidden but still moved to the snapshot's centre.
    g->SetInfo(held);
    EXPECT_FALSE(gemActor->Active());
    EXPECT_EQ(Pos(), eng::Vector3(server.x, server.z, server.y));

    // Before the model: applied on load.
    GemComp* later = AddGem(ActorFactory::CreateGemComp(Gem("g2", {0, 0, 0})), false);
    proto::GemInfo lying = held;
    // The same snapshot with just the holding flag cleared, so the gem should end at the same
    // place but visible.
    lying.set_holding(false);
    later->SetInfo(lying);
    WaitModel();
    EXPECT_TRUE(gemActor->Active());
    EXPECT_EQ(Pos(), eng::Vector3(server.x, server.z, server.y));
}

} // namespace
} // namespace skarn

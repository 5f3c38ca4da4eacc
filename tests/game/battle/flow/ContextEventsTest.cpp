// Battle context, map events and the immediate event catalogue: queues and Reset, event ids and bases,
// the exact names listeners register with, clamping and bodies.
#include <gtest/gtest.h>

#include <set>

#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/MapEvents.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn::test {
namespace {

// The codec grid is needed because several events turn packed cell indexes into world positions
// when they are built. Without a known grid the expected coordinates below would not hold.
class ContextEventsTest : public BattleFlowTest {
protected:
    ContextEventsTest() { UseCodecGrid(); }
};

// Reset drops the pending actions and all three map event queues but leaves Valid alone, so code
// that resets the context must change that flag itself if it wants it false. Each queue gets an
// entry first, otherwise the empty checks would prove nothing.
TEST_F(ContextEventsTest, ResetEmptiesTheQueuesAndKeepsValid) {
    BattleContext ctx;
    EXPECT_FALSE(ctx.Valid);
    EXPECT_EQ(ctx.network, nullptr);
    ctx.Valid = true;
    ctx.localActionQueue.push_back({2, 0.5f, -0.5f});
    ctx.mapStatusEventQueue.push_back(
        std::make_shared<MapStatusEvent>(ActorStatusMap{}, ActorStatusListMap{}, 1));
    ctx.mapPreStatusEventQueue.push_back(std::make_shared<RemoveBuffEvent>(1, 2, 1.0f));
    ctx.mapPreStatusEventQueue.push_back(std::make_shared<AddBuffEvent>(3, "buff_slow", 2, 4, 5.0f, 1.0f));
    ctx.mapPostStatusEventQueue.push_back(std::make_shared<ActorHurtEvent>(1, 2, 30, 1.0f));
    EXPECT_EQ(ctx.mapPreStatusEventQueue.front()->id, "RemoveBuffEvent") << "in the update's order";
    ctx.Reset();
    EXPECT_TRUE(ctx.Valid);
    EXPECT_TRUE(ctx.localActionQueue.empty());
    EXPECT_TRUE(ctx.mapStatusEventQueue.empty());
    EXPECT_TRUE(ctx.mapPreStatusEventQueue.empty());
    EXPECT_TRUE(ctx.mapPostStatusEventQueue.empty());
    // A const object without an initialiser compiles only if its type supplies the starting
    // values, so these zeros come from InputActionParam itself.
    const BattleContext::InputActionParam p;
    EXPECT_EQ(p.Id, 0);
    EXPECT_EQ(p.arg0, 0);
}

TEST_F(ContextEventsTest, MapEventsCarryTheirIdTimeAndRecords) {
    for (const auto& e : MapEventIds::ALL)
        EXPECT_EQ(e.cls, e.id) << "map event ids are the class names";
    proto::ActorRespawn r;
    r.set_actorid(2);
    r.set_position(820);
    r.set_forward(MatchBuilder::Forward(0, 1, 0));
    r.set_hp(300);
    const ActorRespawnEvent respawn(ActorRespawn(r), 4.5f);
    EXPECT_EQ(respawn.Name(), "MapEvent");
    EXPECT_EQ(respawn.id, "ActorRespawnEvent");
    EXPECT_EQ(respawn.ServerTime, 4.5f);
    // Cell 820 becomes (0.25, 0.25) with a height of exactly 0, so the position is read as a flat
    // cell. The 3D conversion would give the centre of layer 0, a height of 0.5.
    EXPECT_EQ(respawn.RespawnData.ServerPostion, eng::Vector3(0.25f, 0.25f, 0));
    EXPECT_EQ(respawn.RespawnData.HP, 300);

    proto::PaintMatchUpdate paint;
    for (int i = 0; i < 3; ++i) {
        auto* t = paint.add_tiles();
        t->set_x(i);
        t->set_y(2 * i);
        t->set_actor(5);
    }
    const PaintTileEvent painted(paint.tiles(), 2.0f);
    // The size check is fatal because the next line reads index 2, which would be out of bounds in
    // a shorter list. The third tile was added with y = 2 * 2 = 4.
    ASSERT_EQ(painted.Datas.size(), 3u);
    EXPECT_EQ(painted.Datas[2].Y, 4);
    // The extra parentheses are needed: the preprocessor would otherwise split the template
    // arguments at their comma and pass two macro arguments.
    EXPECT_TRUE((std::is_base_of_v<MapPostStatusEvent, PaintTileEvent>));
    EXPECT_TRUE((std::is_base_of_v<MapPreStatusEvent, MapElementChangeEvent>));
    EXPECT_TRUE((std::is_base_of_v<MapPreStatusEvent, TutorialTankRespawnEvent>));
    EXPECT_TRUE((std::is_base_of_v<MapPostStatusEvent, TutorialTankDeadEvent>));
    EXPECT_EQ(TutorialTankDeadEvent(2, 1).id, "TutorialTankDeadEvent");

    proto::ActorChangeBarrel barrel;
    barrel.set_actorid(3);
    barrel.set_dir(MatchBuilder::Forward(10, -20, 30));
    const ActorChangeBarrel c(barrel);
    // The values come back as 10 and -20, not as a unit vector, so the packed direction is
    // unpacked without being normalised.
    EXPECT_EQ(c.ServerDir, eng::Vector2(10, -20)) << "the third component is dropped";
    EXPECT_EQ(OtherTankBarrelChangeEvent(barrel).Data.ServerDir, eng::Vector2(10, -20));

    proto::ActorBounce bounce;
    bounce.set_prevelocity(MatchBuilder::Forward(1, 2, 3));
    bounce.set_center(1641);
    const ActorBounce b(bounce);
    EXPECT_EQ(b.ServerPreVelocity, eng::Vector3(1, 2, 3));
    // Unlike the respawn position, the bounce centre is a 3D index: 1641 = 1600 + 41 is layer 1,
    // row 1, column 1, hence a height of 1.5.
    EXPECT_EQ(b.ServerPosition, eng::Vector3(-9.25f, -9.25f, 1.5f));
}

// The table pairs each class name with the name it is emitted under, and it is compared by
// position, so a new or moved catalogue entry needs the same change here. The pairs differ in two
// rows, BattleTxtGoalInfoEvent and CheckRollerMoveToRestartChooseDirEvent; making them match would
// break listeners registered with the emitted name.
TEST_F(ContextEventsTest, EveryCatalogueNameIsExact) {
    const std::vector<std::pair<std::string_view, std::string_view>> expected = {
        {"MatchInfoFetchedEvent", "MatchInfoFetchedEvent"},
        {"ServerStartCountdownEvent", "ServerStartCountdownEvent"},
        {"BattleEndTxtOverEvent", "BattleEndTxtOverEvent"},
        {"BattleEndTxtBeginEvent", "BattleEndTxtBeginEvent"},
        {"BattleRespawnTxtBlinkEvent", "BattleRespawnTxtBlinkEvent"},
        {"BattleRespawnTxtHideEvent", "BattleRespawnTxtHideEvent"},
        {"BattleStartCountDownTxtEvent", "BattleStartCountDownTxtEvent"},
        {"BattleTimeOutBlinkEvent", "BattleTimeOutBlinkEvent"},
        {"BattleInfoEvent", "BattleInfoEvent"},
        {"BattleTxtUpTitleEvent", "BattleTxtUpTitleEvent"},
        {"BattleTxtGoalInfoEvent", "BattleGoalInfoEvent"},
        {"BattleTxtKillInfoEvent", "BattleTxtKillInfoEvent"},
        {"GameModeTxtEvent", "GameModeTxtEvent"},
        {"DragTxtEvent", "DragTxtEvent"},
        {"BattleArrowUIShowEvent", "BattleArrowUIShowEvent"},
        {"BattleBallArrowUIShowEvent", "BattleBallArrowUIShowEvent"},
        {"AddSkillSummonInfoEvent", "AddSkillSummonInfoEvent"},
        {"RemoveSkillSummonInfoEvent", "RemoveSkillSummonInfoEvent"},
        {"TutorialUIInputEvent", "TutorialUIInputEvent"},
        {"TutorialUIInputCursorEvent", "TutorialUIInputCursorEvent"},
        {"TutorialUIInputCursorCheckEvent", "TutorialUIInputCursorCheckEvent"},
        {"ActorHPChangeEvent", "ActorHPChangeEvent"},
        {"ActorInfoEvent", "ActorInfoEvent"},
        {"ActorHealEvent", "ActorHealEvent"},
        {"ActorPropertyUpdateEvent", "ActorPropertyUpdateEvent"},
        {"OtherTankBarrelChangeEvent", "OtherTankBarrelChangeEvent"},
        {"SCSpecialSkillManaUpdateEvent", "SCSpecialSkillManaUpdateEvent"},
        {"StartFreezeEvent", "StartFreezeEvent"},
        {"StopFreezeEvent", "StopFreezeEvent"},
        {"BaseHPChangeEvent", "BaseHPChangeEvent"},
        {"BaseDestroyEvent", "BaseDestroyEvent"},
        {"BarrierHitEvent", "BarrierHitEvent"},
        {"BallRespawnEvent", "BallRespawnEvent"},
        {"ActorThrowBallEvent", "ActorThrowBallEvent"},
        {"ActorCatchBallEvent", "ActorCatchBallEvent"},
        {"ActorDropBallEvent", "ActorDropBallEvent"},
        {"BallGoalEvent", "BallGoalEvent"},
        {"GemRespawnEvent", "GemRespawnEvent"},
        {"GemMoveEvent", "GemMoveEvent"},
        {"ActorPickGemEvent", "ActorPickGemEvent"},
        {"ActorDropGemEvent", "ActorDropGemEvent"},
        {"EndCastSkillEvent", "EndCastSkillEvent"},
        {"StopSkillEvent", "StopSkillEvent"},
        {"FocusSkillEvent", "FocusSkillEvent"},
        {"FreezeSkillEvent", "FreezeSkillEvent"},
        {"StartChooseSkillDirEvent", "StartChooseSkillDirEvent"},
        {"StopChooseSkillDirEvent", "StopChooseSkillDirEvent"},
        {"ChoosingSkillDirEvent", "ChoosingSkillDirEvent"},
        {"CheckRollerMoveToCastOrStopSkillEvent", "CheckRollerMoveToCastOrStopSkillEvent"},
        {"CheckRollerMoveToRestartChooseDirEvent", "CheckRollerMoveToStartChooseDirEvent"},
    };
    // This must be fatal: the loop indexes ALL by the length of expected and would run past the
    // end of a shorter catalogue.
    ASSERT_EQ(BattleEventNames::ALL.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(BattleEventNames::ALL[i].cls, expected[i].first);
        EXPECT_EQ(BattleEventNames::ALL[i].name, expected[i].second);
    }
    // Built events are asked as well, since Name() is what an instance reports and could differ
    // from the catalogue row.
    EXPECT_EQ(BattleTxtGoalInfoEvent(1, 2).Name(), "BattleGoalInfoEvent");
    EXPECT_EQ(CheckRollerMoveToRestartChooseDirEvent().Name(), "CheckRollerMoveToStartChooseDirEvent");
    EXPECT_EQ(BattleBallArrowUIShowEvent({}, nullptr, {}).Name(), "BattleBallArrowUIShowEvent");
}

// The bus matches listeners by text, so a handler registered under the class name is simply not
// called and nothing reports the mistake. Registering through the NAME constant avoids this. Both
// counters hang on the same bus, so one emit shows the two outcomes side by side.
TEST_F(ContextEventsTest, GoalListenersHearTheRealNameOnly) {
    orn::EventMgr bus;
    int wrong = 0, right = 0;
    struct L {
        int* n;
        void On(const orn::Event&) { ++*n; }
    } lw{&wrong}, lr{&right};
    bus.RegisterHandler("BattleTxtGoalInfoEvent", orn::EventMgr::EventHandler(&lw, &L::On));
    bus.RegisterHandler(std::string(BattleTxtGoalInfoEvent::NAME), orn::EventMgr::EventHandler(&lr, &L::On));
    BattleTxtGoalInfoEvent e(2, 5);
    bus.EmitEvent(e);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(right, 1);
}

// Ratio is held between 0 and 1: 1.4 becomes 1, -0.2 becomes 0 and 0.25 passes unchanged. NaN
// compares false with both bounds, so plain comparisons would let it through; it needs its own
// handling to end up as 0.
TEST_F(ContextEventsTest, BaseRatioIsClampedAndTheCountdownTimeIsTheBody) {
    EXPECT_EQ(BaseHPChangeEvent(1, 1.4f, 10).Ratio, 1.0f);
    EXPECT_EQ(BaseHPChangeEvent(1, -0.2f, 10).Ratio, 0.0f);
    EXPECT_EQ(BaseHPChangeEvent(2, 0.25f, 10).Ratio, 0.25f);
    EXPECT_EQ(BaseHPChangeEvent(2, NAN, 10).Ratio, 0.0f);
    const BaseHPChangeEvent e(2, 0.5f, 7);
    EXPECT_EQ(e.Camp, 2);
    EXPECT_EQ(e.Hp, 7);
    const ServerStartCountdownEvent c(12.5f);
    // The stored type is checked first because any_cast to a type other than the stored one
    // throws. It must be exactly float; a body holding a double would not match.
    ASSERT_EQ(c.body.type(), typeid(float));
    EXPECT_EQ(std::any_cast<float>(c.body), 12.5f);
    EXPECT_TRUE(FreezeSkillEvent().LockInput);
    // An event without a payload leaves body empty, so listeners have to check it before casting.
    EXPECT_EQ(BattleEndTxtOverEvent().body.has_value(), false);
}

} // namespace
} // namespace skarn::test

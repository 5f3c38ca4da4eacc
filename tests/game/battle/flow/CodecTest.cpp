// Position codec and move blocks: the grid conversions, blocks built by the encoder, the warnings, the
// server-state copy, and hostile blocks and grids.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/flow/ServerStateComp.h"
#include "game/battle/flow/BattleContext.h"
#include "game/battle/flow/BattleMessageController.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"
#include "server/stage/MoveBlockEncoder.h"

namespace skarn::test {
namespace {

using NOH = NetOptimizeHelper;

// The tolerance of 1e-5 absorbs float rounding. EXPECT is not fatal, so one call can report all
// three components.
void ExpectVec(eng::Vector3 got, eng::Vector3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
}

// Tests feed bytes to the controller, then read statuses from the context's queue and kept
// positions and forwards from the controller's record maps. Each test gets a new fixture, so the
// codec grid is back even after another test replaced it.
class CodecTest : public BattleFlowTest {
protected:
    CodecTest() { UseCodecGrid(); }
    // Members are built in declaration order, so ctx must stay above mc, which is constructed from
    // it.
    BattleContext ctx;
    BattleMessageController mc{ctx};

    // Decodes one block and returns the newest event. Earlier events stay queued, so the check
    // compares with the size before the call. Refused blocks must queue an event too, with empty
    // status maps.
    std::shared_ptr<MapStatusEvent> Decode(const std::vector<std::uint8_t>& b, float t = 1.5f) {
        const std::size_t before = ctx.mapStatusEventQueue.size();
        mc.HandleMoveStatusBytes(b, t);
        EXPECT_EQ(ctx.mapStatusEventQueue.size(), before + 1) << "one status event per update";
        return ctx.mapStatusEventQueue.back();
    }
};

// The map spans -10 to 10 on both axes, with 40 by 40 cells of 0.5 numbered row by row. Cell 820
// is 20 * 40 + 20, so its centre is -10 + 20.5 * 0.5 = 0.25 on each axis.
TEST_F(CodecTest, GridConversionsOfTheTenByTenMap) {
    EXPECT_EQ(NOH::MapTiles(), std::make_pair(10, 10));
    ASSERT_NE(NOH::mapConf(), nullptr);
    EXPECT_EQ(NOH::mapConf()->id, BattleTables::CODEC_MAP_ID);
    EXPECT_EQ(NOH::tileSize(), 2);
    EXPECT_EQ(NOH::Translate2D(-10, -10), 0);
    EXPECT_EQ(NOH::Translate2D(9.9f, 9.9f), 1599);
    const eng::Vector2 c0 = NOH::UnTranslate2D(0), c820 = NOH::UnTranslate2D(820);
    EXPECT_FLOAT_EQ(c0.x, -9.75f);
    EXPECT_FLOAT_EQ(c0.y, -9.75f);
    EXPECT_FLOAT_EQ(c820.x, 0.25f);
    EXPECT_FLOAT_EQ(c820.y, 0.25f);
    struct Case {
        std::int32_t offset;
        std::int32_t index;
        bool ok;
    };
    // With a Scope of 2 an offset numbers the 25 cells of a 5 by 5 square around the base cell.
    // Offset 12 is the middle, 0 is two rows and two columns back (820 - 80 - 2 = 738), and 24 is
    // 820 + 82 = 902.
    for (const Case& c : {Case{12, 820, true}, Case{0, 738, true}, Case{24, 902, true}, Case{25, 0, false},
                          Case{-1, 0, false}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(NOH::DAdd(820, c.offset), std::make_pair(c.index, c.ok));
    }
    // A 3D index counts layers of 1600 cells: 1641 = 1600 + 41 is layer 1, row 1, column 1, and
    // the result is that cell's centre.
    ExpectVec(NOH::UnTranslate3D(1641), {-9.25f, -9.25f, 1.5f});
    // The low three bytes hold one component each with 127 added: 0xFF gives 128, 0x7F gives 0 and
    // 0x00 gives -127.
    ExpectVec(NOH::UnTranslateForward3D(0x00FF7F00), {128, 0, -127});
    EXPECT_EQ(NOH::GetBulletId(5), 16389);
}

TEST_F(CodecTest, PutIntWritesOnlyAFourByteArray) {
    std::vector<std::uint8_t> four(4, 0), three{1, 2, 3};
    NOH::PutInt(four, static_cast<std::int32_t>(0x01FF7F80));
    EXPECT_EQ(four, (std::vector<std::uint8_t>{0x01, 0xFF, 0x7F, 0x80}));
    NOH::PutInt(three, 0x7FFFFFFF);
    EXPECT_EQ(three, (std::vector<std::uint8_t>{1, 2, 3}));
}

// Casting a float outside the int range is undefined behaviour in C++, so the value has to be
// limited before the cast. NaN fits neither limit and becomes 0.
TEST_F(CodecTest, FarPositionsSaturateAndUnusableGridsConvertToTheOrigin) {
    EXPECT_EQ(NOH::Translate2D(1e30f, 0), INT32_MAX);
    EXPECT_EQ(NOH::Translate2D(-1e30f, -1e30f), INT32_MIN);
    EXPECT_EQ(NOH::Translate2D(NAN, NAN), 0);
    for (GridSpec g : {GridSpec{0, 40, 0.5f, 1, 2}, GridSpec{40, 0, 0.5f, 1, 2}, GridSpec{40, 40, 0, 1, 2},
                       GridSpec{40, 40, -1, 1, 2}}) {
        UseGrid(BattleTables::CODEC_MAP_ID, g);
        EXPECT_EQ(NOH::Translate2D(1, 1), 0);
        ExpectVec(NOH::UnTranslate3D(1641), {0, 0, 0});
        EXPECT_FALSE(NOH::DAdd(820, 12).second);
    }
}

// A hostile Scope whose square (2·Scope+1)² passes int64: offsets are still bounded, without overflow.
TEST_F(CodecTest, AHugeScopeBoundsOffsetsWithoutOverflow) {
    // 1518500250 is the smallest such Scope: it gives a side of 3037000501, whose square just
    // passes the int64 maximum, while 3037000499 squared still fits.
    for (std::int32_t scope : {1518500250, INT32_MAX}) {
        SCOPED_TRACE(scope);
        UseGrid(BattleTables::CODEC_MAP_ID, GridSpec{40, 40, 0.5f, 1, scope});
        EXPECT_TRUE(NOH::DAdd(820, 12).second);
        EXPECT_TRUE(NOH::DAdd(820, INT32_MAX).second);
        EXPECT_FALSE(NOH::DAdd(820, -1).second);
    }
}

// Both tanks are recorded at the centre of their cell, 820 and 0, and offset 12 leaves them there.
// A tank that did not move has no direction to compute, so its forward comes from the forward
// records.
TEST_F(CodecTest, OffsetBlockKeepsTanksOnTheirCellsWithTheirPreviousForward) {
    const auto block = MoveBlockEncoder().TankOffset(2, 12).TankOffset(1, 12).Bytes();
    // 0x03 has bits 0 and 1 set for tanks 1 and 2. Two-byte offsets of 12 follow, high byte first,
    // and the last two zeros announce no single and no double projectile entries.
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0x03, 0x00, 0x0C, 0x00, 0x0C, 0x00, 0x00}));
    const eng::Vector3 p1{0.25f, 0.25f, 0}, p2{-9.75f, -9.75f, 0};
    mc.SetServerPosRecrod(1, p1);
    mc.SetServerPosRecrod(2, p2);
    mc.SetForwardRecord(1, {0, 1, 0});
    mc.SetForwardRecord(2, {1, 0, 0});
    auto e = Decode(block);
    ASSERT_EQ(e->ActorEntityStatus.size(), 2u);
    EXPECT_EQ(e->ActorEntityStatus.at_index(0).first, 1) << "ascending actor id";
    ExpectVec(e->ActorEntityStatus.at_index(0).second.ServerPosition, p1);
    ExpectVec(e->ActorEntityStatus.at_index(0).second.ServerForward, {0, 1, 0});
    ExpectVec(e->ActorEntityStatus.at_index(1).second.ServerPosition, p2);
    ExpectVec(e->ActorEntityStatus.at_index(1).second.ServerForward, {1, 0, 0});
    EXPECT_TRUE(e->PartActorEntityStatus.empty());
    EXPECT_FLOAT_EQ(e->ServerTime, 1.5f);
    EXPECT_TRUE(e->lerp);
    EXPECT_EQ(e->id, "MapStatusEvent");
    EXPECT_EQ(e->Name(), "MapEvent");
}

// For this block without entries DoCodeMoveArray returns false but gives no bad block warning, so
// false alone does not mean malformed data.
TEST_F(CodecTest, ShortBlockAndAbsoluteCells) {
    auto empty = Decode({0x80, 0x00, 0x00});
    EXPECT_TRUE(empty->ActorEntityStatus.empty());
    EXPECT_TRUE(empty->PartActorEntityStatus.empty());
    EXPECT_FALSE(mc.DoCodeMoveArray(std::vector<std::uint8_t>{0x80, 0x00, 0x00}));
    EXPECT_EQ(Warnings("bad move block"), 0);

    const auto block = MoveBlockEncoder().TankCell(1, 820).Bytes();
    // Bit 7 of the first byte marks absolute cells. A cell takes three bytes, 0x000334 = 820,
    // where an offset takes two.
    EXPECT_EQ(block, (std::vector<std::uint8_t>{0x81, 0x00, 0x03, 0x34, 0x00, 0x00}));
    mc.SetServerPosRecrod(1, {-9.75f, 0.25f, 0});
    auto e = Decode(block);
    ASSERT_EQ(e->ActorEntityStatus.size(), 1u);
    ExpectVec(e->ActorEntityStatus.at_index(0).second.ServerPosition, {0.25f, 0.25f, 0});
    // The step from (-9.75, 0.25) to (0.25, 0.25) is (10, 0, 0), which normalises to (1, 0, 0). It
    // is also stored as the tank's forward record.
    ExpectVec(e->ActorEntityStatus.at_index(0).second.ServerForward, {1, 0, 0});
    ExpectVec(mc.forwardRecords.find(1)->second, {1, 0, 0});
}

// An id sent once lands in ActorEntityStatus, an id sent twice in PartActorEntityStatus as a list.
// The second position is one layer, row and column further on, a step of (0.5, 0.5, 1).
TEST_F(CodecTest, TwoPositionProjectileGivesAListWhoseSecondForwardPointsFromTheFirst) {
    const auto block = MoveBlockEncoder().Single(3, 1641).Twice(5, 1641, 1641 + 1600 + 41).Bytes();
    auto e = Decode(block);
    ASSERT_EQ(e->ActorEntityStatus.size(), 1u);
    EXPECT_EQ(e->ActorEntityStatus.at_index(0).first, 16387);
    ASSERT_EQ(e->PartActorEntityStatus.size(), 1u);
    const auto& list = e->PartActorEntityStatus.find(16389)->second;
    ASSERT_EQ(list.size(), 2u);
    ExpectVec(list[0].ServerPosition, {-9.25f, -9.25f, 1.5f});
    ExpectVec(list[0].ServerForward, {0, 0, 0});
    ExpectVec(list[1].ServerPosition, {-8.75f, -8.75f, 2.5f});
    const float n = 1.0f / std::sqrt(0.25f + 0.25f + 1.0f);
    ExpectVec(list[1].ServerForward, {0.5f * n, 0.5f * n, 1.0f * n});
    // Only the first position lacks something to compare with, so it warns and keeps a zero
    // forward. The second is measured from the first.
    EXPECT_EQ(Warnings("no server pos record to calculate this actor's forward:16389"), 1);
}

TEST_F(CodecTest, WarningsNameTheActorAndStatusesStillGo) {
    // Tank 1 without a record; tank 2 offset outside the square; projectile 7 twice; tank 3 without
    // forward record and not moving.
    mc.SetServerPosRecrod(3, {0.25f, 0.25f, 0});
    // Tank 2 has no record either, which is noticed before its offset, so 25 is reported only once
    // a record is set below. Tank 3 stays on cell 820 and keeps its status, with a zero forward.
    auto e = Decode(MoveBlockEncoder().TankOffset(1, 12).TankOffset(2, 25).TankOffset(3, 12).Bytes());
    EXPECT_EQ(Warnings("no record for tank:1"), 1);
    EXPECT_EQ(Warnings("no record for tank:2"), 1);
    EXPECT_EQ(Warnings("no invalid forward"), 1);
    ASSERT_EQ(e->ActorEntityStatus.size(), 1u);
    ExpectVec(e->ActorEntityStatus.at_index(0).second.ServerForward, {0, 0, 0});

    mc.SetServerPosRecrod(2, {0.25f, 0.25f, 0});
    e = Decode(MoveBlockEncoder().TankOffset(2, 25).Bytes());
    EXPECT_EQ(Warnings("dadd false for tank:2"), 1);
    EXPECT_TRUE(e->ActorEntityStatus.empty());

    e = Decode(MoveBlockEncoder().Single(7, 1641).Single(7, 1642).Bytes());
    EXPECT_EQ(Warnings("already have status:16391"), 1);
    ASSERT_EQ(e->ActorEntityStatus.size(), 1u);
    ExpectVec(e->ActorEntityStatus.at_index(0).second.ServerPosition,
              {-9.25f, -9.25f, 1.5f}); // later dropped
    EXPECT_EQ(Warnings("no server pos record to calculate this actor's forward:16391"), 1);
}

// The decode finds the component through the scene actor whose id matches the tank, so the actor
// must be in the scene first. comp survives the move because only ownership of the actor passes
// on.
TEST_F(CodecTest, ServerStateComponentHoldsTheUpdatesTimePositionAndForward) {
    auto actor = std::make_unique<orn::Actor>();
    actor->SetID("1");
    actor->SetType("tank");
    auto* comp = actor->CompMgr().AddComp(std::make_unique<ServerStateComp>());
    orn::App::GameMgr().SceneMgr().AddActor(std::move(actor));
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->Size(), eng::Vector2(2, 2));
    mc.SetServerPosRecrod(1, {-9.75f, 0.25f, 0});
    Decode(MoveBlockEncoder().TankCell(1, 820).Bytes(), 7.25f);
    EXPECT_FLOAT_EQ(comp->Timestamp, 7.25f);
    EXPECT_EQ(comp->Position(), eng::Vector2(0.25f, 0.25f));
    EXPECT_EQ(comp->Forward, eng::Vector2(1, 0));
    EXPECT_NEAR(comp->Rotation(), 0.0f, 1e-4);
}

// A block has to be checked in full before it is applied: valid entries ahead of the bad part must
// reach neither the statuses nor the records.
TEST_F(CodecTest, HostileBlocksAreRefusedWholeWithoutReadingPastThem) {
    mc.SetServerPosRecrod(1, {0.25f, 0.25f, 0});
    mc.SetServerPosRecrod(2, {0.25f, 0.25f, 0});
    const auto full =
        MoveBlockEncoder().TankOffset(1, 12).TankOffset(2, 0).Single(1, 5).Twice(2, 6, 7).Bytes();
    const auto absolute = MoveBlockEncoder().TankCell(1, 5).TankCell(3, 6).Bytes();
    std::vector<std::vector<std::uint8_t>> cases;
    // Prefixes start at four bytes because a three-byte block can be the quiet empty one tested
    // above, and stop one byte short of the valid block.
    for (std::size_t n = 4; n < full.size(); ++n)
        cases.emplace_back(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    for (std::size_t n = 4; n < absolute.size(); ++n)
        cases.emplace_back(absolute.begin(), absolute.begin() + static_cast<std::ptrdiff_t>(n));
    cases.push_back({0x3F, 0, 0, 0});             // six tanks announced, one byte of entries
    cases.push_back({0x00, 0xFF, 0x01, 0x00});    // 255 projectiles announced
    cases.push_back({0x00, 0x00, 0x02, 0x01, 0}); // two double entries announced
    const auto recordsBefore = mc.serverPosRecords;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size());
        th().ClearLines();
        auto e = Decode(std::vector<std::uint8_t>(c));
        EXPECT_EQ(Warnings("bad move block"), 1);
        EXPECT_TRUE(e->ActorEntityStatus.empty());
        EXPECT_TRUE(e->PartActorEntityStatus.empty());
        EXPECT_EQ(mc.serverPosRecords, recordsBefore);
        EXPECT_TRUE(mc.forwardRecords.empty());
    }
    // The untruncated block decodes: two tanks and projectile 1 make three statuses, and the
    // double entry makes one list.
    auto whole = Decode(full);
    EXPECT_EQ(whole->ActorEntityStatus.size(), 3u);
    EXPECT_EQ(whole->PartActorEntityStatus.size(), 1u);
}

// Absolute cells and projectiles need no earlier record, so the refusal here comes from the grid
// alone.
TEST_F(CodecTest, UnusableGridRefusesTheBlock) {
    for (GridSpec g : {GridSpec{0, 40, 0.5f, 1, 2}, GridSpec{40, 0, 0.5f, 1, 2}, GridSpec{40, 40, 0, 1, 2}}) {
        UseGrid(BattleTables::CODEC_MAP_ID, g);
        th().ClearLines();
        auto e = Decode(MoveBlockEncoder().TankCell(1, 820).Single(2, 3).Bytes());
        EXPECT_EQ(Warnings("bad move block"), 1);
        EXPECT_TRUE(e->ActorEntityStatus.empty());
        EXPECT_TRUE(mc.serverPosRecords.empty());
    }
}

// Setting an id again replaces its entry, and removing id 9, which was not added, must change
// nothing. Both maps get an entry again before the clear calls, so that these have something to
// remove.
TEST_F(CodecTest, RecordsAreAddedReplacedAndRemoved) {
    mc.SetServerPosRecrod(4, {1, 2, 3});
    mc.SetServerPosRecrod(4, {4, 5, 6});
    mc.SetForwardRecord(4, {0, 1, 0});
    ExpectVec(mc.serverPosRecords.find(4)->second, {4, 5, 6});
    mc.RemoveServerPosRecord(4);
    mc.RemoveServerPosRecord(9);
    mc.RemoveForwardRecord(4);
    EXPECT_TRUE(mc.serverPosRecords.empty());
    EXPECT_TRUE(mc.forwardRecords.empty());
    mc.SetServerPosRecrod(1, {});
    mc.SetForwardRecord(1, {});
    mc.ClearServerPosRecords();
    mc.ClearForwardRecords();
    EXPECT_TRUE(mc.serverPosRecords.empty());
    EXPECT_TRUE(mc.forwardRecords.empty());
}

} // namespace
} // namespace skarn::test

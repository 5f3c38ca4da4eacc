// Snapshot records: the height rules, packed values, gems in engine axes, buffs through the re-hash
// dictionary that the "gds" delivery fills.
#include <gtest/gtest.h>

#include "game/battle/flow/BattleSnapshotRecords.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "tests/game/battle/flow/BattleFlowTestSupport.h"

namespace skarn::test {
namespace {

// Builds protobuf messages by hand, converts them into the snapshot record types and compares the
// decoded fields. Positions travel as one packed cell number, so the tests rest on the codec grid
// that the constructor sets up before anything is decoded. Buff records also need the model's
// re-hash dictionary, which table deliveries replace, so the last two tests read state shared
// through the model and the tables.
class RecordsTest : public BattleFlowTest {
protected:
    RecordsTest() { UseCodecGrid(); }
    // Column 1, row 1, level 2: (-9.25, -9.25, 2.5).
    static constexpr std::int32_t CENTER = 2 * 1600 + 41;
};

// The tank and the skill actor get the same packed centre on purpose. The tank's position comes
// back with z 0 and the skill actor's with 2.5, so the difference lies in the record type and not
// in the message.
TEST_F(RecordsTest, TankStatusDropsTheHeightSkillActorsKeepIt) {
    proto::BattleActorStatus tank;
    tank.set_actorid(3);
    tank.set_hp(420);
    tank.set_center(CENTER);
    tank.set_forward(MatchBuilder::Forward(1, 0, 0));
    tank.set_alive(true);
    tank.set_deadtime(2.5f);
    tank.set_mana(6);
    tank.set_deadcount(2);
    const BattleActorStatus s(tank);
    // CENTER is 3241: two levels of 1600 cells leave 41, which is row 1, column 1 in rows of 40.
    // With half-unit cells starting at -10, the middle of cell 1 is -10 + 1.5 * 0.5 = -9.25 on
    // both axes.
    EXPECT_EQ(s.MoveStatus.ServerPosition, eng::Vector3(-9.25f, -9.25f, 0));
    EXPECT_EQ(s.MoveStatus.ServerForward, eng::Vector3(1, 0, 0));
    EXPECT_EQ(s.MoveStatus.ActorId, 3);
    EXPECT_FLOAT_EQ(s.HP, 420);
    EXPECT_TRUE(s.Alive);
    EXPECT_EQ(s.Mana, 6);
    EXPECT_EQ(s.DeadCount, 2);
    EXPECT_TRUE(s.Buffs.empty());

    proto::BattleSkillActorStatus skill;
    skill.set_actorid(16390);
    skill.set_center(CENTER);
    skill.set_spawncenter(1641);
    skill.set_spawnforward(MatchBuilder::Forward(0, -1, 0));
    skill.set_length(4.5f);
    const BattleSkillActorStatus k(skill);
    EXPECT_EQ(k.MoveStatus.ServerPosition, eng::Vector3(-9.25f, -9.25f, 2.5f));
    // 1641 is the same column and row one level lower, 1600 + 41, so only the height differs from
    // the centre: 1.5 instead of 2.5.
    EXPECT_EQ(k.ServerRespawnPos, eng::Vector3(-9.25f, -9.25f, 1.5f));
    EXPECT_EQ(k.ServerRespawnDir, eng::Vector3(0, -1, 0));

    proto::BattleSummonActorStatus summon;
    summon.set_center(CENTER);
    summon.set_onready(true);
    const BattleSummonActorStatus m(summon);
    EXPECT_EQ(m.MoveStatus.ServerPosition.z, 2.5f);
    EXPECT_TRUE(m.OnReady);
}

TEST_F(RecordsTest, PackedMoveStatusAndGemsInEngineAxes) {
    // The last argument decides whether the height is kept. Cell 820 is 20 * 40 + 20 on level 0,
    // so both axes give -10 + 20.5 * 0.5 = 0.25, and with false z is 0.
    const BattleActorMoveStatus flat(5, 820, MatchBuilder::Forward(0, 1, 0), false);
    EXPECT_EQ(flat.ServerPosition, eng::Vector3(0.25f, 0.25f, 0));
    const BattleActorMoveStatus high(5, CENTER, 0, true);
    EXPECT_EQ(high.ServerPosition.z, 2.5f);

    proto::GemInfo gem;
    gem.set_gemid(77);
    gem.set_center(CENTER);
    gem.set_forward(MatchBuilder::Forward(1, 2, 3));
    BattleGemData g;
    g.Deserialize(gem);
    EXPECT_EQ(g.ActorId, "77");
    // Engine axes swap the second and third components: the cell's (-9.25, -9.25, 2.5) becomes
    // (-9.25, 2.5, -9.25), and the forward (1, 2, 3) becomes (1, 3, 2).
    EXPECT_EQ(g.EnginePos, eng::Vector3(-9.25f, 2.5f, -9.25f));
    EXPECT_EQ(g.EngineForward, eng::Vector3(1, 3, 2));
    proto::BattleGemRespawn respawn;
    respawn.set_actorid(78);
    respawn.set_center(CENTER);
    g.Deserialize(respawn);
    EXPECT_EQ(g.ActorId, "78");
    EXPECT_EQ(g.EnginePos, eng::Vector3(-9.25f, 2.5f, -9.25f));

    proto::PaintTile tile;
    tile.set_x(4);
    tile.set_y(9);
    tile.set_actor(2);
    const BattlePaintTileData p(tile);
    EXPECT_EQ(p.X, 4);
    EXPECT_EQ(p.Y, 9);
    EXPECT_EQ(p.ActorId, 2);

    proto::BattleEffectInfo effect;
    effect.set_center(1641);
    effect.set_effectid(12);
    EXPECT_EQ(BattleEffectInfo(effect).ServerPosition, eng::Vector3(-9.25f, -9.25f, 1.5f));
    proto::BattleSkillStatus skill;
    skill.set_skillid(3);
    skill.set_casttime(9.5f);
    EXPECT_FLOAT_EQ(BattleSkillStatus(skill).CastTime, 9.5f);
}

// Types 7 and 9 have dictionary entries and 8 has none. The buff of type 8 still gets its record,
// with an absent state, so the list keeps the message's length and order.
TEST_F(RecordsTest, BuffStatesComeFromTheGdsReHashAndAnUnknownTypeHasNone) {
    ASSERT_TRUE(model->BuffReHashDic.has_value());
    ASSERT_EQ(model->BuffReHashDic->size(), 2u);
    proto::BattleActorStatus tank;
    for (int type : {7, 8, 9}) {
        auto* b = tank.add_buffs();
        b->set_buffid(type * 10);
        b->set_bufftypeid(type);
        b->set_buffcreatetime(1.25f);
        b->set_casterid(4);
    }
    const BattleActorStatus s(tank);
    ASSERT_EQ(s.Buffs.size(), 3u);
    EXPECT_EQ(s.Buffs[0].BuffState, "buff_slow");
    EXPECT_EQ(s.Buffs[1].BuffState, std::nullopt);
    EXPECT_EQ(s.Buffs[2].BuffState, "buff_freeze");
    EXPECT_EQ(s.Buffs[2].BuffId, 90);
    EXPECT_EQ(s.Buffs[2].CasterId, 4);
    EXPECT_FLOAT_EQ(s.Buffs[2].BuffCreateTime, 1.25f);

    // Without a model the state is absent too.
    EXPECT_EQ(BattleBuffInfo(tank.buffs(0), nullptr).BuffState, std::nullopt);
}

// A delivery replaces the dictionary instead of merging into it: after the one-entry table the
// size is 1, although two entries were there before.
TEST_F(RecordsTest, EachGdsDeliveryRebuildsTheDictionaryOnce) {
    auto gds = BattleTables::Gds();
    gds.clear_rehash();
    auto* r = gds.add_rehash();
    r->set_buffstate("buff_freeze");
    r->set_reid(3);
    tables->DeliverGds(gds);
    ASSERT_EQ(model->BuffReHashDic->size(), 1u);
    EXPECT_EQ(model->BuffReHashDic->find(3)->second, "buff_freeze");
    // The delivery above already reached the model, so this is a further subscription. The
    // standard table then has to bring back its two entries, without the entry for 3 left over.
    model->SubscribeRebuild();
    tables->DeliverGds(BattleTables::Gds());
    EXPECT_EQ(model->BuffReHashDic->size(), 2u);
}

} // namespace
} // namespace skarn::test

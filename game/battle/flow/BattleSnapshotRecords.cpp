/*
 * Converts the server's snapshot messages into client records, mostly by copying fields and
 * unpacking positions and directions through NetOptimizeHelper. Actor, skill actor and summon
 * records build their movement part with BattleActorMoveStatus, and an actor record also builds
 * its buffs, whose type numbers become names through the battle model's dictionary. Gem records go
 * one step further and swap axes for the engine. The codec depends on the current match, so the
 * match must be set up before positions are converted.
 */
#include "game/battle/flow/BattleSnapshotRecords.h"

#include "framework/core/math/ValueExtension.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"

namespace skarn {

namespace {
// Lends a pointer into the model, or gives null when the model or its dictionary is missing; buff
// names then stay null.
const BuffReHashDic* ModelDic() {
    BattleModel* m = BattleHelper::Model();
    return m && m->BuffReHashDic ? &*m->BuffReHashDic : nullptr;
}
} // namespace

BattleActorMoveStatus::BattleActorMoveStatus(std::int32_t actorId, std::int32_t position,
                                             std::int32_t forward, bool is3D)
    : ActorId(actorId) {
    // The flag chooses only how the position is unpacked, with a flat one getting z 0; the
    // direction goes through the 3D decoder either way.
    if (is3D) {
        ServerPosition = NetOptimizeHelper::UnTranslate3D(position);
    } else {
        const eng::Vector2 p = NetOptimizeHelper::UnTranslate2D(position);
        ServerPosition = {p.x, p.y, 0};
    }
    ServerForward = NetOptimizeHelper::UnTranslateForward3D(forward);
}

BattleBuffInfo::BattleBuffInfo(const proto::BattleBuffInfo& m) : BattleBuffInfo(m, ModelDic()) {}

BattleBuffInfo::BattleBuffInfo(const proto::BattleBuffInfo& m, const BuffReHashDic* dic)
    : BuffId(m.buffid()), BuffCreateTime(m.buffcreatetime()), CasterId(m.casterid()) {
    if (dic) {
        auto it = dic->find(m.bufftypeid());
        // The name is copied, so the record does not depend on the dictionary afterwards. An
        // unknown type leaves BuffState null but keeps the other fields.
        if (it != dic->end()) BuffState = it->second;
    }
}

// Looks the dictionary up once and passes it on for all of the actor's buffs.
BattleActorStatus::BattleActorStatus(const proto::BattleActorStatus& m) : BattleActorStatus(m, ModelDic()) {}

BattleActorStatus::BattleActorStatus(const proto::BattleActorStatus& m, const BuffReHashDic* dic)
    : ActorId(m.actorid()), HP(static_cast<float>(m.hp())),
      MoveStatus(m.actorid(), m.center(), m.forward(), true), Alive(m.alive()), DeadTime(m.deadtime()),
      Mana(m.mana()), DeadCount(m.deadcount()) {
    // The position is unpacked in its 3D form first, and only then loses its height.
    MoveStatus.ServerPosition.z = 0;
    Buffs.reserve(static_cast<std::size_t>(m.buffs_size()));
    for (const auto& b : m.buffs())
        Buffs.emplace_back(b, dic);
}

BattleSkillActorStatus::BattleSkillActorStatus(const proto::BattleSkillActorStatus& m)
    : ActorId(m.actorid()), SkillId(m.skillid()), CasterId(m.casterid()),
      MoveStatus(m.actorid(), m.center(), m.forward(), true),
      ServerRespawnPos(NetOptimizeHelper::UnTranslate3D(m.spawncenter())),
      ServerRespawnDir(NetOptimizeHelper::UnTranslateForward3D(m.spawnforward())), Length(m.length()) {}

// The summon message is a different type from the one the base constructor takes, so the base
// fields are filled here by hand. A field added to the base conversion must be added here too.
BattleSummonActorStatus::BattleSummonActorStatus(const proto::BattleSummonActorStatus& m)
    : OnReady(m.onready()) {
    ActorId = m.actorid();
    SkillId = m.skillid();
    CasterId = m.casterid();
    MoveStatus = BattleActorMoveStatus(m.actorid(), m.center(), m.forward(), true);
    ServerRespawnPos = NetOptimizeHelper::UnTranslate3D(m.spawncenter());
    ServerRespawnDir = NetOptimizeHelper::UnTranslateForward3D(m.spawnforward());
    Length = m.length();
}

BattleSkillStatus::BattleSkillStatus(const proto::BattleSkillStatus& m)
    : SkillId(m.skillid()), CastTime(m.casttime()) {}

BattleEffectInfo::BattleEffectInfo(const proto::BattleEffectInfo& m)
    : CasterId(m.casterid()), SkillId(m.skillid()),
      ServerPosition(NetOptimizeHelper::UnTranslate3D(m.center())), CastOffsetIndex(m.castoffsetindex()),
      EffectId(m.effectid()) {}

void BattleGemData::Deserialize(const proto::BattleGemRespawn& m) {
    ActorId = std::to_string(m.actorid());
    // Swapping the last two axes takes the server's height from z to the engine's y: (3, 7, 1)
    // becomes (3, 1, 7).
    EnginePos = orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslate3D(m.center()));
    EngineForward = orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslateForward3D(m.forward()));
}

// Gives the same form as the respawn overload, with the gem id serving as the actor id.
void BattleGemData::Deserialize(const proto::GemInfo& m) {
    ActorId = std::to_string(m.gemid());
    EnginePos = orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslate3D(m.center()));
    EngineForward = orn::Vector3Extension::SwapYZ(NetOptimizeHelper::UnTranslateForward3D(m.forward()));
}

BattlePaintTileData::BattlePaintTileData(const proto::PaintTile& m)
    : X(m.x()), Y(m.y()), ActorId(m.actor()) {}

} // namespace skarn

/*
 * Decodes protobuf messages into the client's own records. Ids and hit points are taken over
 * directly, while positions, directions and velocities go through NetOptimizeHelper, whose 2D, 3D
 * and forward variants must match how each field was packed. The records hold values only, so a
 * message may be released once its record is built.
 */
#include "game/battle/flow/MapEventRecords.h"

#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_update.pb.h"

namespace skarn {

namespace {
// Lifts a 2D ground position into the 3D records with a height of 0.
eng::Vector3 Flat(eng::Vector2 p) {
    return {p.x, p.y, 0};
}
} // namespace

ActorBounce::ActorBounce(const proto::ActorBounce& m)
    : ActorId(m.actorid()), ServerPreVelocity(NetOptimizeHelper::UnTranslateForward3D(m.prevelocity())),
      ServerPostVelocity(NetOptimizeHelper::UnTranslateForward3D(m.postvelocity())),
      ServerPosition(NetOptimizeHelper::UnTranslate3D(m.center())) {}

ActorRespawn::ActorRespawn(const proto::ActorRespawn& m)
    : ActorId(m.actorid()), ServerPostion(Flat(NetOptimizeHelper::UnTranslate2D(m.position()))),
      ServerForward(NetOptimizeHelper::UnTranslateForward3D(m.forward())), HP(static_cast<float>(m.hp())) {}

ActorTeleportMove::ActorTeleportMove(const proto::ActorTeleportMove& m)
    : ActorId(m.actorid()), SkillId(m.skillid()),
      ServerPosition(Flat(NetOptimizeHelper::UnTranslate2D(m.position()))) {}

ActorCastSkill::ActorCastSkill(const proto::ActorCastSkill& m)
    : SkillId(m.skillid()), CasterId(m.casterid()),
      ServerDir(NetOptimizeHelper::UnTranslateForward3D(m.dir())) {}

// Decoded in the body because the 3D result is needed once to pick out x and y; z is dropped.
ActorChangeBarrel::ActorChangeBarrel(const proto::ActorChangeBarrel& m) : ActorId(m.actorid()) {
    const eng::Vector3 d = NetOptimizeHelper::UnTranslateForward3D(m.dir());
    ServerDir = {d.x, d.y};
}

EffectStart::EffectStart(const proto::EffectStart& m)
    : CasterId(m.casterid()), SkillId(m.skillid()), CastOffsetIndex(m.castoffsetindex()),
      EffectId(m.effectid()) {}

// The message carries only the effect's id, so EffectStart stays empty here, and a CasterPlayer
// built from such a record sees caster 0 and skill 0.
EffectStop::EffectStop(const proto::EffectStop& m) : EffectId(m.effectid()) {}

EffectUpdate::EffectUpdate(const proto::EffectUpdate& m)
    : ServerPosition(NetOptimizeHelper::UnTranslate3D(m.center())), EffectId(m.effectid()) {}

MapElementChange::MapElementChange(const proto::MapElementChange& m)
    : ActorId(m.actorid()), HP(m.hp()), AttackerId(m.attackerid()) {}

} // namespace skarn

/*
 * Turns protobuf messages into client records, and spans of those records into events that carry
 * shared wrappers. The record constructors copy plain fields and decode integer codes into
 * positions and directions. The event constructors call Wrap, which builds one wrapper per record
 * and, with it, that record's caster.
 */
#include "game/battle/flow/SkillMapEvents.h"

#include "game/battle/map/NetOptimizeHelper.h"
#include "protocol/stage_update.pb.h"

namespace skarn {

namespace {

// One 32-bit code yields a whole vector. Directions use a different encoding, so a code must go to
// the matching helper.
eng::Vector3 Pos(std::int32_t code) {
    return NetOptimizeHelper::UnTranslate3D(code);
}
eng::Vector3 Dir(std::int32_t code) {
    return NetOptimizeHelper::UnTranslateForward3D(code);
}

// Order and count follow the records, duplicates included, and an empty span gives an empty list.
// Record is deduced from the argument, so callers name the wrapper type alone.
template <typename Wrapper, typename Record>
SharedList<Wrapper> Wrap(std::span<const Record> records) {
    SharedList<Wrapper> out;
    out.reserve(records.size());
    for (const Record& r : records)
        out.push_back(std::make_shared<const Wrapper>(r));
    return out;
}

} // namespace

SkillActorSpawn::SkillActorSpawn(const proto::SkillActorSpawn& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPostion(Pos(m.center())),
      ServerForward(Dir(m.dir())), CastOffsetIndex(m.castoffsetindex()), Length(m.length()),
      LastRound(m.lastround()) {}

SkillActorWarn::SkillActorWarn(const proto::SkillActorWarn& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPosition(Pos(m.center())) {}

// A projectile's destroy has just the id, while a summon's dismiss and destroy also decode a
// position.
SkillActorDestroy::SkillActorDestroy(const proto::SkillActorDestroy& m) : ActorId(m.actorid()) {}

SkillSummonRespawn::SkillSummonRespawn(const proto::SkillSummonRespawn& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPosition(Pos(m.center())),
      ServerForward(Dir(m.dir())), CastOffsetIndex(m.castoffsetindex()), Length(m.length()),
      LastRound(m.lastround()) {}

SkillSummonChange::SkillSummonChange(const proto::SkillSummonChange& m)
    : ActorId(m.actorid()), HP(m.hp()), AttackerId(m.attackerid()) {}

SkillSummonReady::SkillSummonReady(const proto::SkillSummonReady& m) : ActorId(m.actorid()) {}

SkillSummonWarning::SkillSummonWarning(const proto::SkillSummonWarning& m)
    : CasterId(m.casterid()), ActorId(m.actorid()), SkillId(m.skillid()), ServerPosition(Pos(m.center())) {}

SkillSummonDismiss::SkillSummonDismiss(const proto::SkillSummonDismiss& m)
    : ActorId(m.actorid()), ServerPosition(Pos(m.center())) {}

SkillSummonDestroy::SkillSummonDestroy(const proto::SkillSummonDestroy& m)
    : ActorId(m.actorid()), ServerPosition(Pos(m.center())) {}

// The span is read during construction and each wrapper stores its own record, so the caller's
// buffer need not outlive this call.
SkillActorRespawnEvent::SkillActorRespawnEvent(std::span<const SkillActorSpawn> spawns, float t)
    : MapPreStatusEvent(ID, t), RespawnDatas(Wrap<SkillActorRespawnData>(spawns)) {}

SkillActorWarningEvent::SkillActorWarningEvent(std::span<const SkillActorWarn> warns, float t)
    : MapPreStatusEvent(ID, t), WarningDatas(Wrap<SkillActorWarningData>(warns)) {}

SkillSummonRespawnEvent::SkillSummonRespawnEvent(std::span<const SkillSummonRespawn> spawns, float t)
    : MapPreStatusEvent(ID, t), RespawnDatas(Wrap<SkillSummonRespawnData>(spawns)) {}

SkillSummonWarningEvent::SkillSummonWarningEvent(std::span<const SkillSummonWarning> warns, float t)
    : MapPreStatusEvent(ID, t), WarningDatas(Wrap<SkillSummonWarningData>(warns)) {}

} // namespace skarn

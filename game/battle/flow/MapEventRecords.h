/*
 * Plain value structs that carry the decoded fields of a server update into the map events and on
 * to their receivers. The protobuf classes are only declared by name, so including this header
 * does not pull in the generated code; the converting constructors live in the source file. A
 * default-built record holds zeros and empty values.
 */
#pragma once
// Client copies of the server update's records, decoded with the match's position codec (server frame).
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/math/Vector.h"

namespace proto {
class ActorBounce;
class ActorRespawn;
class ActorTeleportMove;
class ActorCastSkill;
class ActorChangeBarrel;
class EffectStart;
class EffectStop;
class EffectUpdate;
class MapElementChange;
} // namespace proto

namespace skarn {

struct ActorBounce {
    std::int32_t ActorId = 0;
    eng::Vector3 ServerPreVelocity{};
    eng::Vector3 ServerPostVelocity{};
    eng::Vector3 ServerPosition{};
    ActorBounce() = default;
    explicit ActorBounce(const proto::ActorBounce& m);
};

struct ActorRespawn {
    std::int32_t ActorId = 0;
    eng::Vector3 ServerPostion{};
    eng::Vector3 ServerForward{};
    float HP = 0;
    ActorRespawn() = default;
    explicit ActorRespawn(const proto::ActorRespawn& m);
};

// The moved actor is also the caster of the skill.
struct ActorTeleportMove {
    std::int32_t ActorId = 0;
    std::int32_t SkillId = 0;
    eng::Vector3 ServerPosition{};
    ActorTeleportMove() = default;
    explicit ActorTeleportMove(const proto::ActorTeleportMove& m);
};

struct ActorCastSkill {
    std::int32_t SkillId = 0;
    std::int32_t CasterId = 0;
    eng::Vector3 ServerDir{};
    ActorCastSkill() = default;
    explicit ActorCastSkill(const proto::ActorCastSkill& m);
};

// Only the ground components of the direction.
struct ActorChangeBarrel {
    std::int32_t ActorId = 0;
    eng::Vector2 ServerDir{};
    ActorChangeBarrel() = default;
    explicit ActorChangeBarrel(const proto::ActorChangeBarrel& m);
};

// Besides starting an effect, this record supplies the caster and skill that later stop and update
// records lack.
struct EffectStart {
    std::int32_t CasterId = 0;
    std::int32_t SkillId = 0;
    std::int32_t CastOffsetIndex = 0;
    std::int32_t EffectId = 0;
    EffectStart() = default;
    explicit EffectStart(const proto::EffectStart& m);
};

struct EffectStop {
    std::int32_t EffectId = 0;
    // The type needs its namespace because the member has the same name and would otherwise hide
    // it.
    std::optional<skarn::EffectStart> EffectStart; // attached by the message controller
    EffectStop() = default;
    explicit EffectStop(const proto::EffectStop& m);
};

struct EffectUpdate {
    eng::Vector3 ServerPosition{};
    std::int32_t EffectId = 0;
    // Empty after decoding; CasterPlayer reads zeros for caster and skill until it is filled.
    std::optional<skarn::EffectStart> EffectStart;
    EffectUpdate() = default;
    explicit EffectUpdate(const proto::EffectUpdate& m);
};

struct MapElementChange {
    std::int32_t ActorId = 0;
    float HP = 0;
    std::int32_t AttackerId = 0;
    MapElementChange() = default;
    explicit MapElementChange(const proto::MapElementChange& m);
};

// Has no constructor: AddBuffEvent fills it by position, so the order of the fields matters.
// Swapping ActorId and CastActorId would still compile, as both are the same integer type, and
// would exchange their values.
struct BattleBuffMessage {
    std::int32_t BuffId = 0;
    std::string BuffState;
    std::int32_t ActorId = 0;
    std::int32_t CastActorId = 0;
    float Duration = 0;
};

// Also filled by position, from RemoveBuffEvent: the buff first, then the actor.
struct BattleRemoveBuffMessage {
    std::int32_t BuffId = 0;
    std::int32_t ActorId = 0;
};

} // namespace skarn

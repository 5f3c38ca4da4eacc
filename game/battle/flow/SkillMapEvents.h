/*
 * Three layers build on one another: plain records, wrappers that copy a record and construct its
 * caster from it, and events that hold either bare records or shared wrappers. Spawns, warnings,
 * effects and teleports travel wrapped, while summon changes, readiness, dismissals and destroys
 * carry the record alone. The base class sorts the match events: appearances, warnings, changes
 * and updates are pre-status, while endings and teleports are post-status. The splat event stands
 * apart, deriving from the general event and receiving its data after construction.
 */
#pragma once
// The skill map events: projectiles, summons, lasting effects and teleports as one server update reports
// them, with the client copies of their records and the wrappers that pair a record with its caster.
// - Every event is a map event whose id is its class name; the base gives its queue.
// - Wrappers are built once, when the event is built, and shared (std::shared_ptr<const ...>): a listener
//   may keep one past the event.
// - Positions are decoded with the match's position codec (server frame, height kept), directions with
//   UnTranslateForward3D.
// - Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "game/battle/flow/CasterPlayer.h"
#include "game/battle/flow/BattleActorMoveStatus.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/battle/flow/MapEvents.h"
#include "platform/engine/math/Vector.h"

namespace proto {
// Forward declarations are enough because this header takes the messages by const reference; the
// constructor bodies that read them are in the source file, which includes the protobuf header.
class SkillActorSpawn;
class SkillActorWarn;
class SkillActorDestroy;
class SkillSummonRespawn;
class SkillSummonChange;
class SkillSummonReady;
class SkillSummonWarning;
class SkillSummonDismiss;
class SkillSummonDestroy;
} // namespace proto

namespace skarn {

// Client records.
struct SkillActorSpawn {
    std::int32_t CasterId = 0;
    std::int32_t ActorId = 0;
    std::int32_t SkillId = 0;
    eng::Vector3 ServerPostion{};
    eng::Vector3 ServerForward{};
    std::int32_t CastOffsetIndex = 0;
    float Length = 0;
    bool LastRound = false;
    // Leaves the ids at 0 and LastRound false, so a record can also be filled in by hand, without
    // a protobuf message.
    SkillActorSpawn() = default;
    explicit SkillActorSpawn(const proto::SkillActorSpawn& m);
};

// Shares the caster, actor and skill ids and the position with a spawn, but has no direction,
// offset index, length or round flag.
struct SkillActorWarn {
    std::int32_t CasterId = 0;
    std::int32_t ActorId = 0;
    std::int32_t SkillId = 0;
    eng::Vector3 ServerPosition{};
    SkillActorWarn() = default;
    explicit SkillActorWarn(const proto::SkillActorWarn& m);
};

struct SkillActorDestroy {
    std::int32_t ActorId = 0;
    SkillActorDestroy() = default;
    // Lets a destroy start from a bare actor id; SkillActorDestroyEvent relies on it for its id
    // constructors.
    explicit SkillActorDestroy(std::int32_t actorId) : ActorId(actorId) {}
    explicit SkillActorDestroy(const proto::SkillActorDestroy& m);
};

struct SkillSummonRespawn {
    std::int32_t CasterId = 0;
    std::int32_t ActorId = 0;
    std::int32_t SkillId = 0;
    eng::Vector3 ServerPosition{};
    eng::Vector3 ServerForward{};
    std::int32_t CastOffsetIndex = 0;
    float Length = 0;
    bool LastRound = false;
    SkillSummonRespawn() = default;
    explicit SkillSummonRespawn(const proto::SkillSummonRespawn& m);
};

// Has neither caster nor skill id, so ActorId is what identifies the summon; AttackerId is a
// separate field and no substitute for the caster.
struct SkillSummonChange {
    std::int32_t ActorId = 0;
    std::int32_t HP = 0;
    std::int32_t AttackerId = 0;
    SkillSummonChange() = default;
    explicit SkillSummonChange(const proto::SkillSummonChange& m);
};

struct SkillSummonReady {
    std::int32_t ActorId = 0;
    SkillSummonReady() = default;
    explicit SkillSummonReady(const proto::SkillSummonReady& m);
};

struct SkillSummonWarning {
    std::int32_t CasterId = 0;
    std::int32_t ActorId = 0;
    std::int32_t SkillId = 0;
    eng::Vector3 ServerPosition{};
    SkillSummonWarning() = default;
    explicit SkillSummonWarning(const proto::SkillSummonWarning& m);
};

struct SkillSummonDismiss {
    std::int32_t ActorId = 0;
    eng::Vector3 ServerPosition{};
    SkillSummonDismiss() = default;
    explicit SkillSummonDismiss(const proto::SkillSummonDismiss& m);
};

struct SkillSummonDestroy {
    std::int32_t ActorId = 0;
    eng::Vector3 ServerPosition{};
    SkillSummonDestroy() = default;
    explicit SkillSummonDestroy(const proto::SkillSummonDestroy& m);
};

// Data wrappers: a record and its resolved caster.
class SCEndCastSkillData {
public:
    // Both members are initialised from the argument and not from each other, so their declaration
    // order does not matter here. It would if CasterPlayer were built from Data.
    explicit SCEndCastSkillData(const ActorCastSkill& data) : Data(data), CasterPlayer(data) {}
    ActorCastSkill Data;
    // The type is qualified because the member has the same name and hides it inside the class.
    skarn::CasterPlayer CasterPlayer;
};

// The caster is a tank, or a summon firing its own projectiles (then CasterSkillActor holds the summon and
// CasterPlayer the tank that summoned it). Valid false: no usable caster, logged. Resolved with the other
// casters, in actors/CasterPlayer.cpp.
class SkillActorRespawnData {
public:
    explicit SkillActorRespawnData(const SkillActorSpawn& data);
    SkillActorSpawn Data;
    std::optional<skarn::CasterSkillSummon> CasterSkillActor;
    // Optional here, unlike in the sibling wrappers, so it has to be tested before it is
    // dereferenced.
    std::optional<skarn::CasterPlayer> CasterPlayer;
    // Starts true, so a constructor path that finds no usable caster has to clear it.
    bool Valid = true;
    // Valid and the caster (and the summon, when there is one) still there.
    bool IsUsable() const;
};

// Holds its caster directly, with no validity flag and no slot for a casting summon, unlike the
// projectile spawn's wrapper.
class SkillActorWarningData {
public:
    explicit SkillActorWarningData(const SkillActorWarn& data) : Data(data), CasterPlayer(data) {}
    SkillActorWarn Data;
    skarn::CasterPlayer CasterPlayer;
};

class SkillSummonRespawnData {
public:
    explicit SkillSummonRespawnData(const SkillSummonRespawn& data) : Data(data), CasterPlayer(data) {}
    SkillSummonRespawn Data;
    skarn::CasterPlayer CasterPlayer;
};

class SkillSummonWarningData {
public:
    explicit SkillSummonWarningData(const SkillSummonWarning& data) : Data(data), CasterPlayer(data) {}
    SkillSummonWarning Data;
    skarn::CasterPlayer CasterPlayer;
};

// The three effect wrappers take records declared outside this header and copy them in the same
// way as the local ones.
class SkillEffectStartData {
public:
    explicit SkillEffectStartData(const EffectStart& data) : Data(data), CasterPlayer(data) {}
    EffectStart Data;
    skarn::CasterPlayer CasterPlayer;
};

class SkillEffectUpdateData {
public:
    explicit SkillEffectUpdateData(const EffectUpdate& data) : Data(data), CasterPlayer(data) {}
    EffectUpdate Data;
    skarn::CasterPlayer CasterPlayer;
};

class SkillEffectStopData {
public:
    explicit SkillEffectStopData(const EffectStop& data) : Data(data), CasterPlayer(data) {}
    EffectStop Data;
    skarn::CasterPlayer CasterPlayer;
};

class SkillTeleportData {
public:
    // A teleport has no record of its own, so the caster is built from the skill id and the move
    // status together.
    SkillTeleportData(std::int32_t skillId, const BattleActorMoveStatus& status)
        : SkillId(skillId), Status(status), CasterPlayer(skillId, status) {}
    std::int32_t SkillId = 0;
    BattleActorMoveStatus Status;
    skarn::CasterPlayer CasterPlayer;
};

// Elements are pointers to const, so listeners sharing a wrapper cannot alter it for one another
// through the list. Copying a list adds references and duplicates no wrapper.
template <typename T> using SharedList = std::vector<std::shared_ptr<const T>>;

// Map events.
class SkillActorRespawnEvent : public MapPreStatusEvent {
public:
    // Being static, the id can be handed to the base constructor, which runs before the event's
    // own members exist.
    static constexpr std::string_view ID = "SkillActorRespawnEvent";
    // One event carries a whole batch of spawns with a single time t, so listeners have to loop
    // over the list, which may be empty.
    SkillActorRespawnEvent(std::span<const SkillActorSpawn> spawns, float t);
    SharedList<SkillActorRespawnData> RespawnDatas;
};

class SkillActorWarningEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = "SkillActorWarningEvent";
    SkillActorWarningEvent(std::span<const SkillActorWarn> warns, float t);
    SharedList<SkillActorWarningData> WarningDatas;
};

class SkillActorDestroyEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = "SkillActorDestroyEvent";
    SkillActorDestroyEvent(const SkillActorDestroy& mes, float t) : MapPostStatusEvent(ID, t), Mes(mes) {}
    // Delegates to the record constructor, so every way of building this event sets the base's id
    // and time in one place.
    SkillActorDestroyEvent(std::int32_t actorId, float t) : SkillActorDestroyEvent(SkillActorDestroy(actorId), t) {}
    // A destroy the client decides itself: server time 0.
    explicit SkillActorDestroyEvent(std::int32_t actorId) : SkillActorDestroyEvent(actorId, 0.0f) {}
    SkillActorDestroy Mes;
};

class SkillSummonRespawnEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = "SkillSummonRespawnEvent";
    SkillSummonRespawnEvent(std::span<const SkillSummonRespawn> spawns, float t);
    SharedList<SkillSummonRespawnData> RespawnDatas;
};

// Carries a single change, where respawns and warnings are batched in a list.
class SkillSummonChangeEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = "SkillSummonChangeEvent";
    SkillSummonChangeEvent(const SkillSummonChange& mes, float t) : MapPreStatusEvent(ID, t), Mes(mes) {}
    SkillSummonChange Mes;
};

class SkillSummonReadyEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = "SkillSummonReadyEvent";
    // Takes the list by value and moves it into place, so a caller that passes a temporary or
    // moves its own vector pays for no element copies.
    SkillSummonReadyEvent(std::vector<SkillSummonReady> mes, float t)
        : MapPreStatusEvent(ID, t), Mes(std::move(mes)) {}
    // A list here, although the change, dismiss and destroy events use the same name for a single
    // record.
    std::vector<SkillSummonReady> Mes;
};

class SkillSummonWarningEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = "SkillSummonWarningEvent";
    SkillSummonWarningEvent(std::span<const SkillSummonWarning> warns, float t);
    SharedList<SkillSummonWarningData> WarningDatas;
};

// Its payload has the same shape as that of SkillSummonDestroyEvent, so the event id is what tells
// a listener which of the two happened.
class SkillSummonDismissEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = "SkillSummonDismissEvent";
    SkillSummonDismissEvent(const SkillSummonDismiss& mes, float t) : MapPostStatusEvent(ID, t), Mes(mes) {}
    SkillSummonDismiss Mes;
};

class SkillSummonDestroyEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = "SkillSummonDestroyEvent";
    SkillSummonDestroyEvent(const SkillSummonDestroy& mes, float t) : MapPostStatusEvent(ID, t), Mes(mes) {}
    SkillSummonDestroy Mes;
};

class SkillEffectStartEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = "SkillEffectStartEvent";
    // An effect event holds one record, so the wrapper is made in place and not through a list.
    SkillEffectStartEvent(const EffectStart& start, float t)
        : MapPreStatusEvent(ID, t), StartData(std::make_shared<const SkillEffectStartData>(start)) {}
    // Comes from make_shared, which does not return null, so it points to a wrapper as soon as the
    // event is built.
    std::shared_ptr<const SkillEffectStartData> StartData;
};

class SkillEffectUpdateEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = "SkillEffectUpdateEvent";
    SkillEffectUpdateEvent(const EffectUpdate& update, float t)
        : MapPreStatusEvent(ID, t), UpdateData(std::make_shared<const SkillEffectUpdateData>(update)) {}
    std::shared_ptr<const SkillEffectUpdateData> UpdateData;
};

class SkillEffectStopEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = "SkillEffectStopEvent";
    SkillEffectStopEvent(const EffectStop& stop, float t)
        : MapPostStatusEvent(ID, t), StopData(std::make_shared<const SkillEffectStopData>(stop)) {}
    std::shared_ptr<const SkillEffectStopData> StopData;
};

class SkillTeleportEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = "SkillTeleportEvent";
    // The two arguments are forwarded to the wrapper's constructor, which copies the status, so
    // the event keeps no reference to the caller's object.
    SkillTeleportEvent(std::int32_t skillId, const BattleActorMoveStatus& status, float t)
        : MapPostStatusEvent(ID, t), TeleportData(std::make_shared<const SkillTeleportData>(skillId, status)) {}
    std::shared_ptr<const SkillTeleportData> TeleportData;
};

// A painting projectile's stroke; raised by whoever draws it, not by the match flow.
class SkillActorMoveSplatEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SkillActorMoveSplatEvent";
    // Sets the event name and nothing else. The raiser has to fill in the fields before raising
    // it; otherwise the stroke has width 0 and caster id 0.
    SkillActorMoveSplatEvent() : GeneralEvent(std::string(NAME)) {}
    eng::Vector3 lastPos{};
    eng::Vector3 newPos{};
    float PaintWidth = 0;
    std::int32_t CasterPlayerId = 0;
};

} // namespace skarn

/*
 * Defines the events that carry server results to the battle, and one table that lists them all.
 * An event is built with its update's server time, waits in a queue of the battle context, and is
 * emitted by the strategy when that time is due. Receivers subscribe to one shared event name and
 * use the id to find the concrete class. The three bases mirror the three queues, and each
 * concrete class takes its ID from the table.
 */
#pragma once
// Map events: general events named "MapEvent", told apart by `id`, stamped with the server time of their
// update and released against the match clock through the battle context's queues. The queue an event goes
// to is given by its base: status, pre-status or post-status.
// - Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/EventMgr.h"
#include "game/battle/flow/BattleActorMoveStatus.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/MapEventRecords.h"

namespace proto {
class PaintTile;
}

namespace skarn {

// Release order within one frame is Pre, then Status, then Post.
enum class MapEventQueue : std::uint8_t { Status, Pre, Post };

// X(class, id, queue)
#define SKARN_MAP_EVENTS(X)                                                                                  \
    X(MapStatusEvent, "MapStatusEvent", Status)                                                              \
    X(ActorRespawnEvent, "ActorRespawnEvent", Pre)                                                           \
    X(AddBuffEvent, "AddBuffEvent", Pre)                                                                     \
    X(RemoveBuffEvent, "RemoveBuffEvent", Pre)                                                               \
    X(MapElementChangeEvent, "MapElementChangeEvent", Pre)                                                   \
    X(TutorialTankRespawnEvent, "TutorialTankRespawnEvent", Pre)                                             \
    X(ActorHurtEvent, "ActorHurtEvent", Post)                                                                \
    X(ActorBounceEvent, "ActorBounceEvent", Post)                                                            \
    X(PaintTileEvent, "PaintTileEvent", Post)                                                                \
    X(TutorialTankDeadEvent, "TutorialTankDeadEvent", Post)

// Expands the list twice, once into named constants and once into an array, so both stay in step.
// A new event needs a row in the list and a class that uses its constant; the row's queue and the
// class's base are written separately and must agree.
struct MapEventIds {
// Each constant has the name of its class, so MapEventIds::AddBuffEvent is a string, not the type.
#define SKARN_ME_CONST(cls, id, queue) static constexpr std::string_view cls = id;
    SKARN_MAP_EVENTS(SKARN_ME_CONST)
#undef SKARN_ME_CONST
    struct Entry {
        std::string_view cls;
        std::string_view id;
        MapEventQueue queue;
    };
// Turns a row into an entry; the AddBuffEvent row becomes the class name as text, its id and
// MapEventQueue::Pre.
#define SKARN_ME_ENTRY(cls, id, queue) Entry{#cls, id, MapEventQueue::queue},
    // The array takes its size from the number of rows, so adding one needs no other change here.
    static constexpr std::array ALL = {SKARN_MAP_EVENTS(SKARN_ME_ENTRY)};
#undef SKARN_ME_ENTRY
};

// `id` names static text (each class's ID): building an event does not copy it.
class MapEvent : public orn::GeneralEvent {
public:
    // Shared by all map events: a receiver registered under this name gets each of them and must
    // check id before casting.
    static constexpr std::string_view NAME = "MapEvent";
    MapEvent(std::string_view id, float serverTime)
        : GeneralEvent(std::string(NAME)), ServerTime(serverTime), id(id) {}
    // Compared with the released status's server time, or with the match clock when no status
    // leaves in that frame.
    float ServerTime = 0;
    std::string_view id;
};

using ActorStatusMap = orn::OrderedMap<std::int32_t, BattleActorMoveStatus>;
using ActorStatusListMap = orn::OrderedMap<std::int32_t, std::vector<BattleActorMoveStatus>>;

// Carries one state per actor and, separately, a list of states per actor, both keyed by an
// integer id. Both maps are taken by value and moved in, so a caller that moves its own avoids a
// copy.
class MapStatusEvent : public MapEvent {
public:
    static constexpr std::string_view ID = MapEventIds::MapStatusEvent;
    MapStatusEvent(ActorStatusMap status, ActorStatusListMap parts, float serverTime)
        : MapEvent(ID, serverTime), ActorEntityStatus(std::move(status)),
          PartActorEntityStatus(std::move(parts)) {}
    ActorStatusMap ActorEntityStatus;
    ActorStatusListMap PartActorEntityStatus;
    // The constructor leaves this and the two times at their defaults; ClientLerpStrategy sets
    // them just before emitting. Receivers should test lerp first, since the window is empty when
    // it is false.
    bool lerp = true;
    float lerpStartTime = 0;
    float lerpEndTime = 0;
};

// Base for events that must reach receivers before the statuses of the same frame, such as a
// respawn that has to precede the actor's new state.
class MapPreStatusEvent : public MapEvent {
public:
    MapPreStatusEvent(std::string_view id, float serverTime) : MapEvent(id, serverTime) {}
};

// Base for events that follow the statuses and are held back by one server step. With the last
// status at 10 and a step of 0.1, an event stamped 9.95 waits for a later frame.
class MapPostStatusEvent : public MapEvent {
public:
    MapPostStatusEvent(std::string_view id, float serverTime) : MapEvent(id, serverTime) {}
};

class ActorRespawnEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::ActorRespawnEvent;
    ActorRespawnEvent(ActorRespawn data, float t) : MapPreStatusEvent(ID, t), RespawnData(std::move(data)) {}
    ActorRespawn RespawnData;
};

class AddBuffEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::AddBuffEvent;
    // The braces fill the message in its field order, so casterId lands in CastActorId.
    AddBuffEvent(std::int32_t buffId, std::string buffState, std::int32_t actorId, std::int32_t casterId,
                 float duration, float t)
        : MapPreStatusEvent(ID, t), addBuffMessage{buffId, std::move(buffState), actorId, casterId,
                                                   duration} {}
    BattleBuffMessage addBuffMessage;
};

class RemoveBuffEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::RemoveBuffEvent;
    RemoveBuffEvent(std::int32_t buffId, std::int32_t actorId, float t)
        : MapPreStatusEvent(ID, t), removeBuffMessage{buffId, actorId} {}
    BattleRemoveBuffMessage removeBuffMessage;
};

// Holds a whole batch of changes, so receivers walk the list instead of expecting one event per
// element.
class MapElementChangeEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::MapElementChangeEvent;
    MapElementChangeEvent(std::vector<MapElementChange> changes, float t)
        : MapPreStatusEvent(ID, t), ChangeDatas(std::move(changes)) {}
    std::vector<MapElementChange> ChangeDatas;
};

// The tutorial match's scripted tank enters (its index among the scripted tanks).
class TutorialTankRespawnEvent : public MapPreStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::TutorialTankRespawnEvent;
    TutorialTankRespawnEvent(std::int32_t index, float t) : MapPreStatusEvent(ID, t), Index(index) {}
    std::int32_t Index = 0;
};

class ActorHurtEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::ActorHurtEvent;
    // Note the order of the two ids: the actor that was hurt comes first, then the attacker.
    ActorHurtEvent(std::int32_t actorId, std::int32_t attackerId, float totalHp, float t)
        : MapPostStatusEvent(ID, t), ActorId(actorId), AttackerId(attackerId), TotalHp(totalHp) {}
    std::int32_t ActorId = 0;
    std::int32_t AttackerId = 0;
    float TotalHp = 0;
};

class ActorBounceEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::ActorBounceEvent;
    ActorBounceEvent(ActorBounce mes, float t) : MapPostStatusEvent(ID, t), Mes(std::move(mes)) {}
    ActorBounce Mes;
};

class PaintTileEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::PaintTileEvent;
    // A template, so it accepts any range of paint tiles without naming the protobuf container.
    // PaintTile is only declared here; code that builds this event needs its full definition.
    template <typename Tiles> PaintTileEvent(const Tiles& tiles, float t) : MapPostStatusEvent(ID, t) {
        for (const proto::PaintTile& tile : tiles)
            Datas.emplace_back(tile);
    }
    // One decoded entry per tile, in the order of the message; an empty message gives an empty
    // list.
    std::vector<BattlePaintTileData> Datas;
};

// The tutorial match's scripted tank died (its index among the scripted tanks).
class TutorialTankDeadEvent : public MapPostStatusEvent {
public:
    static constexpr std::string_view ID = MapEventIds::TutorialTankDeadEvent;
    TutorialTankDeadEvent(std::int32_t index, float t) : MapPostStatusEvent(ID, t), Index(index) {}
    // A position among the scripted tanks, not an actor id, so it cannot be used to look up an
    // actor directly.
    std::int32_t Index = 0;
};

} // namespace skarn

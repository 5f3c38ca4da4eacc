#pragma once
// The battle's records per actor and the builder of the map events of each server update: decodes the
// compact move block into one MapStatusEvent on the context's status queue (completing each actor's forward
// from its previous position and refreshing its server-state component), keeps the start of every running
// skill effect, and turns respawns, teleports, skill-actor and summon spawns and ends, and effect starts,
// updates and stops into their events.
// - Registered as "BattleMessageController"; made without a context it queues into the network
//   controller's, and drops what it would queue while there is none.
// - Block layout (big-endian; cells, offsets, counts and numbers unsigned; 3D codes signed 32-bit):
//   flags (bit i: tank i + 1 moved; bit 7: absolute cells) | per flagged tank a 3-byte cell or a 2-byte
//   offset | count a | a x (number, 4-byte code) | count b | b x (number, code, code).
// - Shorter than MIN_BLOCK bytes: nothing moved. A block that ends inside an announced entry or count, or a
//   grid that is not usable, gives the warning "bad move block:" and an empty status event; no record or
//   component changes and nothing is read past the block.
// - Statuses are keyed tanks in ascending id, then projectiles in block order.
// - OnStart, Reset and OnDestroy clear the position, forward and effect records.
// - Main thread only.
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "game/battle/flow/BattleActorMoveStatus.h"
#include "game/battle/flow/MapEventRecords.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class BattleContext;
struct SkillActorSpawn;
struct SkillActorDestroy;
struct SkillSummonRespawn;
struct SkillSummonDismiss;
struct SkillSummonDestroy;

class BattleMessageController : public orn::Controller {
public:
    static constexpr std::size_t MIN_BLOCK = 4;

    BattleMessageController() = default;
    explicit BattleMessageController(BattleContext& context) : context_(&context) {}

    std::string ID() const override { return "BattleMessageController"; }
    void OnStart() override { Reset(); }
    void OnDestroy() override { Reset(); }
    void Reset();

    void HandlePlayerRespawn(const ActorRespawn& record, float time);
    void HandleActorTeleport(const ActorTeleportMove& record, float time);
    void HandleSkillActorRespawn(std::span<const SkillActorSpawn> records, float time);
    void HandleSkillSummonRespawn(std::span<const SkillSummonRespawn> records, float time);
    void HandleSkillActorDestroy(std::span<const SkillActorDestroy> records, float time);
    void HandleSkillSummonDismiss(std::span<const SkillSummonDismiss> records, float time);
    void HandleSkillSummonDestroy(std::span<const SkillSummonDestroy> records, float time);
    void HandleEffectStart(std::span<const EffectStart> records, float time);
    // Records are completed with their stored start; one without is dropped with a warning.
    void HandleEffectUpdate(std::span<EffectUpdate> records, float time);
    void HandleEffectStop(std::span<EffectStop> records, float time);

    void SetEffectRecord(std::int32_t effectId, const EffectStart& start) {
        effectRerords.insert_or_assign(effectId, start);
    }
    void RemoveEffectRecord(std::int32_t effectId) { effectRerords.erase(effectId); }
    void ClearEffectIDRecords() { effectRerords.clear(); }

    void HandleMoveStatusBytes(std::span<const std::uint8_t> bytes, float time);
    // False for a block shorter than MIN_BLOCK or one that does not parse (scratch maps then empty).
    bool DoCodeMoveArray(std::span<const std::uint8_t> bytes);
    void SetEntityStatusForward(BattleActorMoveStatus& status);
    void RefreshServerStateComp(const BattleActorMoveStatus& status, float time);

    void SetServerPosRecrod(std::int32_t actorId, eng::Vector3 position) {
        serverPosRecords.insert_or_assign(actorId, position);
    }
    void SetForwardRecord(std::int32_t actorId, eng::Vector3 forward) {
        forwardRecords.insert_or_assign(actorId, forward);
    }
    void RemoveServerPosRecord(std::int32_t actorId) { serverPosRecords.erase(actorId); }
    void RemoveForwardRecord(std::int32_t actorId) { forwardRecords.erase(actorId); }
    void ClearServerPosRecords() { serverPosRecords.clear(); }
    void ClearForwardRecords() { forwardRecords.clear(); }

    // The given context, else the network controller's; null when there is none.
    BattleContext* Context() const;

    orn::OrderedMap<std::int32_t, EffectStart> effectRerords;
    orn::OrderedMap<std::int32_t, eng::Vector3> serverPosRecords;
    orn::OrderedMap<std::int32_t, eng::Vector3> forwardRecords;
    orn::OrderedMap<std::int32_t, std::int32_t> tankCoveMove;
    orn::OrderedMap<std::int32_t, std::int32_t> tankPartMove;
    orn::OrderedMap<std::int32_t, std::int32_t> singleBulletMove;
    orn::OrderedMap<std::int32_t, std::pair<std::int32_t, std::int32_t>> twiceBulletMove;

private:
    void ClearScratch();
    BattleContext* context_ = nullptr;
    std::vector<std::int32_t> duplicates_;
};

} // namespace skarn

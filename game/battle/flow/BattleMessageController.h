#pragma once
// Decodes the compact move block of each server update into one MapStatusEvent on the context's status
// queue, completing each actor's forward from its previous position and refreshing its server-state
// component. (The update dispatch adds its handlers to this class.)
// - Block layout (big-endian; cells, offsets, counts and numbers unsigned; 3D codes signed 32-bit):
//   flags (bit i: tank i + 1 moved; bit 7: absolute cells) | per flagged tank a 3-byte cell or a 2-byte
//   offset | count a | a x (number, 4-byte code) | count b | b x (number, code, code).
// - Shorter than MIN_BLOCK bytes: nothing moved. A block that ends inside an announced entry or count, or a
//   grid that is not usable, gives the warning "bad move block:" and an empty status event; no record or
//   component changes and nothing is read past the block.
// - Statuses are keyed tanks in ascending id, then projectiles in block order.
// - Main thread only.
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "game/battle/flow/BattleActorMoveStatus.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class BattleContext;

class BattleMessageController {
public:
    static constexpr std::size_t MIN_BLOCK = 4;

    explicit BattleMessageController(BattleContext& context) : context_(context) {}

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

    BattleContext& Context() const { return context_; }

    orn::OrderedMap<std::int32_t, eng::Vector3> serverPosRecords;
    orn::OrderedMap<std::int32_t, eng::Vector3> forwardRecords;
    orn::OrderedMap<std::int32_t, std::int32_t> tankCoveMove;
    orn::OrderedMap<std::int32_t, std::int32_t> tankPartMove;
    orn::OrderedMap<std::int32_t, std::int32_t> singleBulletMove;
    orn::OrderedMap<std::int32_t, std::pair<std::int32_t, std::int32_t>> twiceBulletMove;

private:
    void ClearScratch();
    BattleContext& context_;
    std::vector<std::int32_t> duplicates_;
};

} // namespace skarn

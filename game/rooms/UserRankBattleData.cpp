/*
 * Derives the current and next rank tier from the economy's points, read afresh on each call. The
 * source is looked up only at construction, so an instance made without one stays at 0 points.
 */
#include "game/rooms/UserRankBattleData.h"

#include <algorithm>
#include <limits>

#include "game/rooms/RankBattleModelHelper.h"
#include "game/rooms/RoomSeams.h"

namespace skarn {

UserRankBattleData::UserRankBattleData() : economyModel(seams::RankPointSource()) {
    // A source that is not Tracked leaves this empty and also counts as 0 points.
    economyAlive = dynamic_cast<const eng::Tracked*>(economyModel);
}

std::int32_t UserRankBattleData::RankBattlePoint() const {
    if (economyModel == nullptr || economyAlive.Get() == nullptr) return 0;
    const std::int64_t points = economyModel->RankBattlePoint();
    // Clamps before narrowing: 3000000000 becomes 2147483647 instead of a wrapped value.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        points, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<proto::RankBattleTier> UserRankBattleData::CurTier() const {
    return RankBattleModelHelper::GetTierDataByPoint(RankBattlePoint());
}

std::optional<proto::RankBattleTier> UserRankBattleData::NextTier() const {
    return RankBattleModelHelper::GetNextTierDataByPoint(RankBattlePoint());
}

} // namespace skarn

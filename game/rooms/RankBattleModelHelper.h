#pragma once
// Tier look-ups over the registered RankBattleModel's configuration (tiers expected in ascending Points; the
// walk relies on that order and does not sort). Tiers are returned as copies.
// - Main thread only. Error lines are written per look-up: "Tier Config is null." without a configuration,
//   "Fail to find Tier, TierPoint : <points>" when no tier lies above the points.
#include <cstdint>
#include <optional>
#include <string>

#include "protocol/metadata_features.pb.h"

namespace skarn {

class RankBattleModelHelper {
public:
    static std::optional<proto::RankBattleTier> GetTierDataByPoint(std::int32_t points);
    static std::optional<proto::RankBattleTier> GetNextTierDataByPoint(std::int32_t points);
    // Without a current tier: gained 0 and span -1 (logged); span -1 also marks the top tier.
    static void GetTierProgressByPoint(std::int32_t points, std::int32_t& gained, std::int32_t& span);
    // Exact, byte-wise name match.
    static std::optional<proto::RankBattleTier> GetTierDataByName(const std::string& name);
    static std::string GetTierImgByTierName(const std::string& name);
    static bool IsRankBattleConfigVaild();
};

} // namespace skarn

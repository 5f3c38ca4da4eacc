#pragma once
// The player's ranked standing: the ranking position of the last "/rank_battle/userdata" answer, and the
// tier read from the economy model's rank points on every call.
// - Main thread only. The economy model is the one registered when the record is made; once it is gone
//   the points read 0.
#include <cstdint>
#include <optional>

#include "platform/engine/scene/Object.h"
#include "protocol/metadata_features.pb.h"

namespace skarn {

class IRankPointSource;

class UserRankBattleData {
public:
    UserRankBattleData();

    // The economy's 64-bit points clamped to the 32-bit range; 0 without an economy model.
    std::int32_t RankBattlePoint() const;
    std::optional<proto::RankBattleTier> CurTier() const;
    std::optional<proto::RankBattleTier> NextTier() const;

    std::int32_t Rank = 0;

private:
    IRankPointSource* economyModel = nullptr;
    eng::Weak<const eng::Tracked> economyAlive;
};

} // namespace skarn

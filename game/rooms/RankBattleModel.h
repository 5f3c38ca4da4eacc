#pragma once
// The ranked ladder ("rank_battle" metadata), the player's ranked standing and the last trophy reward per
// match mode (registry id "RankBattleModel").
// - Main thread only. Config and TrophyStatus are replaced whole, never edited: a holder keeps old data.
// - Every new configuration hands its chest settings to the chest model.
// - It raises no events.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "framework/res/metadata/Metadata.h"
#include "game/rooms/UserRankBattleData.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"

namespace skarn {

class RankBattleModel : public orn::Model {
public:
    static constexpr const char* RANK_BATTLE_METADATA_NAME = "rank_battle";
    static constexpr int PERIOD = 300;
    static constexpr std::string_view NO_TIER_BADGE_IMG = "temp_icon_credit.png";

    std::string ID() const override { return "RankBattleModel"; }
    void OnDestroy() override;

    // Registers "rank_battle" with the metadata service; each update rebuilds the configuration.
    void InitMetadata();
    void Rebuild(orn::Metadata& md);
    void SetRankBattleConfig(const proto::RankBattleConfigRes& conf);
    // Refreshes "rank_battle" now, with the screen blocked.
    void RefreshConfig(orn::Metadata::RefreshCb callback);
    void SetRankBattleData(const proto::UserRankBattle& data);
    // TrophyStatus from the log-in result; nothing without a log-in model.
    void InitLoginData();
    void SetTrophyStatus(const proto::RankBattleMatchProgress& progress);
    // The last reward time of the first entry for the mode; 0 without one.
    std::int64_t GetTrophyAt(const std::string& gameMode) const;
    std::string GetMyTierImg() const;
    std::string GetMyTierPicFrame() const;

    std::shared_ptr<const proto::RankBattleConfigRes> Config;
    std::unique_ptr<UserRankBattleData> UserData;
    std::shared_ptr<const proto::RankBattleMatchProgress> TrophyStatus;
};

} // namespace skarn

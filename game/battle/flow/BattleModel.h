#pragma once
// The per-match data store, registered as "BattleModel": the matched match, the decoded set-up, the local
// player's actor id, the camp scores, the user cards of the loading and result screens, the result and
// rewards, and the last battle screen image. Reused for every match: the match log-in resets and refills it.
// - Look-ups by actor id, camp and index answer a fresh empty record when nothing matches, never null.
// - It is the loading screen's IMatchLoadingModel, and gives the rooms' match-info sink its two methods
//   (UpdateMatchInfo, ClearAllianceAndEnemy).
// - The signed-in user's id comes from the source set with SetLocalUidSource (empty without one).
// - Main thread only.
#include "game/rooms/RoomSeams.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleSnapshotRecords.h"
#include "game/battle/flow/MapEventRecords.h"
#include "game/ui/UiSeams.h"

#include <google/protobuf/repeated_ptr_field.h>

namespace eng {
class Texture2D;
}
namespace proto {
class MatchInfo;
class MatchPlayer;
class SCBattleMatchOver;
class SCBattleMatchLoading;
class BattleCampResult;
class BattleStatis;
class BattleMatchingResolve;
class GdsResp;
} // namespace proto

namespace skarn {

class MatchInfoFetchedEvent;

class BattleModel : public orn::Model, public IMatchLoadingModel, public IMatchInfoSink {
public:
    static constexpr const char* MODEL_ID = "BattleModel";
    static constexpr std::int32_t NONE = INT32_MIN;

    struct MatchUserInfo {
        std::string Mid;
        std::string CarId;
        std::int32_t CampIndex = 0;
        std::string Nick;
        std::string PicFrame;
        std::string Pic;
        std::string Flag;
        std::string Paint;
        std::string Avatar;
        MatchUserInfo() = default;
        explicit MatchUserInfo(const proto::MatchPlayer& p);
    };

    BattleModel();
    ~BattleModel() override;
    std::string ID() const override { return MODEL_ID; }

    std::optional<skarn::BuffReHashDic> BuffReHashDic;
    float MatchTime = 0;
    std::int32_t StrategyType = 2;
    std::shared_ptr<proto::MatchInfo> MatchInfo;
    std::int32_t Camp1BallScore = 0;
    std::int32_t Camp2BallScore = 0;
    std::int32_t Camp1TurfScore = 0;
    std::int32_t Camp2TurfScore = 0;
    std::vector<MatchUserInfo> AllianceQuickMatchUsers;
    std::vector<MatchUserInfo> EnemyQuickMatchUsers;
    std::shared_ptr<BattleMapData> MapData;
    std::int32_t LocalPlayerId = 0;
    std::shared_ptr<proto::SCBattleMatchOver> MatchResult;
    std::shared_ptr<eng::Texture2D> BattleScreenSnapshot;
    std::shared_ptr<proto::BattleMatchingResolve> MatchRewards;

    void SetLocalUidSource(std::function<std::string()> source) { localUid_ = std::move(source); }
    std::string LocalUid() const;

    void Reset();
    void UpdateMapData(std::shared_ptr<BattleMapData> mapData) { MapData = std::move(mapData); }
    void UpdateLocalPlayerId(std::int32_t id) { LocalPlayerId = id; }
    bool IsReady() const { return MapData != nullptr && LocalPlayerId != NONE; }
    void Rebuild(const proto::GdsResp& resp);
    // Subscribes Rebuild to the "gds" group's rebuild event; once per model.
    void SubscribeRebuild();

    std::int32_t GetBallScoreByCamp(std::int32_t camp) const;
    void AddBallScoreByCamp(std::int32_t camp);
    std::int32_t GetTurfScoreByCamp(std::int32_t camp) const;
    // Always emits "GameGeneralEvents.TURF_SCORE_CHANGE" on the game bus.
    void SetTurfScoreByCamp(std::int32_t camp, std::int32_t score);
    std::int32_t GetGemScoreByCamp(std::int32_t camp) const;
    void ChangeGemScoreByActorId(std::int32_t actorId, std::int32_t change);
    void SetInfo(const MatchInfoFetchedEvent& e);

    void UpdateMatchInfo(const proto::MatchInfo& info) override;
    void UpdateAllianceAndEnemy(const google::protobuf::RepeatedPtrField<proto::MatchPlayer>& a,
                                const google::protobuf::RepeatedPtrField<proto::MatchPlayer>& b);
    void ClearAllianceAndEnemy() override;
    void AddQuickMatchAlliance(MatchUserInfo card) { AllianceQuickMatchUsers.push_back(std::move(card)); }
    void AddQuickMatchEnemy(MatchUserInfo card) { EnemyQuickMatchUsers.push_back(std::move(card)); }
    const MatchUserInfo* GetMatchAllianceCard(std::int32_t index) const;
    const MatchUserInfo* GetMatchEnemyCard(std::int32_t index) const;
    const MatchUserInfo* GetMatchUserInfo(std::int32_t camp, std::int32_t index);
    const proto::MatchPlayer* GetMatchPlayer(const std::string& uid) const;
    std::string GetStageUrl() const;
    std::uint16_t GetStagePort() const;
    bool IsReadyForBattle() const;

    // "can not get local player data" and a fresh empty record when missing.
    BattlePlayerData& LocalPlayerData();
    BattlePlayerData& GetPlayerDataByActorId(std::int32_t actorId);
    std::vector<BattlePlayerData> GetPlayerDatasByCamp(std::int32_t camp) const;
    std::int32_t GetCampIndexCount(std::int32_t camp) const override;
    BattlePlayerData& GetPlayerDataByCampAndCampIndex(std::int32_t camp, std::int32_t campIndex);
    std::int32_t GetActorIdByCampAndCampIndex(std::int32_t camp, std::int32_t campIndex) const override;
    void UpdatePlayerLoadingInfo(const proto::SCBattleMatchLoading& m);
    void UpdateLocalPlayerLoadingPercent(float percent);
    BattleMapElementData* GetMapElementData(std::int32_t actorId);
    void UpdateMapElement(const MapElementChange& change);
    std::int32_t GetCasterIdBySkillId(std::int32_t skillId) const;

    void UpdateMatchResult(std::shared_ptr<proto::SCBattleMatchOver> result);
    void UpdateMatchRewards(std::shared_ptr<proto::BattleMatchingResolve> rewards) {
        MatchRewards = std::move(rewards);
    }
    const proto::BattleCampResult* GetMyTeamResult();
    const proto::BattleCampResult* GetOpponentTeamResult();
    const proto::BattleStatis* GetMyBattleResult();
    const proto::BattleStatis* GetMatchStatisByActorId(const std::string& actorId) const;
    // Drops the previous image.
    void SetBattleScreenSnapshot(std::shared_ptr<eng::Texture2D> image) {
        BattleScreenSnapshot = std::move(image);
    }

    // The loading screen's view of the match.
    bool IsTutorialMap() const override;
    std::int32_t LocalPlayerCamp() const override;
    std::optional<MatchLoadingUser> GetMatchAllianceByCampIndex(std::int32_t campIndex) const override;
    std::optional<MatchLoadingUser> GetMatchEnemyByCampIndex(std::int32_t campIndex) const override;
    float LoadingPercentOf(std::int32_t actorId) const override;
    float LocalPlayerLoadingPercent() const override;

private:
    void AssignTeamResult();
    const BattlePlayerData* FindPlayer(std::int32_t actorId) const;

    std::function<std::string()> localUid_;
    const proto::BattleCampResult* myTeamResult_ = nullptr;
    const proto::BattleCampResult* opponentTeamResult_ = nullptr;
    BattlePlayerData empty_;
    std::optional<std::uint64_t> rebuildId_;
};

} // namespace skarn

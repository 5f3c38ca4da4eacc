/*
 * Holds the ranked ladder configuration, the player's standing and the trophy progress for other
 * code to read. Configuration arrives through the metadata service: the registered entry's update
 * handler decodes the payload, replaces the stored configuration and passes the chest settings on
 * in the same step. Standing and trophy progress come in through their own setters, the latter
 * also filled from the log-in result. The getters fall back to fixed values while their data is
 * absent, so they can be called before anything has arrived.
 */
#include "game/rooms/RankBattleModel.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/config/LoginModel.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/ServiceHelper.h"

namespace skarn {

void RankBattleModel::OnDestroy() {
    // The service can be missing at teardown. That skips only the removal, because the base
    // OnDestroy has to run either way.
    if (orn::MetadataService* service = ServiceHelper::MetadataService()) {
        service->RemoveMetadata(RANK_BATTLE_METADATA_NAME);
    }
    orn::Model::OnDestroy();
}

void RankBattleModel::InitMetadata() {
    orn::MetadataService* service = ServiceHelper::MetadataService();
    if (service == nullptr) {
        orn::Logger::LogError("no metadata service to init:{0}", RANK_BATTLE_METADATA_NAME);
        return;
    }
    auto md = std::make_shared<orn::Metadata>(RANK_BATTLE_METADATA_NAME, PERIOD);
    md->AddMDUpdatedHandler(
        orn::SafeAction::Wrap<orn::Metadata&>(this, [this](orn::Metadata& m) { Rebuild(m); }));
    service->AddMetadata(std::move(md));
}

void RankBattleModel::Rebuild(orn::Metadata& md) {
    orn::Logger::LogMsg("rebuild rank battle config:{0}", md.Hash().value_or(""));
    const std::optional<proto::RankBattleConfigRes> conf = md.PbValue<proto::RankBattleConfigRes>();
    // A payload that does not decode leaves the previous Config in place, and the chest settings
    // are not sent again.
    if (!conf) {
        orn::Logger::LogError("decode rank battle config failed");
        return;
    }
    SetRankBattleConfig(*conf);
}

void RankBattleModel::SetRankBattleConfig(const proto::RankBattleConfigRes& conf) {
    Config = std::make_shared<const proto::RankBattleConfigRes>(conf);
    if (IChestConfigSink* chest = seams::ChestConfigSink())
        chest->SetChestConfig(conf.chestfreelimit(), conf.chestspd());
}

void RankBattleModel::RefreshConfig(orn::Metadata::RefreshCb callback) {
    orn::MetadataService* service = ServiceHelper::MetadataService();
    if (service == nullptr) {
        orn::Logger::LogError("no metadata service to refresh:{0}", RANK_BATTLE_METADATA_NAME);
        return;
    }
    service->RefreshMetadata(RANK_BATTLE_METADATA_NAME, true, std::move(callback));
}

void RankBattleModel::SetRankBattleData(const proto::UserRankBattle& data) {
    // Created with the first standing received and reused afterwards. Until then UserData is null
    // and the tier getters return their fallbacks.
    if (!UserData) UserData = std::make_unique<UserRankBattleData>();
    UserData->Rank = data.ranking();
}

void RankBattleModel::InitLoginData() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    const LoginModel* login = gm ? gm->GetModel<LoginModel>() : nullptr;
    if (login == nullptr) return;
    SetTrophyStatus(login->LoginData.matchprogress());
}

void RankBattleModel::SetTrophyStatus(const proto::RankBattleMatchProgress& progress) {
    TrophyStatus = std::make_shared<const proto::RankBattleMatchProgress>(progress);
}

std::int64_t RankBattleModel::GetTrophyAt(const std::string& gameMode) const {
    if (!TrophyStatus) return 0;
    for (const proto::ProgressInfo& info : TrophyStatus->progress()) {
        if (info.matchmode() == gameMode) return info.lastrewardtime();
    }
    return 0;
}

std::string RankBattleModel::GetMyTierImg() const {
    // There is no tier either when UserData is missing or when CurTier finds none, and both cases
    // end in the placeholder badge.
    const std::optional<proto::RankBattleTier> tier = UserData ? UserData->CurTier() : std::nullopt;
    return tier ? tier->img() : std::string(NO_TIER_BADGE_IMG);
}

std::string RankBattleModel::GetMyTierPicFrame() const {
    const std::optional<proto::RankBattleTier> tier = UserData ? UserData->CurTier() : std::nullopt;
    // The picture frame has no placeholder image, so a player without a tier gets an empty string.
    return tier ? tier->picframe() : std::string();
}

} // namespace skarn

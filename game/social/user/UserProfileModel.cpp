/*
 * Fills the profile limits from a metadata block and the change counters from the log-in result.
 * InitMetadata registers Rebuild as the block's callback, and OnDestroy takes the registration
 * away again. InitData is independent of both and needs LoginModel to hold its result first.
 */
#include "game/social/user/UserProfileModel.h"

#include <memory>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/config/LoginModel.h"
#include "game/services/ModelMetadata.h"
#include "game/services/ServiceHelper.h"
#include "protocol/metadata_features.pb.h"

namespace skarn {

void UserProfileModel::InitMetadata() {
    InitModelMetadata(this, USER_PROFILE_METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void UserProfileModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild profile:{0}", metadata.Hash().value_or(std::string()));
    const std::optional<proto::ProfileConfig> conf = metadata.PbValue<proto::ProfileConfig>();
    // Returning before the first assignment keeps the limits consistent: either the whole set is
    // replaced or none of it.
    if (!conf) return;
    SelfDescCharLimit = conf->infocharlimit();
    ChangeLocLimit = conf->changeloclimit();
    MaxFreeLikeNum = conf->likelimit();
    ChangeNickNameLimit = conf->changenikenamelimit();
    NikeNameCharLimit = conf->nicknamecharlimit();
    NikeNameMinCharLength = conf->nicknameminlength();
    LikePrice = RedeemerDataHelper::ParseRedeemerDataList(&conf->likecost());
}

void UserProfileModel::InitData() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    const LoginModel* lm = gm ? gm->GetModel<LoginModel>() : nullptr;
    if (lm == nullptr) return;
    // This overwrites the counters, so calling it again after a rename discards what
    // UserProfileController has counted since log-in.
    NickNameChangedCount = lm->LoginData.nicknamechangedcnt();
    LocChangeCount = lm->LoginData.locchangedcnt();
}

void UserProfileModel::OnDestroy() {
    // The registered callback holds a bare pointer to this model, so the registration must not
    // outlive it.
    if (orn::MetadataService* ms = ServiceHelper::MetadataService())
        ms->RemoveMetadata(USER_PROFILE_METADATA_NAME);
    orn::Model::OnDestroy();
}

} // namespace skarn

/*
 * Takes the player's settings from the log-in result and keeps two metadata blocks decoded in
 * their models. Each InitMetadata hands a block name, a period and a callback to a shared helper,
 * and the callback leads to Rebuild.
 */
#include "game/social/settings/UserSettingModel.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/Metadata.h"
#include "game/config/LoginModel.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void UserSettingModel::InitLoginData() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    const LoginModel* lm = gm ? gm->GetModel<LoginModel>() : nullptr;
    // A log-in result always carries the player; an empty one was never received.
    if (lm == nullptr || lm->LoginData.ByteSizeLong() == 0) return;
    // This copies, so later changes to Setting leave the log-in data alone. An unset field yields
    // a default record, not none.
    Setting = lm->LoginData.usersetting();
}

void UserSettingModel::InitMetadata() {
    // The callback holds a plain this, so the model must outlive it.
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void UserSettingModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild user settings config");
    if (auto info = metadata.PbValue<proto::ProdInfo>()) ProdInfo = std::move(*info);
}

void FaqModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void FaqModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild faq config");
    if (auto conf = metadata.PbValue<proto::Faq>()) Conf = std::move(*conf);
}

} // namespace skarn

#include "game/config/AppDef.h"
#include "game/placeholders/FriendModel.h"
#include "game/placeholders/HonorChestModel.h"
#include "game/placeholders/LeaderboardModel.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void LeaderboardModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod, nullptr);
}
void FriendModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod, nullptr);
}
void HonorChestModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod, nullptr);
}
} // namespace skarn

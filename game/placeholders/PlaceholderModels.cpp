#include "game/config/AppDef.h"
#include "game/placeholders/HonorChestModel.h"
#include "game/placeholders/StoreGoodsModel.h"
#include "game/placeholders/StoreModel.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void StoreGoodsModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod, nullptr);
}
void StoreModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod, nullptr);
}
void HonorChestModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod, nullptr);
}
} // namespace skarn

/*
 * Registers the honor chest model's metadata entry with a null handler for its updates.
 */
#include "game/config/AppDef.h"
#include "game/placeholders/HonorChestModel.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void HonorChestModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod, nullptr);
}
} // namespace skarn

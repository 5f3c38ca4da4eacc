/*
 * Keeps the last decoded honor-chest configuration and serves the current offer from it. Updates
 * arrive through the callback handed to InitModelMetadata, and a failed decode leaves conf_ as it
 * was.
 */
#include "game/economy/HonorChestModel.h"

#include "framework/core/log/Logger.h"
#include "framework/res/metadata/Metadata.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void HonorChestModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void HonorChestModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild honor_chest config");
    if (auto conf = metadata.PbValue<proto::HonorChestConf>()) {
        conf_ = std::move(*conf);
    } else {
        orn::Logger::LogWarning("decode metadata failed:{0}", METADATA_NAME);
    }
}

const proto::HonorChestTradeItem* HonorChestModel::GetHonorChestTradeItem() const {
    // The pointer aims into conf_, so it must not be kept across a Rebuild.
    return conf_ && conf_->items_size() > 0 ? &conf_->items(0) : nullptr;
}

RedeemerDataPtr HonorChestModel::GetUserTrophy() {
    return UserInventoryHelper::GetRedeemerInventory(TROPHY_ID);
}

} // namespace skarn

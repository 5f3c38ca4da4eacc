/*
 * Keeps the decoded goods catalogue and looks goods up by id. Metadata updates are decoded first
 * and replace items_ only on success.
 */
#include "game/economy/StoreGoodsModel.h"

#include "framework/core/log/Logger.h"
#include "framework/res/metadata/Metadata.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void StoreGoodsModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void StoreGoodsModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild store_goods config");
    std::optional<proto::StoreGoodsList> list = metadata.PbValue<proto::StoreGoodsList>();
    if (!list) {
        orn::Logger::LogError("decode store_goods failed");
        return;
    }
    Rebuild(*list);
}

void StoreGoodsModel::Rebuild(const proto::StoreGoodsList& list) {
    items_ = list;
}

// Scans the list in order, so the first of two equal ids wins. The pointer aims into items_ and
// must not be kept across a Rebuild.
const proto::StoreGoods* StoreGoodsModel::GetItem(std::string_view goodsId) const {
    if (!items_) return nullptr;
    for (const proto::StoreGoods& g : items_->list())
        if (g.id() == goodsId) return &g;
    return nullptr;
}

} // namespace skarn

#pragma once
// The "store_goods" metadata: the goods catalogue (name, looks and contents of each good the store sells).
// ID "StoreGoodsModel"; main thread only. A payload that does not decode keeps the last catalogue.
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "protocol/metadata_features.pb.h"

namespace orn {
class Metadata;
}

namespace skarn {

class StoreGoodsModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "store_goods";
    static constexpr int PERIOD = 300;

    std::string ID() const override { return "StoreGoodsModel"; }
    void InitMetadata();
    void Rebuild(orn::Metadata& metadata);
    void Rebuild(const proto::StoreGoodsList& list);

    // The first good with that id; null when unknown or before the first data.
    const proto::StoreGoods* GetItem(std::string_view goodsId) const;
    const std::optional<proto::StoreGoodsList>& Items() const { return items_; }

private:
    std::optional<proto::StoreGoodsList> items_;
};

} // namespace skarn

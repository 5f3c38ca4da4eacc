#pragma once
// The "iap" metadata: the in-app product catalogue, for display prices and the build channel's product id.
// ID "IapModel"; main thread only. Each update replaces the catalogue; a product id listed twice keeps its
// first entry ("duplicate iap product:"); a payload that does not decode keeps the last catalogue.
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "framework/core/containers/OrderedMap.h"
#include "protocol/metadata_features.pb.h"

namespace orn {
class Metadata;
}

namespace skarn {

class IapModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "iap";
    static constexpr int PERIOD = 300;

    std::string ID() const override { return "IapModel"; }
    void InitMetadata();
    // The catalogue comes from metadata only.
    void InitLoginData() {}
    void Rebuild(orn::Metadata& metadata);
    void Rebuild(std::optional<proto::Products> products);

    // The title's last two dot-separated parts ("com.x.4.99" shows "4.99"); a title with fewer than three
    // parts whole; the id itself for an unknown product.
    std::string GetDisplayName(std::string_view productId) const;
    // The product id in the build's channel (AppDef::Channel), or empty.
    std::string GetCPID(std::string_view productId) const;
    const orn::OrderedMap<std::string, proto::Product>& Products() const { return prodDic_; }

private:
    std::optional<proto::Products> conf_;
    orn::OrderedMap<std::string, proto::Product> prodDic_;
};

} // namespace skarn

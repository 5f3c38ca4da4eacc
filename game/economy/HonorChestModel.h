#pragma once
// The "honor_chest" metadata: chests traded for trophies. Only the first item is the current offer.
// ID "HonorChestModel"; main thread only. A payload that does not decode keeps the last offer.
#include <optional>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/data/RedeemerData.h"
#include "protocol/metadata_features.pb.h"

namespace orn {
class Metadata;
}

namespace skarn {

class HonorChestModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "honor_chest";
    static constexpr int PERIOD = 300;
    static constexpr const char* TROPHY_ID = "resource_trophy";

    std::string ID() const override { return "HonorChestModel"; }
    void InitMetadata();
    void Rebuild(orn::Metadata& metadata);
    void Rebuild(const proto::HonorChestConf& conf) { conf_ = conf; }

    // The first item; null without a configuration or items.
    const proto::HonorChestTradeItem* GetHonorChestTradeItem() const;
    // The player's trophies, or null.
    static RedeemerDataPtr GetUserTrophy();

private:
    std::optional<proto::HonorChestConf> conf_;
};

} // namespace skarn

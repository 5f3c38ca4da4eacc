#pragma once
// The "resource" metadata: resource limits and the tiers converting gold or waiting time into diamonds.
// ID "ResourceModel"; main thread only. Conf() is none until the first data; each update replaces it (a
// payload that does not decode keeps the last one, with a warning).
#include <optional>
#include <string>

#include "framework/core/app/Modules.h"
#include "protocol/metadata_features.pb.h"

namespace orn {
class Metadata;
}

namespace skarn {

class ResourceModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "resource";
    static constexpr int PERIOD = 300;

    std::string ID() const override { return "ResourceModel"; }
    // Registers the entry once; a restarted log-in finds it and adds nothing.
    void InitMetadata();
    void Rebuild(orn::Metadata& metadata);
    const std::optional<proto::ResourceConf>& Conf() const { return conf_; }

private:
    std::optional<proto::ResourceConf> conf_;
};

} // namespace skarn

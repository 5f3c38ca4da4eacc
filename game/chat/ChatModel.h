#pragma once
// The chat configuration the server publishes as the metadata block "chat"; its bus carries "ack_message".
// - Main thread only. ID "ChatModel". Conf() is none until the block has been read once.
// - Starting it creates the chat store's tables and indexes where they are missing (rows are kept).
#include <optional>
#include <string>

#include "framework/core/app/Modules.h"
#include "protocol/metadata_features.pb.h"

namespace orn {
class Metadata;
}

namespace skarn {

class ChatModel : public orn::Model {
public:
    static constexpr const char* METADATA_NAME = "chat";
    static constexpr int PERIOD = 300;

    std::string ID() const override { return "ChatModel"; }
    void OnStart() override;
    // The log-in data holds nothing for chat.
    void InitLoginData() {}
    void InitMetadata();
    void Rebuild(orn::Metadata& metadata);
    const std::optional<proto::ChatConf>& Conf() const { return conf_; }

private:
    std::optional<proto::ChatConf> conf_;
};

} // namespace skarn

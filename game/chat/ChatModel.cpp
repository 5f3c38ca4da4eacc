#include "game/chat/ChatModel.h"

#include "framework/core/log/Logger.h"
#include "framework/res/metadata/Metadata.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

void ChatModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void ChatModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild chat config");
    // A block that does not decode keeps the last configuration.
    if (auto conf = metadata.PbValue<proto::ChatConf>()) conf_ = std::move(*conf);
}

} // namespace skarn

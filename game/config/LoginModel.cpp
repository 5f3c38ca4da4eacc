/*
 * Looks up log-in metadata by a linear scan of the stored answer and returns a copy, which later
 * log-in data cannot change.
 */
#include "game/config/LoginModel.h"

#include "framework/core/log/Logger.h"

namespace skarn {

std::optional<proto::MetadataInfoResp> LoginModel::GetMetadataInfo(std::string_view name) const {
    for (const auto& m : LoginData.metadatainfo().metadatalist()) {
        if (m.name() == name) return m;
    }
    orn::Logger::LogError("unknown login metadata:{0}", name);
    return std::nullopt;
}

} // namespace skarn

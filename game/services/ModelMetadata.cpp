/*
 * Registers a named metadata entry with the metadata service, once per name, with an optional
 * update handler.
 */
#include "game/services/ModelMetadata.h"

#include <memory>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/services/ServiceHelper.h"

namespace skarn {

bool InitModelMetadata(const eng::Tracked* owner, const char* name, int period,
                       std::function<void(orn::Metadata& metadata)> rebuild) {
    orn::MetadataService* ms = ServiceHelper::MetadataService();
    if (ms == nullptr) {
        orn::Logger::LogError("no metadata service for: {0}", name);
        return false;
    }
    if (ms->GetMetadata(name) != nullptr) return false;
    auto md = std::make_shared<orn::Metadata>(name, period);
    // The handler is attached before the entry is added, so the service never holds this entry
    // without it. An empty rebuild is skipped, and the entry is still registered.
    if (rebuild) md->AddMDUpdatedHandler(orn::SafeAction::Wrap<orn::Metadata&>(owner, std::move(rebuild)));
    return ms->AddMetadata(std::move(md)) != nullptr;
}

} // namespace skarn

#pragma once
// A model's named server-metadata entry: created with its refresh period, the model's handler subscribed
// (bound weakly to the model), then added to the metadata service.
// - A name already registered is left alone: a restarted log-in wires each entry, and each handler, once.
// - Main thread only. False when nothing was registered (no service, a duplicate, a refusal).
#include <functional>

#include "framework/res/metadata/Metadata.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

bool InitModelMetadata(const eng::Tracked* owner, const char* name, int period,
                       std::function<void(orn::Metadata& metadata)> rebuild);

} // namespace skarn

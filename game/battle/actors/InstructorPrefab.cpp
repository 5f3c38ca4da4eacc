/*
 * Turns a loaded asset handle into a scene instance while keeping a reference to at most one
 * template.
 */
#include "game/battle/actors/InstructorPrefab.h"

#include <utility>

#include "platform/engine/scene/SceneObject.h"

namespace skarn {

eng::SceneObject* InstructorPrefab::Instantiate(orn::IAssetHandle* handle) {
    auto* tpl = handle != nullptr ? dynamic_cast<eng::SceneObject*>(handle->Asset()) : nullptr;
    if (tpl == nullptr) return nullptr;
    Release();
    handle_ = handle;
    handle_->AddRef();
    return eng::Instantiate(tpl);
}

void InstructorPrefab::Release() {
    // The field is cleared before the call, so a repeated Release finds null.
    if (handle_ != nullptr) std::exchange(handle_, nullptr)->Release();
}

} // namespace skarn

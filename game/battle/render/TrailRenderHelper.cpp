/*
 * Wipes the trails found on an object and its active children, leaving the trail components
 * themselves in place.
 */
#include "game/battle/render/TrailRenderHelper.h"

#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

void TrailRenderHelper::ClearTrailRender(eng::SceneObject* go) {
    if (go == nullptr) return;
    for (eng::TrailRenderer* t : go->GetComponentsInChildren<eng::TrailRenderer>(false)) t->Clear();
}

} // namespace skarn

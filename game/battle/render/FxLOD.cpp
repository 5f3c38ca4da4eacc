/*
 * Shows or hides three lists of effect objects when enabled. The comparisons are strict: at a
 * level of 400 the 200 list is shown while the 400 and 600 lists are hidden.
 */
#include "game/battle/render/FxLOD.h"

#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
void SetActive(const std::vector<eng::Weak<eng::Transform>>& list, bool active) {
    for (const auto& t : list) {
        if (eng::Transform* tr = t.Get(); tr != nullptr && tr->sceneObject() != nullptr)
            tr->sceneObject()->SetActive(active);
    }
}
} // namespace

void FxLOD::OnEnable() {
    const int lod = eng::Shader::globalMaximumLOD();
    SetActive(Cull200s, lod > 200);
    SetActive(Cull400s, lod > 400);
    SetActive(Cull600s, lod > 600);
}

} // namespace skarn

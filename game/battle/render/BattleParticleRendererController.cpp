#include "game/battle/render/BattleParticleRendererController.h"

#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

int BattleParticleRendererController::OrderOf(std::string_view resName) const {
    auto it = orders_.find(std::string(resName));
    return it != orders_.end() ? it->second : 0;
}

void BattleParticleRendererController::SetParticleRendererOrder(eng::SceneObject* go,
                                                                std::string_view resName) {
    ++calls_;
    if (go == nullptr) return;
    const int order = OrderOf(resName);
    for (eng::ParticleSystemRenderer* r : go->GetComponentsInChildren<eng::ParticleSystemRenderer>(true))
        r->sortingOrder = order;
}

} // namespace skarn

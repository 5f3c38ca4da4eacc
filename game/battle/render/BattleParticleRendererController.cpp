/*
 * Assigns sorting orders to particle renderers, remembered by template name and then by object
 * name. One counter serves all templates, so between two calls of OnStart no two entries get the
 * same order.
 */
#include "game/battle/render/BattleParticleRendererController.h"

#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

void BattleParticleRendererController::OnStart() {
    orderIndex = 0;
    orderDic.clear();
}

void BattleParticleRendererController::OnDestroy() {
    orderDic.clear();
}

int BattleParticleRendererController::OrderOf(const std::string& resName, const std::string& psName) const {
    auto t = orderDic.find(resName);
    if (t == orderDic.end()) return 0;
    auto n = t->second.find(psName);
    return n != t->second.end() ? n->second : 0;
}

void BattleParticleRendererController::SetParticleRendererOrder(eng::SceneObject* go, const std::string& resName) {
    if (go == nullptr) return;
    const auto systems = go->GetComponentsInChildren<eng::ParticleSystem>(true);
    if (systems.empty()) return;
    // Reached only when there are systems, so an object without particles leaves no empty template
    // entry.
    auto& names = orderDic[resName];
    for (eng::ParticleSystem* ps : systems) {
        eng::SceneObject* so = ps->sceneObject();
        auto it = names.find(so->name());
        // Incrementing first makes 1 the lowest order, which leaves 0 free as OrderOf's answer for
        // unknown names.
        if (it == names.end()) it = names.emplace(so->name(), ++orderIndex).first;
        if (auto* r = so->GetComponent<eng::ParticleSystemRenderer>()) r->sortingOrder = it->second;
    }
}

} // namespace skarn

/*
 * Attaches a drawing callback to a scene object through a component and keeps a weak list of those
 * objects. Removal takes one object's component and list entry away, and shutdown walks the list
 * to do so for the rest.
 */
#include "game/services/GizmosService.h"

#include <algorithm>

#include "game/services/GizmosBehaviour.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

void GizmosService::AddGizmosBehaviour(eng::SceneObject* go, std::function<void()> callback) {
    if (go == nullptr) return;
    go->AddComponent<GizmosBehaviour>()->Init(std::move(callback));
    goList_.emplace_back(go);
}

void GizmosService::RemoveGizmosBehaviour(eng::SceneObject* go) {
    if (go == nullptr) return;
    auto* comp = go->GetComponent<GizmosBehaviour>();
    if (comp == nullptr) return;
    eng::DestroyImmediate(comp);
    // go is not null here, so entries whose object is gone cannot match.
    auto it = std::find_if(goList_.begin(), goList_.end(), [go](const auto& w) { return w.Get() == go; });
    if (it != goList_.end()) goList_.erase(it);
}

void GizmosService::OnDestroy() {
    for (auto& w : goList_) {
        if (eng::SceneObject* go = w.Get()) {
            if (auto* comp = go->GetComponent<GizmosBehaviour>()) eng::DestroyImmediate(comp);
        }
    }
    goList_.clear();
}

} // namespace skarn

#pragma once
// Keeps the scene objects to which it added a GizmosBehaviour, so that their gizmos go with the service.
// - Main thread only. Objects are held weakly: a destroyed one is skipped.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class GizmosService : public orn::Service {
public:
    std::string ID() const override { return "GizmosService"; }
    void AddGizmosBehaviour(eng::SceneObject* go, std::function<void()> callback);
    // Only an object that carries the component changes (component destroyed, list entry removed).
    void RemoveGizmosBehaviour(eng::SceneObject* go);
    void OnDestroy() override;
    std::size_t Count() const { return goList_.size(); }

private:
    std::vector<eng::Weak<eng::SceneObject>> goList_;
};

} // namespace skarn

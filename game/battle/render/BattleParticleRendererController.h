#pragma once
// Sorting orders of pooled effects: each resource name has an order (0 unless set), given to every particle
// renderer under the effect's object when the pool loads it.
// - Main thread only; registered as a controller for the whole run.
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/core/app/Modules.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class BattleParticleRendererController : public orn::Controller {
public:
    std::string ID() const override { return "BattleParticleRendererController"; }

    void SetOrder(std::string_view resName, int order) { orders_[std::string(resName)] = order; }
    int OrderOf(std::string_view resName) const;
    // Null is ignored; inactive renderers get the order too.
    void SetParticleRendererOrder(eng::SceneObject* go, std::string_view resName);
    int Calls() const { return calls_; }

private:
    std::unordered_map<std::string, int> orders_;
    int calls_ = 0;
};

} // namespace skarn

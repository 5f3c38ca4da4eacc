#pragma once
// Stable sorting orders for the particle renderers of pooled effects: each particle-system object name met
// in a template gets the next order the first time (1, 2, ...; names count per template), and every copy of
// the template gets the same orders.
// - Main thread only; registered with the other controllers after log-in, so orders persist from match to
//   match. OnStart starts the count again; OnDestroy forgets the orders.
#include <map>
#include <string>
#include <unordered_map>

#include "framework/core/app/Modules.h"

namespace eng {
class SceneObject;
}

namespace skarn {

class BattleParticleRendererController : public orn::Controller {
public:
    std::string ID() const override { return "BattleParticleRendererController"; }
    void OnStart() override;
    void OnDestroy() override;

    // Inactive particle systems included; null is ignored.
    void SetParticleRendererOrder(eng::SceneObject* go, const std::string& resName);

    int OrderIndex() const { return orderIndex; }
    // The order of a particle-system name in a template, 0 when none was given.
    int OrderOf(const std::string& resName, const std::string& psName) const;

private:
    int orderIndex = 0;
    std::unordered_map<std::string, std::map<std::string, int, std::less<>>> orderDic;
};

} // namespace skarn

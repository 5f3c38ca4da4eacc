#pragma once
// Switches effect objects by the engine's global shader level, each time it is enabled: the 200 list shows
// above 200, the 400 list above 400, the 600 list above 600. Not checked again until the next enable.
#include <vector>

#include "platform/engine/scene/Component.h"

namespace eng {
class Transform;
}

namespace skarn {

class FxLOD : public eng::Behaviour {
public:
    std::vector<eng::Weak<eng::Transform>> Cull600s;
    std::vector<eng::Weak<eng::Transform>> Cull400s;
    std::vector<eng::Weak<eng::Transform>> Cull200s;

    void OnEnable() override;
};

} // namespace skarn

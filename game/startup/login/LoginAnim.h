#pragma once
// Turns its object about the local z axis at -80 degrees per second (an icon of the log-in screens).
#include "platform/engine/scene/Component.h"

namespace skarn {

class LoginAnim : public eng::Behaviour {
public:
    static constexpr float DEGREES_PER_SECOND = -80.0f;
    void Update() override;
};

} // namespace skarn

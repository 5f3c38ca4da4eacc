#pragma once
// The scene camera in the showroom: follows a target's world pose every frame, field of view 40, no
// smoothing. Without a target (or once it is gone) the camera stays where it is. Main thread only.
#include <string>

#include "framework/core/scene/CameraAI.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Transform;
} // namespace eng

namespace skarn {

class HomeCameraAI : public orn::CameraAI {
public:
    static constexpr float FIELD_OF_VIEW = 40.0f;

    explicit HomeCameraAI(eng::Transform* target);
    std::string ID() const override { return "HomeCameraAI"; }
    void OnStart() override;
    void Update() override;

private:
    eng::Weak<eng::Transform> target_;
};

} // namespace skarn

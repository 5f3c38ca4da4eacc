/*
 * Scales each turn by the frame's elapsed time, so the icon spins equally fast at any frame rate.
 */
#include "game/startup/login/LoginAnim.h"

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"

namespace skarn {

void LoginAnim::Update() {
    transform()->Rotate(eng::Vector3(0.0f, 0.0f, 1.0f), DEGREES_PER_SECOND * eng::Time::deltaTime());
}

} // namespace skarn

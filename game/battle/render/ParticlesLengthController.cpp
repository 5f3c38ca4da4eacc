/*
 * Converts between a particle system's visible length and its start lifetime, using the Z speed of
 * velocity over lifetime. Start reads the length from the system, SetLength writes the lifetime to
 * it, and both get the speed from Velocity, whose exact 0 means there is nothing to convert with.
 */
#include "game/battle/render/ParticlesLengthController.h"

#include <cmath>

#include "platform/engine/debug/Debug.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {
constexpr const char* kImproper = "Improper useage for ParticleLengthController.";
}

eng::ParticleSystem* ParticlesLengthController::particle() const {
    return sceneObject() != nullptr ? sceneObject()->GetComponent<eng::ParticleSystem>() : nullptr;
}

float ParticlesLengthController::Velocity(const eng::ParticleSystem* ps) const {
    const float v = ps != nullptr && ps->velocityOverLifetime.enabled ? ps->velocityOverLifetime.z : 0.0f;
    if (!std::isfinite(v) || eng::Mathf::Approximately(v, 0.0f)) {
        eng::Debug::LogWarning(kImproper);
        return 0.0f;
    }
    return v;
}

void ParticlesLengthController::Start() {
    if (!eng::Mathf::Approximately(length, 0.0f)) return;
    eng::ParticleSystem* ps = particle();
    // A speed of 4 and a lifetime of 0.5 give a length of 2.
    if (const float v = Velocity(ps); v != 0.0f) length = v * ps->main.startLifetime;
}

void ParticlesLengthController::SetLength(float v) {
    // Stored before the speed is checked, so Length() returns the requested value even when the
    // lifetime stays unchanged.
    length = v;
    eng::ParticleSystem* ps = particle();
    const float speed = Velocity(ps);
    if (speed == 0.0f) return;
    // A length that is not a number keeps the lifetime: the system would never stop otherwise.
    if (const float life = length / speed; std::isfinite(life)) ps->main.startLifetime = life;
}

} // namespace skarn

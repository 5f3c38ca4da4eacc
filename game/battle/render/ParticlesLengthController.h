#pragma once
// Scene script beside a particle system: its visible length, start lifetime x the velocity over lifetime's
// Z constant. Writing the length sets the start lifetime to length / velocity.
// - Main thread only. At start a length of (about) 0 is read from the system instead.
// - Without a particle system, with the velocity module off or a velocity of about 0 it warns
//   "Improper useage for ParticleLengthController." and leaves the lifetime as it is.
#include "platform/engine/scene/Component.h"

namespace eng {
class ParticleSystem;
}

namespace skarn {

class ParticlesLengthController : public eng::Behaviour {
public:
    float length = 0;

    float Length() const { return length; }
    void SetLength(float v);
    eng::ParticleSystem* particle() const;

    void Start() override;

private:
    // The usable velocity, or 0 (warned).
    float Velocity(const eng::ParticleSystem* ps) const;
};

} // namespace skarn

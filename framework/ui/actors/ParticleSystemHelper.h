#pragma once
// Particle checks over an object tree. Main thread only.
namespace eng {
class SceneObject;
}

namespace orn {

class ParticleSystemHelper {
public:
    // True when no active particle system on the object or its descendants is playing (also with none).
    static bool AreParticlesAllStopInChildren(const eng::SceneObject* go);
};

} // namespace orn

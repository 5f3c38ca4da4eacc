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
    // Stops every particle system on the object and its descendants, inactive ones included, so
    // a pooled effect starts silent. Null is ignored.
    static void StopParticlesInChildren(eng::SceneObject* go);
};

} // namespace orn

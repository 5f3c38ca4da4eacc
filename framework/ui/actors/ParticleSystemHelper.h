#pragma once
// Particle operations over an object tree. Main thread only; null is ignored (and counts as stopped).
// - All but StopParticlesInChildren work on the active, enabled particle systems of the object and its
//   active descendants.
namespace eng {
class SceneObject;
}

namespace orn {

class ParticleSystemHelper {
public:
    // Emission on, rewound to time 0, playing.
    static void StartParticlesInChildren(eng::SceneObject* go);
    // Stops every particle system on the object and its descendants, inactive ones included, so
    // a pooled effect starts silent.
    static void StopParticlesInChildren(eng::SceneObject* go);
    static void StartParticlesEmitInChildren(eng::SceneObject* go);
    // Emission off: the particles already out live on.
    static void StopParticlesEmitInChildren(eng::SceneObject* go);
    // True when none is playing (also with none).
    static bool AreParticlesAllStopInChildren(const eng::SceneObject* go);
    // Rewinds and replays each playing, looping one whose play time has reached `seconds`.
    static void ConstraintLoopParticlesInChildren(eng::SceneObject* go, float seconds);
};

} // namespace orn

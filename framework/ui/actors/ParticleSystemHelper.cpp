/*
 * Starts, stops and checks the particle systems below an object. Most operations share one walk,
 * which skips a null object and systems that are not active, and apply a small function to each
 * system found. Since the walk reaches the descendants itself, the calls on a single system pass
 * false for its children.
 */
#include "framework/ui/actors/ParticleSystemHelper.h"

#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

template <class Fn> void ForActive(const eng::SceneObject* go, Fn fn) {
    if (go == nullptr) return;
    for (eng::ParticleSystem* ps : go->GetComponentsInChildren<eng::ParticleSystem>(false)) {
        if (ps->isActiveAndEnabled()) fn(*ps);
    }
}

// Simulating zero seconds with the restart flag rewinds the system; Play then sets it running from
// there.
void Restart(eng::ParticleSystem& ps) {
    ps.Simulate(0.0f, false, true);
    ps.Play(false);
}

} // namespace

void ParticleSystemHelper::StartParticlesInChildren(eng::SceneObject* go) {
    ForActive(go, [](eng::ParticleSystem& ps) {
        // Switched on first, since StopParticlesEmitInChildren may have left it off and the replay
        // would then show nothing.
        ps.emission.enabled = true;
        Restart(ps);
    });
}

void ParticleSystemHelper::StopParticlesInChildren(eng::SceneObject* go) {
    if (go == nullptr) return;
    for (eng::ParticleSystem* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
        ps->Stop(false);
}

void ParticleSystemHelper::StartParticlesEmitInChildren(eng::SceneObject* go) {
    ForActive(go, [](eng::ParticleSystem& ps) { ps.emission.enabled = true; });
}

void ParticleSystemHelper::StopParticlesEmitInChildren(eng::SceneObject* go) {
    ForActive(go, [](eng::ParticleSystem& ps) { ps.emission.enabled = false; });
}

bool ParticleSystemHelper::AreParticlesAllStopInChildren(const eng::SceneObject* go) {
    bool stopped = true;
    ForActive(go, [&stopped](eng::ParticleSystem& ps) { stopped = stopped && !ps.isPlaying(); });
    return stopped;
}

void ParticleSystemHelper::ConstraintLoopParticlesInChildren(eng::SceneObject* go, float seconds) {
    ForActive(go, [seconds](eng::ParticleSystem& ps) {
        // Works only if called regularly. With seconds = 2, a looping system at time 2.1 starts
        // again from 0, while one at 1.9 runs on.
        if (ps.isPlaying() && ps.main.loop && ps.time >= seconds) Restart(ps);
    });
}

} // namespace orn

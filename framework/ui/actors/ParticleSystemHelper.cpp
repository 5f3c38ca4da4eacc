#include "framework/ui/actors/ParticleSystemHelper.h"

#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

bool ParticleSystemHelper::AreParticlesAllStopInChildren(const eng::SceneObject* go) {
    if (go == nullptr) return true;
    for (const eng::ParticleSystem* ps : go->GetComponentsInChildren<eng::ParticleSystem>(false)) {
        if (ps->isActiveAndEnabled() && ps->isPlaying()) return false;
    }
    return true;
}

void ParticleSystemHelper::StopParticlesInChildren(eng::SceneObject* go) {
    if (go == nullptr) return;
    for (eng::ParticleSystem* ps : go->GetComponentsInChildren<eng::ParticleSystem>(true))
        ps->Stop(false);
}

} // namespace orn

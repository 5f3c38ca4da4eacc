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

} // namespace orn

/*
 * Replays the burst under the respawner's model by toggling its object, with the second half
 * deferred to the end of the frame.
 */
#include "game/battle/actors/GemRespawnerComp.h"

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/actors/MapElementArt.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

void GemRespawnerComp::OnRespawnGem() {
    eng::SceneObject* go = Go();
    auto* logic = go ? go->GetComponentInChildren<GemRespawnerHangingLogic>(true) : nullptr;
    eng::Transform* burst = logic ? logic->Burst() : nullptr;
    if (burst == nullptr) return;
    burst->sceneObject()->SetActive(false);
    eng::Weak<GemRespawnerComp> self(this);
    eng::Weak<eng::SceneObject> obj(burst->sceneObject());
    // The component or the burst may be gone by then, so both are held weakly and checked.
    orn::CoroutineMgr::EndOfFrame([self, obj] {
        if (self.Get() == nullptr) return;
        if (eng::SceneObject* o = obj.Get()) o->SetActive(true);
    });
}

} // namespace skarn

#include "framework/core/scene/ActorLoader.h"

namespace orn {

ActorLoader::~ActorLoader() = default;

void ActorLoader::OnDestroy() {
    func_ = nullptr;
    if (eng::SceneObject* go = go_.Get()) eng::Destroy(go);
    go_.Reset();
}

void ActorLoader::LoadFinish(eng::SceneObject* go, int err) {
    // The same object reported again is kept, not destroyed.
    eng::SceneObject* earlier = go_.Get();
    if (earlier != nullptr && earlier != go) eng::Destroy(earlier);
    go_ = go;
    if (func_) func_(go, err);
}

} // namespace orn

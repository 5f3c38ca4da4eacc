/*
 * Lists a scene's root objects and requests their destruction.
 */
#include "platform/engine/scene/Scene.h"

#include "platform/engine/host/HostImpl.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

std::vector<SceneObject*> Scene::GetRootObjects() const
{
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_)
        out.push_back(t->sceneObject());
    return out;
}

void Scene::DestroyAll()
{
    // Destroy is deferred, so roots_ can be walked directly without a copy.
    for (Transform* t : roots_)
        Destroy(t->sceneObject());
}

} // namespace eng

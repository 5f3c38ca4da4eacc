#pragma once
// Operations on scene objects: components, activation, layers, and the world and screen extent of an
// object's renderers.
// - Main thread only (engine objects).
#include <functional>

#include "platform/engine/math/Bounds.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {
class Camera;
}

namespace orn {

struct SceneObjectExtension {
    // The object's component of type T, or a new one.
    template <typename T> static T* AddOrGetComponent(eng::SceneObject* go) {
        if (T* c = go->GetComponent<T>()) return c;
        return go->AddComponent<T>();
    }
    // Calls SetActive only when the own flag differs.
    static void SetActiveFast(eng::SceneObject* go, bool value);
    // The object, then every descendant depth first in child order (inactive ones included).
    static void SetLayerRecursively(eng::SceneObject* go, int layer);
    // The visiting order SetLayerRecursively uses.
    static void ForEachDepthFirst(eng::SceneObject* go, const std::function<void(eng::SceneObject*)>& fn);
};

struct SceneObjectUtil {
    // Union of the world bounds of the renderers on the object and its active descendants, starting from
    // the first renderer's bounds; empty bounds for a null object or one without renderers.
    static eng::Bounds GetRendererBounds(const eng::SceneObject* go);
    // The screen rectangle covering those bounds as the camera sees them (at least 1 x 1); the zero
    // rectangle for a null object, a null camera or no renderer.
    static eng::Rect GetScreenRectFromRendererBounds(const eng::SceneObject* go, const eng::Camera* camera);
};

} // namespace orn

#pragma once
// The tweeners a battle actor drives on its own scene object (the ball's and the gems' flights and sizes):
// one of each kind per object, found or added once and kept weakly.
// - Main thread only.
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {
class TweenScale;
}

namespace skarn::tweens {

template <typename T> void DisableIfRunning(T* t) {
    if (t != nullptr && t->enabled()) t->SetEnabled(false);
}

// Stops a running tweener of kind T on `go` (or adds one), enables it and sets its ends and duration.
// Null without a scene object.
template <typename T>
T* Prepare(eng::SceneObject* go, eng::Weak<T>& cache, eng::Vector3 from, eng::Vector3 to, float duration) {
    if (go == nullptr) return nullptr;
    DisableIfRunning(cache.Get());
    T* t = cache.Get();
    if (t == nullptr) {
        t = go->GetComponent<T>();
        if (t == nullptr) t = go->AddComponent<T>();
        cache = t;
    }
    t->SetEnabled(true);
    t->from = from;
    t->to = to;
    t->duration = duration;
    return t;
}

// A size change from `from` to `to`; the tweener turns itself off at the end.
void StartScale(eng::SceneObject* go, eng::Weak<eng::TweenScale>& cache, eng::Vector3 from, eng::Vector3 to,
                float duration);

} // namespace skarn::tweens

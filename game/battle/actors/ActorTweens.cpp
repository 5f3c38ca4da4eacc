/*
 * Restarts a scale tween from its first frame on the tweener that Prepare hands back, and switches
 * that tweener off through a weak reference when the tween finishes.
 */
#include "game/battle/actors/ActorTweens.h"

#include "platform/engine/ui/tween/Tweener.h"

namespace skarn::tweens {

void StartScale(eng::SceneObject* go, eng::Weak<eng::TweenScale>& cache, eng::Vector3 from, eng::Vector3 to,
                float duration) {
    eng::TweenScale* t = Prepare(go, cache, from, to, duration);
    if (t == nullptr) return;
    t->ResetToBeginning();
    eng::Weak<eng::TweenScale> weak(t);
    t->SetOnFinished([weak] {
        if (eng::TweenScale* s = weak.Get()) s->SetEnabled(false);
    });
    t->PlayForward();
}

} // namespace skarn::tweens

#include "game/battle/skills/EntityBezierTweenerComp.h"

#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

EntityBezierTweenerComp::EntityBezierTweenerComp(eng::Vector3 f, eng::Vector3 t, float d,
                                                 std::vector<eng::Vector3> pts, std::function<void()> finish)
    : from(f), to(t), duration(d), points(std::move(pts)), finish_(std::move(finish)) {}

void EntityBezierTweenerComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    go->transform()->SetPosition(from);
    auto* tw = go->GetComponent<orn::TweenBezierPosition>();
    if (tw == nullptr) tw = go->AddComponent<orn::TweenBezierPosition>();
    tweener_ = eng::Weak<orn::TweenBezierPosition>(tw);
    tw->from = from;
    tw->to = to;
    tw->controlPoints = points;
    tw->worldSpace = true;
    // The tweener's own minimum step stands in for a zero flight time.
    tw->duration = duration > 0 ? duration : 1e-6f;
    tw->ResetToBeginning();
    tw->ClearOnFinished();
    tw->SetOnFinished(orn::SafeAction::Wrap<>(this, [this] {
        if (finish_) finish_();
    }));
    tw->SetEnabled(true);
    tw->PlayForward();
}

void EntityBezierTweenerComp::OnDestroy() {
    // A pooled object keeps its tweener: it must not fly on or call back for the next user.
    if (auto* tw = tweener_.Get()) {
        tw->ClearOnFinished();
        tw->SetEnabled(false);
    }
}

void AutoForwardComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    eng::Transform* t = go->transform();
    lastPos = t->position();
    t->LookAt(t->position() + startFwd);
}

void AutoForwardComp::Update() {
    eng::SceneObject* go = Go();
    if (!Active() || go == nullptr) return;
    eng::Transform* t = go->transform();
    const eng::Vector3 p = t->position();
    const eng::Vector3 d = p - lastPos;
    if (d.magnitude() > 0) {
        lastPos = p;
        t->LookAt(p + d);
    }
}

} // namespace skarn

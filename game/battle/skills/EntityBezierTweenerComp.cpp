/*
 * Flies an actor's object by handing the path to a tweener component on that object, and can keep
 * an object turned along its motion. When the object arrives, the tweener is filled, rewound,
 * moved to the stored progress and only then played; its end runs the finish callback. When the
 * load brings no object, the base class defers to EndWithoutObject, which the Bezier flight
 * overrides to run the same callback, so both ways out meet in one place.
 */
#include "game/battle/skills/EntityBezierTweenerComp.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/tween/TweenBezierPosition.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

EntityBezierTweenerComp::EntityBezierTweenerComp(eng::Vector3 f, eng::Vector3 t, float d,
                                                 std::vector<eng::Vector3> pts, std::function<void()> finish)
    : from(f), to(t), duration(d), points(std::move(pts)), finish_(std::move(finish)) {}

void EntityTweenerComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go != nullptr || Owner() == nullptr) return;
    // Not inside the loader's pass over the actor's components (nor before the actor is in the scene): at
    // the end of the frame.
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] { EndWithoutObject(); }));
}

void EntityTweenerComp::EndWithoutObject() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm != nullptr && Owner() != nullptr) gm->SceneMgr().RemoveActor(std::string_view(Owner()->ID()));
}

void EntityBezierTweenerComp::EndWithoutObject() {
    if (!finish_) {
        EntityTweenerComp::EndWithoutObject();
        return;
    }
    const std::function<void()> finish = finish_; // the callback may remove this component's actor
    finish();
}

void EntityTweenerComp::OnDestroy() {
    // The callback is cleared before the tweener is destroyed, so that nothing can report a
    // finished flight during teardown.
    if (eng::Tweener* tw = tweener_.Get()) {
        tw->ClearOnFinished();
        eng::DestroyImmediate(tw);
    }
    tweener_ = {};
}

// The cast holds because OnResLoaded below stores nothing but a TweenBezierPosition in tweener_.
orn::TweenBezierPosition* EntityBezierTweenerComp::bezierTweener() const {
    return static_cast<orn::TweenBezierPosition*>(tweener_.Get());
}

void EntityBezierTweenerComp::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    // The base deals with the missing object; for a real one it does nothing.
    EntityTweenerComp::OnResLoaded(loader, go, err);
    if (go == nullptr) return;
    go->transform()->SetPosition(from);
    auto* tw = go->GetComponent<orn::TweenBezierPosition>();
    if (tw == nullptr) tw = go->AddComponent<orn::TweenBezierPosition>();
    tweener_ = eng::Weak<eng::Tweener>(tw);
    tw->from = from;
    tw->to = to;
    tw->controlPoints = points;
    tw->worldSpace = true;
    // The tweener's own minimum step stands in for a zero flight time.
    tw->duration = duration > 0 ? duration : 1e-6f;
    tw->ResetToBeginning();
    // Must follow ResetToBeginning, which would otherwise undo the resumed progress.
    if (startProgress_ > 0) tw->SetTweenFactor(startProgress_);
    // An object that already had a tweener may bring an old callback with it, so that is cleared
    // before the new one is set.
    tw->ClearOnFinished();
    tw->SetOnFinished(orn::SafeAction::Wrap<>(this, [this] {
        if (finish_) finish_();
    }));
    tw->SetEnabled(true);
    tw->PlayForward();
}

// Out-of-range values are clamped: 1.4 becomes 1 and -0.2 becomes 0. The value is stored even when
// a tweener is running, and then applied to it at once.
void EntityBezierTweenerComp::SetProgress(float progress) {
    startProgress_ = std::clamp(progress, 0.0f, 1.0f);
    if (auto* tw = bezierTweener()) tw->SetTweenFactor(startProgress_);
}

void SlingRockComp::DoEmit(float delay, eng::Vector3 start, float directionRad, int level) {
    (void)start, (void)directionRad, (void)level;
    if (!(delay > 0)) return;
    orn::CoroutineMgr::RunCo([](float d) -> eng::Routine { co_await eng::WaitSeconds(d); }(delay));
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
    // A frame without motion keeps the last facing, as there is no direction to look in. Moving
    // from (0,0,0) to (0,0,2) gives d = (0,0,2) and a look-at point of (0,0,4), one more step
    // ahead.
    if (d.magnitude() > 0) {
        lastPos = p;
        t->LookAt(p + d);
    }
}

} // namespace skarn

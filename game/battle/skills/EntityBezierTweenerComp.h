#pragma once
// EntityBezierTweenerComp flies its actor's scene object along a Bezier curve (from, the control points, to)
// over `duration` seconds once the object arrives, through the object's TweenBezierPosition (added when
// missing).
// - Main thread only. The finish callback runs once, when the tween ends (or at the end of the frame in which
//   the load failed); never after the component is gone.
// - A duration of 0 or less ends the flight on the first frame after the object arrives.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Tweener;
}
namespace orn {
class TweenBezierPosition;
}

namespace skarn {

// Drives one tweener on its actor's scene object. An actor whose object never arrives removes itself (a
// flight without an object would never end); on destroy the tweener is destroyed at once, so a pooled
// object carries no tween or callback over to its next user.
class EntityTweenerComp : public orn::ActorComp {
public:
    std::string ID() const override { return "EntityTweenerComp"; }
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;
    eng::Tweener* tweener() const { return tweener_.Get(); }

protected:
    // Runs at the end of the frame in which the load failed: removes the own actor.
    virtual void EndWithoutObject();
    eng::Weak<eng::Tweener> tweener_;
};

class EntityBezierTweenerComp : public EntityTweenerComp {
public:
    EntityBezierTweenerComp(eng::Vector3 from, eng::Vector3 to, float duration,
                            std::vector<eng::Vector3> points, std::function<void()> finish);
    std::string ID() const override { return "EntityBezierTweenerComp"; }
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    // Where along the curve the flight resumes (0 to 1); kept for an object that has not arrived yet.
    void SetProgress(float progress);
    float StartProgress() const { return startProgress_; }
    // The driven tweener, or null before the object arrived.
    orn::TweenBezierPosition* bezierTweener() const;

    eng::Vector3 from;
    eng::Vector3 to;
    float duration = 0;
    std::vector<eng::Vector3> points;

protected:
    // Without an object the flight is over at once: the finish callback ends the actor as its path's end
    // would (the base's removal without one).
    void EndWithoutObject() override;

private:
    std::function<void()> finish_;
    float startProgress_ = 0;
};

// Keeps its actor's scene object facing its direction of motion (at first `startFwd`).
class AutoForwardComp : public orn::ActorComp {
public:
    AutoForwardComp(eng::Vector3 startPos, eng::Vector3 startFwd) : startPos(startPos), startFwd(startFwd) {}
    std::string ID() const override { return "AutoForwardComp"; }
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    eng::Vector3 startPos;
    eng::Vector3 startFwd;
    eng::Vector3 lastPos{};
};

// Built but created by nothing: its emission waits and ends.
class SlingRockComp : public orn::ActorComp {
public:
    std::string ID() const override { return "SlingRockComp"; }
    void Emit(eng::Vector3 start, float directionRad, int level) { (void)start, (void)directionRad, (void)level; }
    void DoEmit(float delay, eng::Vector3 start, float directionRad, int level);
};

} // namespace skarn

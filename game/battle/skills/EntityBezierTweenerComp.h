#pragma once
// Flies its actor's scene object along a Bezier curve (from, the control points, to) over `duration`
// seconds once the object arrives, through the object's TweenBezierPosition (added when missing).
// - Main thread only. The finish callback runs once, when the tween ends; never after the component is gone.
// - A duration of 0 or less ends the flight on the first frame after the object arrives.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/scene/ActorComp.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class TweenBezierPosition;
}

namespace skarn {

class EntityBezierTweenerComp : public orn::ActorComp {
public:
    EntityBezierTweenerComp(eng::Vector3 from, eng::Vector3 to, float duration,
                            std::vector<eng::Vector3> points, std::function<void()> finish);
    std::string ID() const override { return "EntityBezierTweenerComp"; }
    void OnDestroy() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    // The driven tweener, or null before the object arrived.
    orn::TweenBezierPosition* bezierTweener() const { return tweener_.Get(); }

    eng::Vector3 from;
    eng::Vector3 to;
    float duration = 0;
    std::vector<eng::Vector3> points;

private:
    std::function<void()> finish_;
    eng::Weak<orn::TweenBezierPosition> tweener_;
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

} // namespace skarn

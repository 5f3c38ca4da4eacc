#pragma once
// Moves its object along a Bezier curve from `from` through the control points to `to`, driven by the
// toolkit's base tweener (factor 0 at `from`, 1 at `to`).
// - Main thread only. OnUpdateFn callbacks run at every step, before the object moves.
// - Weights are Bernstein weights built incrementally in single precision, so long control lists stay
//   finite; the ends are exact.
#include <vector>

#include "platform/engine/ui/tween/Tweener.h"

namespace orn {

class TweenBezierPosition : public eng::Tweener {
public:
    std::vector<eng::Vector3> controlPoints;
    eng::Vector3 from;
    eng::Vector3 to;
    eng::Multicast<> OnUpdateFn;
    bool worldSpace = true;

    void ClearOnUpdateFn() { OnUpdateFn.Clear(); }
    void SetOnUpdateFn(eng::Multicast<>::Fn fn) { OnUpdateFn.Set(std::move(fn)); }

    eng::Transform* cachedTransform() const { return transform(); }
    // World position with worldSpace, else local position.
    eng::Vector3 value() const;
    void SetValue(eng::Vector3 v);

    // The curve's point at factor t.
    eng::Vector3 PositionAt(float t) const;

protected:
    void OnUpdate(float factor, bool isFinished) override;
};

} // namespace orn

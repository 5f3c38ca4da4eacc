#pragma once
// Moves its object on a ballistic arc from `from` to `to` under gravity G along y, over the base tweener's
// duration (the body reaches `to` at factor 1).
// - Main thread only. With a duration of 0 or less the position is `to` at every factor.
#include "platform/engine/ui/tween/Tweener.h"

namespace orn {

class TweenParabolicPosition : public eng::Tweener {
public:
    static constexpr float G = -10.0f;

    eng::Vector3 from;
    eng::Vector3 to;
    bool worldSpace = true;

    eng::Transform* cachedTransform() const { return transform(); }
    eng::Vector3 value() const;
    void SetValue(eng::Vector3 v);
    eng::Vector3 position() const { return value(); }
    void SetPosition(eng::Vector3 v) { SetValue(v); }

    void SetStartToCurrentValue() override { from = value(); }
    void SetEndToCurrentValue() override { to = value(); }

    // Begins on `obj` from its current position to `pos`; a duration of 0 or less lands at once and leaves
    // the component disabled.
    static TweenParabolicPosition* Begin(eng::SceneObject* obj, float duration, eng::Vector3 pos);
    static TweenParabolicPosition* Begin(eng::SceneObject* obj, float duration, eng::Vector3 pos,
                                         bool worldSpace);

    // The arc's point at factor f.
    eng::Vector3 GetPosByFactor(float f) const;
    // Heading from `from` to `to` in the horizontal plane, radians, 0 along +z.
    float dir() const;

protected:
    void OnUpdate(float factor, bool isFinished) override;

private:
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }
    eng::Vector3 GetPosXZByFactor(float f) const;
    float GetPosYByFactor(float f) const;
    static TweenParabolicPosition* BeginImpl(eng::SceneObject* obj, float duration, eng::Vector3 pos,
                                             const bool* worldSpace);
};

} // namespace orn

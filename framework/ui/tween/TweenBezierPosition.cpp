#include "framework/ui/tween/TweenBezierPosition.h"

#include "platform/engine/scene/Transform.h"

namespace orn {

namespace {

float Pow(float base, int e) {
    float r = 1.0f; // so 0^0 = 1
    for (int i = 0; i < e; ++i)
        r *= base;
    return r;
}

} // namespace

eng::Vector3 TweenBezierPosition::value() const {
    eng::Transform* t = cachedTransform();
    return worldSpace ? t->position() : t->localPosition();
}

void TweenBezierPosition::SetValue(eng::Vector3 v) {
    eng::Transform* t = cachedTransform();
    if (worldSpace) {
        t->SetPosition(v);
    } else {
        t->SetLocalPosition(v);
    }
}

eng::Vector3 TweenBezierPosition::PositionAt(float t) const {
    const int n = static_cast<int>(controlPoints.size()) + 1;
    const float u = 1.0f - t;
    eng::Vector3 sum;
    float binom = 1.0f; // C(n, i), advanced as C(n, i + 1) = C(n, i) * (n - i) / (i + 1)
    for (int i = 0; i <= n; ++i) {
        const eng::Vector3& p =
            i == 0 ? from : (i == n ? to : controlPoints[static_cast<std::size_t>(i - 1)]);
        // The last coefficient is exactly 1; rounding in the running product must not move the end point.
        const float c = i == n ? 1.0f : binom;
        const float w = Pow(u, n - i) * Pow(t, i) * c;
        sum.x += w * p.x;
        sum.y += w * p.y;
        sum.z += w * p.z;
        binom = binom * static_cast<float>(n - i) / static_cast<float>(i + 1);
    }
    return sum;
}

void TweenBezierPosition::OnUpdate(float factor, bool isFinished) {
    (void)isFinished;
    OnUpdateFn.Invoke();
    SetValue(PositionAt(factor));
}

} // namespace orn

#include "framework/ui/tween/TweenParabolicPosition.h"

#include <cmath>

#include "platform/engine/scene/Transform.h"

namespace orn {

eng::Vector3 TweenParabolicPosition::value() const {
    eng::Transform* t = cachedTransform();
    return worldSpace ? t->position() : t->localPosition();
}

void TweenParabolicPosition::SetValue(eng::Vector3 v) {
    eng::Transform* t = cachedTransform();
    if (worldSpace) {
        t->SetPosition(v);
    } else {
        t->SetLocalPosition(v);
    }
}

TweenParabolicPosition* TweenParabolicPosition::BeginImpl(eng::SceneObject* obj, float duration,
                                                          eng::Vector3 pos, const bool* ws) {
    TweenParabolicPosition* tw = eng::Tweener::Begin<TweenParabolicPosition>(obj, duration);
    if (tw == nullptr) return nullptr;
    if (ws != nullptr) tw->worldSpace = *ws;
    tw->from = tw->value();
    tw->to = pos;
    if (duration <= 0.0f) {
        tw->Sample(1.0f, true);
        tw->SetEnabled(false);
    }
    return tw;
}

TweenParabolicPosition* TweenParabolicPosition::Begin(eng::SceneObject* obj, float duration,
                                                      eng::Vector3 pos) {
    return BeginImpl(obj, duration, pos, nullptr);
}

TweenParabolicPosition* TweenParabolicPosition::Begin(eng::SceneObject* obj, float duration, eng::Vector3 pos,
                                                      bool ws) {
    return BeginImpl(obj, duration, pos, &ws);
}

eng::Vector3 TweenParabolicPosition::GetPosXZByFactor(float f) const {
    return {from.x * (1.0f - f) + to.x * f, 0.0f, from.z * (1.0f - f) + to.z * f};
}

float TweenParabolicPosition::GetPosYByFactor(float f) const {
    const float T = duration;
    return from.y + T * ((to.y - from.y) / T - (T * G) * 0.5f) * f + T * (T * G) * f * f * 0.5f;
}

eng::Vector3 TweenParabolicPosition::GetPosByFactor(float f) const {
    // The height divides by the duration: without one the body is simply at its end.
    if (!(duration > 0.0f)) return to;
    eng::Vector3 p = GetPosXZByFactor(f);
    p.y = GetPosYByFactor(f);
    return p;
}

float TweenParabolicPosition::dir() const {
    return std::atan2(to.x - from.x, to.z - from.z);
}

void TweenParabolicPosition::OnUpdate(float factor, bool isFinished) {
    (void)isFinished;
    SetValue(GetPosByFactor(factor));
}

} // namespace orn

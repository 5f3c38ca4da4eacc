/*
 * Computes eased factors from a linear one: EaseCurve handles the ends first, then picks a formula
 * by method, using BounceOut for both bounces.
 */
#pragma once
// The easing curves inline, for the tweeners' per-frame step (internal; Ease() is the public entry).
#include <cmath>
#include <numbers>

#include "platform/engine/ui/tween/Easing.h"

namespace eng::detail {

// Four parabolas, meeting at 1 where the bounces touch: since d * d equals k, f = 1/d gives 1 from
// either side.
inline float BounceOut(float f) {
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (f < 1.0f / d) {
        return k * f * f;
    }
    if (f < 2.0f / d) {
        f -= 1.5f / d;
        return k * f * f + 0.75f;
    }
    if (f < 2.5f / d) {
        f -= 2.25f / d;
        return k * f * f + 0.9375f;
    }
    f -= 2.625f / d;
    return k * f * f + 0.984375f;
}

inline float EaseCurve(TweenMethod method, float f) {
    if (!(f > 0.0f)) {
        return 0.0f; // NaN lands here too
    }
    if (f >= 1.0f) {
        return 1.0f;
    }
    constexpr float pi = std::numbers::pi_v<float>;
    switch (method) {
    case TweenMethod::EaseIn:
        return 1.0f - std::cos(pi * f * 0.5f);
    case TweenMethod::EaseOut:
        return std::sin(pi * f * 0.5f);
    case TweenMethod::EaseInOut:
        return f - std::sin(2.0f * pi * f) / (2.0f * pi);
    case TweenMethod::BounceIn:
        // The bounce out played backwards and flipped: f = 0.25 gives 1 - BounceOut(0.75), about
        // 0.027.
        return 1.0f - BounceOut(1.0f - f);
    case TweenMethod::BounceOut:
        return BounceOut(f);
    case TweenMethod::Linear:
    default:
        return f;
    }
}

} // namespace eng::detail

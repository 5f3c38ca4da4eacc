/*
 * Small stateless helpers on engine value types, whose equality and zero tests share the tolerance
 * of Mathf::Approximately.
 */
#include "framework/core/math/ValueExtension.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/engine/math/Mathf.h"

namespace orn {

using eng::Mathf;

bool Vector2Extension::Approximately(eng::Vector2 a, eng::Vector2 b) {
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}

eng::Vector2 Vector2Extension::Rotate(eng::Vector2 v, float degrees) {
    const float r = degrees * 0.017453292f;
    const float c = std::cos(r), s = std::sin(r);
    return eng::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
}

bool Vector2Extension::IsZero(eng::Vector2 v) {
    return Mathf::Approximately(v.x, 0.0f) && Mathf::Approximately(v.y, 0.0f);
}

bool Vector3Extension::Approximately(eng::Vector3 a, eng::Vector3 b) {
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y) && Mathf::Approximately(a.z, b.z);
}

void Vector3Extension::DecomposeOnDir(eng::Vector3 v, eng::Vector3 dir, eng::Vector3& t, eng::Vector3& p) {
    // Only a unit dir gives the true projection: v = (3,0,0) with dir = (2,0,0) gives t = (12,0,0)
    // and p = (-9,0,0), though t + p is still v.
    t = dir * eng::Vector3::Dot(v, dir);
    p = v - t;
}

eng::Vector3 Vector3Extension::Abs(eng::Vector3 v) {
    return eng::Vector3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

bool FloatExtension::IsZero(float f) {
    return Mathf::Approximately(f, 0.0f);
}

bool FloatExtension::IsMaxValue(float f) {
    return Mathf::Approximately(f, std::numeric_limits<float>::max());
}

bool FloatExtension::IsMinValue(float f) {
    return Mathf::Approximately(f, std::numeric_limits<float>::lowest());
}

eng::Rect RectExtension::Enlarge(const eng::Rect& rect, float amount) {
    // A negative amount shrinks the rectangle without a clamp: width 4 with amount -3 becomes -2.
    return eng::Rect(rect.x - amount, rect.y - amount, rect.width + 2 * amount, rect.height + 2 * amount);
}

eng::Color32 Color32Extension::SetA(eng::Color32 color, float a) {
    // For a = 0.5 the product is 127.5, a tie that goes to the even 128.
    const double scaled = std::nearbyint(static_cast<double>(a * 255.0f));
    // Only the low byte is kept; a value with no integer form (NaN, huge) gives 0.
    std::uint8_t alpha = 0;
    // The bound lies just under 2^63, so the cast to int64 stays in range.
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.0e18) {
        // Out-of-range alphas wrap rather than clamp: a = 2 gives 510 and stores 254, a = -1 gives
        // -255 and stores 1.
        alpha =
            static_cast<std::uint8_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled)) & 0xFFu);
    }
    color.a = alpha;
    return color;
}

} // namespace orn

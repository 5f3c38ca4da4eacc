/*
 * Rotates points, converts between directions and angles in degrees, draws a debug rectangle and
 * supplies random numbers. The functions keep no state between calls, except the random generator.
 * DrawDebugBox builds its corners with RotPoint, so both turn the same way.
 */
#include "game/battle/map/GroundGeometry.h"

#include <cmath>
#include <random>

#include "framework/core/sys/SysUtil.h"
#include "platform/engine/debug/Debug.h"

namespace skarn {

eng::Vector2 Util::RotPoint(eng::Vector2 p, float rotation) {
    const float r = rotation * 0.017453292f;
    return {p.x * std::cos(r) - p.y * std::sin(r), p.x * std::sin(r) + p.y * std::cos(r)};
}

// A zero vector gives 0 degrees. Other results run from -180 to 180; (0, 1) gives 90.
float Util::ForwardToRotation(eng::Vector2 forward) {
    const eng::Vector2 n = forward.sqrMagnitude() > 0 ? forward.normalized() : eng::Vector2{0, 0};
    return std::atan2(n.y, n.x) * 57.29578f;
}

eng::Vector2 Util::RotationToForward(float rotation) {
    const float r = rotation * 0.017453292f;
    return {std::cos(r), std::sin(r)};
}

// The default seed makes the sequence the same in each run, and all callers draw from it, so an
// extra call shifts what later callers get.
float Util::Random() {
    static std::mt19937_64 random; // default seed
    return static_cast<float>(std::uniform_real_distribution<double>(0.0, 1.0)(random));
}

void Util::DrawDebugBox(const Box& box, float rotation, eng::Color color) {
    if (!orn::SysUtil::IsDebug()) return;
    const float w = box.size.x, h = box.size.y;
    // Rotates the corner around the origin before adding the centre, so the box turns about its
    // own middle.
    const auto corner = [&](float x, float y) {
        const eng::Vector2 p = RotPoint({x, y}, rotation);
        return eng::Vector3(p.x + box.center.x, 0, p.y + box.center.y);
    };
    const eng::Vector3 p1 = corner(-w / 2, h / 2), p2 = corner(w / 2, h / 2), p3 = corner(-w / 2, -h / 2),
                       p4 = corner(w / 2, -h / 2);
    eng::Debug::DrawLine(p1, p3, color, 0, false);
    eng::Debug::DrawLine(p2, p4, color, 0, false);
    eng::Debug::DrawLine(p4, p3, color, 0, false);
    eng::Debug::DrawLine(p2, p1, color, 0, false);
}

} // namespace skarn

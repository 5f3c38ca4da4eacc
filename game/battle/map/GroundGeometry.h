#pragma once
// 2D geometry on the ground plane (the server's x, y; the scene's x, z at height 0). Angles in degrees,
// counter-clockwise from +x. Main thread only.
#include "game/battle/map/GroundBox.h"
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"

namespace skarn {

class Util {
public:
    // Debug builds only: four lines for this frame, without depth test.
    static void DrawDebugBox(const Box& box, float rotation, eng::Color color);
    static eng::Vector2 RotPoint(eng::Vector2 p, float rotation);
    static float ForwardToRotation(eng::Vector2 forward);
    static eng::Vector2 RotationToForward(float rotation);
    static float Random();
};

} // namespace skarn

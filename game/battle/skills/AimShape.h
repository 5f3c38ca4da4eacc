#pragma once
// What the aiming guide shows, in world space, for pictures of the battle map: the kind, the ray segments
// with the share that is drawn, the sector's rim and the target circle. Filled while the guide places the
// indicator; a plain value, read on the main thread.
#include <vector>

#include "platform/engine/math/Vector.h"

namespace skarn {

enum class AimKind { None, Ray, Sector, FlameRay, Sling, Missile };

struct AimShape {
    // A straight piece: it starts at `from` along the unit `dir` for `length`; `share` of it is drawn, up to
    // `to`.
    struct Segment {
        bool shown = false;
        eng::Vector3 from;
        eng::Vector3 dir;
        float length = 0;
        float share = 0;
        eng::Vector3 to;
    };

    AimKind kind = AimKind::None;
    bool shown = false;            // the indicator is on screen
    Segment ray;                   // the general or flame ray
    Segment bounce;                // a bounced sniper ray's second piece
    std::vector<eng::Vector3> rim; // the sector's rim points, cut at obstacles
    bool circle = false;
    eng::Vector3 circleCentre;
    float circleRadius = 0;
};

} // namespace skarn

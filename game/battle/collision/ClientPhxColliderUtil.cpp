/*
 * Decides whether two colliders touch, running the cheap rejections before the geometry. The full
 * test takes base references and goes from masks to tiles to the per-pair record, then hands over
 * to the shape dispatch, which casts to the concrete types and picks a box or sphere overload. The
 * colliders hold the only state it changes: their sets of checked keys.
 */
#include "game/battle/collision/ClientPhxColliderUtil.h"

#include <cmath>
#include <cstdlib>

#include "game/battle/map/TileHelper.h"

namespace skarn {

ClientPhxColliderUtil::TileReach ClientPhxColliderUtil::ReachOf(const ClientPhxCollider& c) {
    TileReach r;
    const float ts = TileHelper::tileSize();
    // Negated so that a NaN tile size is turned away along with zero and negative ones, before the
    // divisions below.
    if (!(ts > 0.0f)) {
        return r;
    }
    const eng::Vector3 size = c.GetSize();
    // Rounded up, so a size of 2.5 over a tile of 1 reaches 3 tiles.
    const float rx = std::ceil(size.x / ts);
    const float ry = std::ceil(size.y / ts); // the vertical extent, as the rule has it
    // The bound keeps the casts to int below in range; NaN fails the comparison and leaves here
    // too.
    if (!(std::fabs(rx) < 1e9f) || !(std::fabs(ry) < 1e9f)) {
        return r; // no meaningful reach (an inverted shape's is negative): let the shapes decide
    }
    r.tile = TileHelper::EnginePosToTileIndex(c.GetCenter());
    r.reachX = static_cast<int>(rx);
    r.reachY = static_cast<int>(ry);
    r.valid = true;
    return r;
}

bool ClientPhxColliderUtil::CheckTiles(const ClientPhxCollider& a, const ClientPhxCollider& b) {
    if (a.isStaticTile_ && b.isStaticTile_) {
        return true; // decided by CheckCollide
    }
    if (a.isStaticTile_) {
        return TileNear(a.tileArea_, ReachOf(b));
    }
    if (b.isStaticTile_) {
        return TileNear(b.tileArea_, ReachOf(a));
    }
    return true;
}

bool ClientPhxColliderUtil::CheckCollide(ClientPhxCollider& a, ClientPhxCollider& b) {
    if (!CheckCollisionMask(a, b)) {
        return false;
    }
    // Two tile colliders are settled by their tiles alone: the same tile or one of its eight
    // neighbours counts, and no keys are recorded. Widening to long long keeps the subtraction
    // from overflowing.
    if (a.isStaticTile_ && b.isStaticTile_) {
        return std::abs(static_cast<long long>(a.tile_.x) - b.tile_.x) <= 1 &&
               std::abs(static_cast<long long>(a.tile_.y) - b.tile_.y) < 2;
    }
    if (!CheckTiles(a, b)) {
        return false;
    }
    if (a.ContainsChecked(b.key_) || b.ContainsChecked(a.key_)) {
        return false;
    }
    // Recorded before the shapes are tested, so a pair that misses is also not tested again while
    // the marks stand, and a repeat call returns false even for a pair that touched.
    a.AddChecked(b.key_);
    b.AddChecked(a.key_);
    return CheckShapes(a, b);
}

bool ClientPhxColliderUtil::CheckShapes(const ClientPhxCollider& a, const ClientPhxCollider& b) {
    using S = ClientPhxCollider::Shape;
    // The casts rely on the shape tag matching the concrete type.
    if (a.ColliderShape() == S::AABB && b.ColliderShape() == S::AABB) {
        return CheckCollide(static_cast<const ClientAABBPhxCollider&>(a), static_cast<const ClientAABBPhxCollider&>(b));
    }
    if (a.ColliderShape() == S::Sphere && b.ColliderShape() == S::Sphere) {
        return CheckCollide(static_cast<const ClientSpherePhxCollider&>(a),
                            static_cast<const ClientSpherePhxCollider&>(b));
    }
    if (a.ColliderShape() == S::AABB && b.ColliderShape() == S::Sphere) {
        return CheckCollide(static_cast<const ClientAABBPhxCollider&>(a),
                            static_cast<const ClientSpherePhxCollider&>(b));
    }
    // Swapped, since the mixed overload takes the box first.
    if (a.ColliderShape() == S::Sphere && b.ColliderShape() == S::AABB) {
        return CheckCollide(static_cast<const ClientAABBPhxCollider&>(b),
                            static_cast<const ClientSpherePhxCollider&>(a));
    }
    return false;
}

bool ClientPhxColliderUtil::CheckCollide(const ClientAABBPhxCollider& a, const ClientAABBPhxCollider& b) {
    const eng::Vector3 amin = a.Box().min(), amax = a.Box().max(), bmin = b.Box().min(), bmax = b.Box().max();
    // Inclusive, so boxes that only share a face collide: spans 0 to 1 and 1 to 2 meet at 1.
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
           bmin.z <= amax.z;
}

bool ClientPhxColliderUtil::CheckCollide(const ClientSpherePhxCollider& a, const ClientSpherePhxCollider& b) {
    const eng::Vector3 d = a.Ball().center - b.Ball().center;
    const float r = a.Ball().radius + b.Ball().radius;
    // Squares are compared to avoid a root; radii 1 and 2 with centres 3 apart give 9 <= 9, a
    // touch.
    return d.x * d.x + d.y * d.y + d.z * d.z <= r * r;
}

bool ClientPhxColliderUtil::CheckCollide(const ClientAABBPhxCollider& a, const ClientSpherePhxCollider& b) {
    const eng::Vector3 mn = a.Box().min(), mx = a.Box().max(), c = b.Ball().center;
    // Squared gap from the centre to the box's span on one axis, zero inside it: 5 against 0 to 3
    // gives 4.
    auto axis = [](float v, float lo, float hi) {
        const float d = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        return d * d;
    };
    const float dist2 = axis(c.x, mn.x, mx.x) + axis(c.y, mn.y, mx.y) + axis(c.z, mn.z, mx.z);
    return dist2 <= b.Ball().radius * b.Ball().radius;
}

} // namespace skarn

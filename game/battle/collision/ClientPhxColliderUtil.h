#pragma once
// The client colliders' pair tests. CheckCollide(a, b): masks both ways, then the tile pre-test when one side
// sits on map tiles, then once per frame per pair (both sides record the other's key), then the shapes.
// - Main thread only. TileHelper gives the tile size; with none set the tile pre-test passes.
#include "game/battle/collision/ClientPhxCollider.h"

namespace skarn {

class ClientPhxColliderUtil {
public:
    static bool CheckCollisionMask(const ClientPhxCollider& a, const ClientPhxCollider& b) {
        return (a.collisionMask_ & b.mask_) != 0 && (a.mask_ & b.collisionMask_) != 0;
    }
    // False when the tile pre-test rejects the pair; true when it passes or does not apply.
    static bool CheckTiles(const ClientPhxCollider& a, const ClientPhxCollider& b);
    // The tile of a collider's centre and its reach in tiles (ceil of its scene size x and y over the tile).
    struct TileReach {
        orn::Int2 tile;
        int reachX = 0;
        int reachY = 0;
        bool valid = false; // false: no tile size, the pre-test passes
    };
    static TileReach ReachOf(const ClientPhxCollider& c);
    // The pre-test of a static-tile collider against a collider of the given reach.
    static bool TileNear(const TileRect& area, const TileReach& o) {
        if (!o.valid) {
            return true;
        }
        const long long dx = TileGap(area.LB.x, area.RT.x, o.tile.x);
        const long long dy = TileGap(area.LB.y, area.RT.y, o.tile.y);
        return !(dx > o.reachX && dy > o.reachY);
    }

    // The full pair test. Called with the derived types, the shape overloads below are chosen instead.
    static bool CheckCollide(ClientPhxCollider& a, ClientPhxCollider& b);
    static bool CheckCollide(const ClientAABBPhxCollider& a, const ClientAABBPhxCollider& b);
    static bool CheckCollide(const ClientSpherePhxCollider& a, const ClientSpherePhxCollider& b);
    static bool CheckCollide(const ClientAABBPhxCollider& a, const ClientSpherePhxCollider& b);
    // Shapes only.
    static bool CheckShapes(const ClientPhxCollider& a, const ClientPhxCollider& b);

private:
    static long long TileGap(int lo, int hi, int t) {
        if (t < lo) {
            return static_cast<long long>(lo) - t;
        }
        if (t > hi) {
            return static_cast<long long>(t) - hi;
        }
        return 0;
    }
};

} // namespace skarn

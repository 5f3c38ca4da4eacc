#pragma once
// The value types and enumerations that cross the physics boundary, laid out as the C interface declares them.
// Components are copied unchanged: the physics frame (z up) and the scene frame (y up) are exchanged by callers.
#include <cstdint>
#include <string>

#include "platform/engine/math/Vector.h"
#include "platform/phx3d/include/phx3d.h"

namespace skarn {

enum class CollisionType : std::int32_t { CT_NONE = 0, CT_BODY = 1, CT_WALL = 2, CT_GROUND = 4 };
enum class phxBodyType : std::int32_t {
    PHX_BODY_TYPE_DYNAMIC = 0,
    PHX_BODY_TYPE_STATIC = 1,
    PHX_BODY_TYPE_SLEEPING = 2
};
enum class phxColliderType : std::int32_t { PHX_COLLIDER_SPHERE = 0, PHX_COLLIDER_AABB = 1, PHX_COLLIDER_CYLINDER = 2 };

struct phxVect3 {
    float x = 0, y = 0, z = 0;

    phxVect3() = default;
    phxVect3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit phxVect3(eng::Vector3 v) : x(v.x), y(v.y), z(v.z) {}
    explicit phxVect3(::phxVect3 v) : x(v.x), y(v.y), z(v.z) {}
    eng::Vector3 ToVector3() const { return eng::Vector3(x, y, z); }
    ::phxVect3 Native() const { return ::phxVect3{x, y, z}; }
    // "({0},{1},{2})"
    std::string ToString() const;
};

struct phxBox {
    phxVect3 min;
    phxVect3 max;

    phxBox() = default;
    phxBox(phxVect3 mn, phxVect3 mx) : min(mn), max(mx) {}
    phxVect3 Center() const { return {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2}; }
    phxVect3 Size() const { return {max.x - min.x, max.y - min.y, max.z - min.z}; }
};

struct phxWorldParam {
    float contactOffset = 0;
    std::uint32_t collisionInfoPoolInitSize = 0;
    std::uint32_t colliderPoolInitSize = 0;
    std::uint32_t bodyPoolInitSize = 0;
};

struct phxCollisionInfo {
    CollisionType type = CollisionType::CT_NONE;
    std::uint32_t body1 = 0;
    std::uint32_t body2 = 0;
    phxVect3 center1;
    phxVect3 center2;
    phxVect3 cp;
};

static_assert(sizeof(phxVect3) == sizeof(::phxVect3));
static_assert(sizeof(phxBox) == sizeof(::phxBox));
static_assert(sizeof(phxWorldParam) == sizeof(::phxWorldParam));
static_assert(sizeof(phxCollisionInfo) == 48);

} // namespace skarn

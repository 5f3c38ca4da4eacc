#pragma once
// Single-coordinate setters and ground-plane helpers on transforms. Positions are world positions unless
// "Local" is said; the ground plane's x and y are the world's x and z.
// - Main thread only (engine objects). The transform must not be null.
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Transform.h"

namespace orn {

struct TransformExtension {
    static void SetX(eng::Transform* t, float x);
    static void SetY(eng::Transform* t, float y);
    static void SetZ(eng::Transform* t, float z);
    static void SetXY(eng::Transform* t, float x, float y);
    static void SetXY(eng::Transform* t, eng::Vector2 xy) { SetXY(t, xy.x, xy.y); }
    static void SetXZ(eng::Transform* t, float x, float z);
    // x and z from the vector's x and y.
    static void SetXZ(eng::Transform* t, eng::Vector2 xz) { SetXZ(t, xz.x, xz.y); }
    static void SetLocalX(eng::Transform* t, float x);
    static void SetLocalY(eng::Transform* t, float y);
    static void SetLocalZ(eng::Transform* t, float z);
    static void SetScaleX(eng::Transform* t, float x);
    static void SetScaleY(eng::Transform* t, float y);
    static void SetScaleZ(eng::Transform* t, float z);
    // (position.x, position.z)
    static eng::Vector2 GetXZ(const eng::Transform* t);
    // position += (delta.x, 0, delta.y)
    static void AddXZ(eng::Transform* t, eng::Vector2 delta);
    // Detaches every child and destroys its scene object. The children are gone from the transform at
    // once; the objects die in the destroy phase.
    static void ClearChildren(eng::Transform* t);
};

} // namespace orn

#pragma once
// Operations on the engine's value types: 2D and 3D vectors (the ground plane's x and y are the world's x
// and z), floats, rectangles and 8-bit colours. "Approximately" is the engine's approximate equality.
// - Pure; any thread.
#include "platform/engine/math/Color.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"

namespace orn {

struct Vector2Extension {
    static bool Approximately(eng::Vector2 a, eng::Vector2 b);
    // Counter-clockwise by degrees.
    static eng::Vector2 Rotate(eng::Vector2 v, float degrees);
    // A quarter turn clockwise: (v.y, -v.x).
    static eng::Vector2 Right(eng::Vector2 v) { return eng::Vector2(v.y, -v.x); }
    static float Cross(eng::Vector2 a, eng::Vector2 b) { return a.x * b.y - a.y * b.x; }
    static bool IsZero(eng::Vector2 v);
    // (v.x, 0, v.y)
    static eng::Vector3 ToVector3(eng::Vector2 v) { return eng::Vector3(v.x, 0.0f, v.y); }
    static eng::Vector2 Swap(eng::Vector2 v) { return eng::Vector2(v.y, v.x); }
};

struct Vector3Extension {
    static bool Approximately(eng::Vector3 a, eng::Vector3 b);
    // (v.x, v.z)
    static eng::Vector2 ToVector2(eng::Vector3 v) { return eng::Vector2(v.x, v.z); }
    static eng::Vector3 SwapYZ(eng::Vector3 v) { return eng::Vector3(v.x, v.z, v.y); }
    // t = (v . dir) dir and p = v - t, with dir used as given (not normalised).
    static void DecomposeOnDir(eng::Vector3 v, eng::Vector3 dir, eng::Vector3& t, eng::Vector3& p);
    static bool AnyPositiveComponent(eng::Vector3 v) { return v.x > 0 || v.y > 0 || v.z > 0; }
    static bool AllNegativeComponent(eng::Vector3 v) { return v.x < 0 && v.y < 0 && v.z < 0; }
    static eng::Vector3 InvertY(eng::Vector3 v) { return eng::Vector3(v.x, -v.y, v.z); }
    static eng::Vector3 Abs(eng::Vector3 v);
};

struct FloatExtension {
    static bool IsZero(float f);
    // Approximately the largest float, 3.4028235e38 (or its negative).
    static bool IsMaxValue(float f);
    static bool IsMinValue(float f);
};

struct RectExtension {
    // (x - amount, y - amount, width + 2 amount, height + 2 amount)
    static eng::Rect Enlarge(const eng::Rect& rect, float amount);
};

struct Color32Extension {
    // Alpha replaced by the low byte of a * 255 rounded to the nearest integer (halves to even).
    static eng::Color32 SetA(eng::Color32 color, float a);
};

} // namespace orn

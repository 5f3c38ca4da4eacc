/*
 * Rotation maths on quaternions stored as x, y, z, w. Rotations are built from an axis and angle,
 * Euler angles, directions or matrix elements, then blended, compared or converted back. Many
 * steps assume unit length, so results that may drift are passed through Normalize, and degenerate
 * input such as a zero axis falls back to identity. A quaternion and its negative are the same
 * rotation, which the blending, Angle and equality all allow for.
 */
#include "platform/engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Matrix4x4.h"

namespace eng {

namespace {

// Takes the elements row by row. Each branch solves first for a component that is large, because
// the others are divided by it; always starting from w would divide by zero for half turns. A half
// turn about x has diagonal 1, -1, -1: the second branch gives s = 4 and x = 1, with the rest 0.
Quaternion FromMatrix(const float m00, const float m01, const float m02, const float m10, const float m11,
                      const float m12, const float m20, const float m21, const float m22)
{
    Quaternion q;
    const float tr = m00 + m11 + m22;
    if (tr > 0) {
        const float s = std::sqrt(tr + 1.0f) * 2;
        q.w = 0.25f * s;
        q.x = (m21 - m12) / s;
        q.y = (m02 - m20) / s;
        q.z = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q.w = (m21 - m12) / s;
        q.x = 0.25f * s;
        q.y = (m01 + m10) / s;
        q.z = (m02 + m20) / s;
    } else if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q.w = (m02 - m20) / s;
        q.x = (m01 + m10) / s;
        q.y = 0.25f * s;
        q.z = (m12 + m21) / s;
    } else {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q.w = (m10 - m01) / s;
        q.x = (m02 + m20) / s;
        q.y = (m12 + m21) / s;
        q.z = 0.25f * s;
    }
    return Quaternion::Normalize(q);
}

float Wrap360(float a)
{
    a = std::fmod(a, 360.0f);
    if (a < 0)
        a += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360, which must become 0 to keep the
    // range half-open.
    if (a >= 360.0f)
        a -= 360.0f;
    return a;
}

} // namespace

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis)
{
    const Vector3 n = axis.normalized();
    if (n.sqrMagnitude() == 0)
        return identity();
    // A quaternion holds half the angle, since rotating a vector applies it twice: 90 degrees uses
    // the sine and cosine of 45.
    const float h = degrees * Mathf::Deg2Rad * 0.5f;
    const float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    // The rightmost factor acts first: z, then x, then y. eulerAngles depends on this order.
    return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up)
{
    const Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0)
        return identity();
    Vector3 r = Vector3::Cross(up, f);
    if (r.sqrMagnitude() < 1e-12f) {
        // Forward parallel to up: any right works; keep heading continuous by rotating from +z.
        return FromToRotation(Vector3::forward(), f);
    }
    // up need not be perpendicular to forward, so the cross product can be shorter than 1. With r
    // and f perpendicular unit vectors, u comes out at unit length.
    r.Normalize();
    const Vector3 u = Vector3::Cross(f, r);
    // Columns r, u, f.
    return FromMatrix(r.x, u.x, f.x, r.y, u.y, f.y, r.z, u.z, f.z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to)
{
    const Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0)
        return identity();
    const float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-7f)
        return identity();
    // For opposite directions the cross product and 1 + d both vanish, so no axis can be derived.
    // Any axis perpendicular to a will do for the half turn; up replaces right when a lies along
    // x.
    if (d <= -1.0f + 1e-7f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-8f)
            axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    const Vector3 c = Vector3::Cross(a, b);
    // Vector length sin and w = 1 + cos are in the ratio tan(angle / 2), so normalizing yields the
    // half angle without trigonometry. From x to y this is (0, 0, 1, 1), which becomes 0.7071 in z
    // and w.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t)
{
    float d = Dot(a, b);
    // Flipping the sign of b keeps its rotation but makes the blend take the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Nearly equal rotations make sin(theta) close to zero, so a normalized straight blend
    // replaces the division by it.
    if (d > 0.9995f) {
        return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
    }
    const float theta = std::acos(std::min(d, 1.0f));
    const float s = std::sin(theta);
    const float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Cheaper than Slerp and follows the same path, but the turning speed varies along the way.
Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    t = Mathf::Clamp01(t);
    if (Dot(a, b) < 0)
        b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegrees)
{
    const float angle = Angle(from, to);
    if (angle == 0)
        return to;
    // With 90 degrees to go and a limit of 30, t is 1/3; capping at 1 prevents overshoot. A
    // negative limit gives a negative t and turns away from the target.
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / angle));
}

Quaternion Quaternion::Inverse(Quaternion q)
{
    const float n = Dot(q, q);
    if (n == 0)
        return identity();
    // Dividing by the squared length makes this a true inverse for non-unit quaternions too.
    return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(Quaternion q)
{
    const float n = std::sqrt(Dot(q, q));
    if (n < 1e-12f)
        return identity();
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

float Quaternion::Angle(Quaternion a, Quaternion b)
{
    const float d = std::min(std::fabs(Dot(a, b)), 1.0f);
    // Angles below about 0.16 degrees are reported as 0, which makes RotateTowards land exactly on
    // its target.
    return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
}

Vector3 Quaternion::eulerAngles() const
{
    const Matrix4x4 m = Matrix4x4::Rotate(Normalize(*this));
    // R = Ry Rx Rz: m12 = -sin x, m02 / m22 = tan y, m10 / m11 = tan z.
    const float sx = std::clamp(-m(1, 2), -1.0f, 1.0f);
    // asin returns -90 to 90 degrees, so after wrapping, x lies in 0 to 90 or 270 to 360.
    float x = std::asin(sx), y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m(0, 2), m(2, 2));
        z = std::atan2(m(1, 0), m(1, 1));
    } else {
        // Gimbal lock: heading takes all of the yaw-roll freedom.
        y = std::atan2(-m(2, 0), m(0, 0));
        z = 0;
    }
    return {Wrap360(x * Mathf::Rad2Deg), Wrap360(y * Mathf::Rad2Deg), Wrap360(z * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const
{
    const Quaternion q = Normalize(*this);
    degrees = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    // This is the sine of the half angle. Near zero there is no rotation and the axis is
    // undefined, so right is returned.
    const float s = std::sqrt(std::max(0.0f, 1.0f - q.w * q.w));
    axis = s < 1e-6f ? Vector3::right() : Vector3(q.x / s, q.y / s, q.z / s);
}

Quaternion operator*(Quaternion a, Quaternion b)
{
    // The product applies b first and then a, and swapping them generally gives a different
    // rotation.
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Vector3 operator*(Quaternion q, Vector3 v)
{
    // v' = v + 2w (u x v) + 2 u x (u x v)
    const Vector3 u(q.x, q.y, q.z);
    // Sharing this cross product between both terms avoids two quaternion products. The formula
    // holds only for unit q.
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}

// The test assumes unit quaternions; an all-zero one does not even equal itself.
bool operator==(Quaternion a, Quaternion b) { return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-6f; }

} // namespace eng

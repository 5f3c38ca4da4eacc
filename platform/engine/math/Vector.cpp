#include "platform/engine/math/Vector.h"

#include <algorithm>
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Quaternion.h"

namespace eng {

namespace {
constexpr float NORMALIZE_MIN = 1e-5f;
}

Vector2 Vector2::normalized() const
{
    const float m = magnitude();
    return m > NORMALIZE_MIN ? *this / m : zero();
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector2 Vector2::MoveTowards(Vector2 cur, Vector2 target, float maxDelta)
{
    const Vector2 d = target - cur;
    const float m = d.magnitude();
    if (m <= maxDelta || m == 0)
        return target;
    return cur + d / m * maxDelta;
}

float Vector2::Angle(Vector2 from, Vector2 to)
{
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f)
        return 0;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector2::SignedAngle(Vector2 from, Vector2 to)
{
    const float s = from.x * to.y - from.y * to.x;
    return Angle(from, to) * (s >= 0 ? 1.0f : -1.0f);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength)
{
    const float sq = v.sqrMagnitude();
    return sq > maxLength * maxLength ? v / std::sqrt(sq) * maxLength : v;
}

Vector2 Vector2::Reflect(Vector2 dir, Vector2 normal) { return dir - normal * (2.0f * Dot(dir, normal)); }

Vector3 Vector3::normalized() const
{
    const float m = magnitude();
    return m > NORMALIZE_MIN ? *this / m : zero();
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    const float ma = a.magnitude(), mb = b.magnitude();
    if (ma < NORMALIZE_MIN || mb < NORMALIZE_MIN)
        return LerpUnclamped(a, b, t);
    const Vector3 na = a / ma, nb = b / mb;
    const float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    const float theta = std::acos(dot) * t;
    Vector3 rel = (nb - na * dot);
    if (rel.sqrMagnitude() < 1e-12f)
        return LerpUnclamped(a, b, t);
    rel.Normalize();
    return (na * std::cos(theta) + rel * std::sin(theta)) * (ma + (mb - ma) * t);
}

Vector3 Vector3::MoveTowards(Vector3 cur, Vector3 target, float maxDelta)
{
    const Vector3 d = target - cur;
    const float m = d.magnitude();
    if (m <= maxDelta || m == 0)
        return target;
    return cur + d / m * maxDelta;
}

Vector3 Vector3::RotateTowards(Vector3 cur, Vector3 target, float maxRadians, float maxMagnitude)
{
    const float mc = cur.magnitude(), mt = target.magnitude();
    const float angle = Angle(cur, target) * Mathf::Deg2Rad;
    const float newMag = Mathf::MoveTowards(mc, mt, maxMagnitude);
    if (angle < 1e-6f || mc < NORMALIZE_MIN)
        return target.normalized() * newMag;
    const float t = std::min(1.0f, maxRadians / angle);
    return Slerp(cur.normalized(), target.normalized(), t).normalized() * newMag;
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f)
        return 0;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis)
{
    const float a = Angle(from, to);
    return Dot(axis, Cross(from, to)) < 0 ? -a : a;
}

Vector3 Vector3::Project(Vector3 v, Vector3 n)
{
    const float sq = n.sqrMagnitude();
    return sq < 1e-15f ? zero() : n * (Dot(v, n) / sq);
}

Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 n) { return v - Project(v, n); }
Vector3 Vector3::Reflect(Vector3 dir, Vector3 n) { return dir - n * (2.0f * Dot(dir, n)); }

Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength)
{
    const float sq = v.sqrMagnitude();
    return sq > maxLength * maxLength ? v / std::sqrt(sq) * maxLength : v;
}

Vector3 Vector3::SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    return {Mathf::SmoothDamp(cur.x, target.x, velocity.x, smoothTime, maxSpeed, deltaTime),
            Mathf::SmoothDamp(cur.y, target.y, velocity.y, smoothTime, maxSpeed, deltaTime),
            Mathf::SmoothDamp(cur.z, target.z, velocity.z, smoothTime, maxSpeed, deltaTime)};
}

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t)
{
    t = Mathf::Clamp01(t);
    return a + (b - a) * t;
}

// ---------------------------------------------------------------- Mathf

float Mathf::DeltaAngle(float current, float target)
{
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Mathf::MoveTowards(float cur, float target, float maxDelta)
{
    if (std::fabs(target - cur) <= maxDelta)
        return target;
    return cur + Sign(target - cur) * maxDelta;
}

float Mathf::MoveTowardsAngle(float cur, float target, float maxDelta)
{
    const float d = DeltaAngle(cur, target);
    if (-maxDelta < d && d < maxDelta)
        return target;
    return MoveTowards(cur, cur + d, maxDelta);
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float Mathf::SmoothDamp(float cur, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = cur - target;
    const float original = target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = cur - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    if ((original - cur > 0.0f) == (out > original)) {
        out = original;
        velocity = (out - original) / deltaTime;
    }
    return out;
}

float Mathf::PingPong(float t, float length)
{
    t = Repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

int Mathf::NextPowerOfTwo(int v)
{
    if (v <= 1)
        return 1;
    int p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

int Mathf::ClosestPowerOfTwo(int v)
{
    if (v <= 1)
        return 1;
    const int hi = NextPowerOfTwo(v);
    const int lo = hi >> 1;
    return (v - lo) < (hi - v) ? lo : hi;
}

} // namespace eng

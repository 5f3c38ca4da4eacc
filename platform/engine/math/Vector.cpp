/*
 * Implements the longer vector operations and the scalar Mathf helpers they lean on:
 * interpolation, stepping towards a target, angles, projection, damping and gradient noise. The
 * functions keep no state; damping carries its velocity in a variable the caller owns and passes
 * back on the next step. Degenerate input such as zero-length vectors is mostly caught by small
 * thresholds before a division, and cosines are clamped before acos.
 */
#include "platform/engine/math/Vector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Quaternion.h"

namespace eng {

namespace {
// Vectors of this length or shorter normalize to zero instead of being divided by a tiny, noisy
// length.
constexpr float NORMALIZE_MIN = 1e-5f;
}

Vector2 Vector2::normalized() const
{
    const float m = magnitude();
    return m > NORMALIZE_MIN ? *this / m : zero();
}

Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Steps along the straight line and never passes the target. From (0,0) to (3,4) with maxDelta 2
// the distance is 5, giving (1.2, 1.6). A negative maxDelta moves away from the target, and the m
// == 0 test then prevents a division by zero.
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
    // Rounding can push the cosine slightly past 1 for parallel vectors, and acos would then
    // return NaN; hence the clamp.
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// The sign comes from the 2D cross product: (1,0) to (0,1) gives s = 1 and +90. Exactly opposite
// vectors give s = 0 and count as +180.
float Vector2::SignedAngle(Vector2 from, Vector2 to)
{
    const float s = from.x * to.y - from.y * to.x;
    return Angle(from, to) * (s >= 0 ? 1.0f : -1.0f);
}

Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength)
{
    const float sq = v.sqrMagnitude();
    // Comparing squares avoids the square root unless the vector really has to be shortened.
    return sq > maxLength * maxLength ? v / std::sqrt(sq) * maxLength : v;
}

// The normal must have unit length, because the formula does not divide by its square. (1,-1)
// against (0,1) has dot -1 and becomes (1,1).
Vector2 Vector2::Reflect(Vector2 dir, Vector2 normal) { return dir - normal * (2.0f * Dot(dir, normal)); }

Vector3 Vector3::normalized() const
{
    const float m = magnitude();
    return m > NORMALIZE_MIN ? *this / m : zero();
}

Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }

// Turns the direction at a constant rate while the length changes linearly. Halfway from (1,0,0)
// to (0,2,0) the angle is 45 degrees and the length 1.5, about (1.06, 1.06, 0).
Vector3 Vector3::Slerp(Vector3 a, Vector3 b, float t)
{
    t = Mathf::Clamp01(t);
    const float ma = a.magnitude(), mb = b.magnitude();
    if (ma < NORMALIZE_MIN || mb < NORMALIZE_MIN)
        return LerpUnclamped(a, b, t);
    const Vector3 na = a / ma, nb = b / mb;
    const float dot = Mathf::Clamp(Dot(na, nb), -1.0f, 1.0f);
    const float theta = std::acos(dot) * t;
    // The part of nb perpendicular to na; once normalized, the two span the plane of rotation. For
    // parallel or opposite directions it almost vanishes and defines no plane, so the blend falls
    // back to a straight line.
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

// Direction and length approach the target separately, each under its own limit. A near-zero cur
// has no direction to turn from, so it takes the target's direction at once while the length still
// grows by at most maxMagnitude.
Vector3 Vector3::RotateTowards(Vector3 cur, Vector3 target, float maxRadians, float maxMagnitude)
{
    const float mc = cur.magnitude(), mt = target.magnitude();
    const float angle = Angle(cur, target) * Mathf::Deg2Rad;
    const float newMag = Mathf::MoveTowards(mc, mt, maxMagnitude);
    if (angle < 1e-6f || mc < NORMALIZE_MIN)
        return target.normalized() * newMag;
    const float t = std::min(1.0f, maxRadians / angle);
    // Slerp may have taken its straight-line path, whose result is not unit length, so it is
    // normalized again before scaling.
    return Slerp(cur.normalized(), target.normalized(), t).normalized() * newMag;
}

float Vector3::Angle(Vector3 from, Vector3 to)
{
    const float denom = std::sqrt(from.sqrMagnitude() * to.sqrMagnitude());
    if (denom < 1e-15f)
        return 0;
    return std::acos(Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * Mathf::Rad2Deg;
}

// The axis only decides the sign: from x to y the cross product points along +z, so axis (0,0,1)
// gives +90 and (0,0,-1) gives -90.
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis)
{
    const float a = Angle(from, to);
    return Dot(axis, Cross(from, to)) < 0 ? -a : a;
}

// Dividing by the squared length means n need not be a unit vector: (3,4,0) onto (2,0,0) is 2 * 6
// / 4 = 3 along x. A near-zero n gives zero, so ProjectOnPlane then returns v unchanged.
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

// Each axis is damped on its own, so maxSpeed limits the axes separately and the combined speed of
// a diagonal move can be higher.
Vector3 Vector3::SmoothDamp(Vector3 cur, Vector3 target, Vector3& velocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    return {Mathf::SmoothDamp(cur.x, target.x, velocity.x, smoothTime, maxSpeed, deltaTime),
            Mathf::SmoothDamp(cur.y, target.y, velocity.y, smoothTime, maxSpeed, deltaTime),
            Mathf::SmoothDamp(cur.z, target.z, velocity.z, smoothTime, maxSpeed, deltaTime)};
}

Vector2 Vector2::SmoothDamp(Vector2 cur, Vector2 target, Vector2& velocity, float smoothTime, float maxSpeed,
                            float deltaTime)
{
    return {Mathf::SmoothDamp(cur.x, target.x, velocity.x, smoothTime, maxSpeed, deltaTime),
            Mathf::SmoothDamp(cur.y, target.y, velocity.y, smoothTime, maxSpeed, deltaTime)};
}

Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t)
{
    t = Mathf::Clamp01(t);
    return a + (b - a) * t;
}

// ---------------------------------------------------------------- Mathf

float Mathf::DeltaAngle(float current, float target)
{
    // Going from 350 to 10, -340 wraps to 20; going from 10 to 350, 340 becomes -20. A half turn
    // stays +180.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

// The result is not wrapped back: halfway from 350 to 10 is 360.
float Mathf::LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float Mathf::MoveTowards(float cur, float target, float maxDelta)
{
    if (std::fabs(target - cur) <= maxDelta)
        return target;
    return cur + Sign(target - cur) * maxDelta;
}

// Within reach it returns target itself, otherwise a value counted on from cur that may pass 360.
// From 350 to 10 a step of 5 gives 355, a step of 30 gives 10, and a step of exactly 20 gives 370.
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
    // The cubic 3t^2 - 2t^3 has zero slope at both ends; t = 0.25 becomes 0.15625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Follows the target like a critically damped spring. The caller must keep velocity between calls,
// since it is both read and updated. From 0 to 10 at rest, with smoothTime 1, deltaTime 0.5 and no
// effective speed limit, e is about 0.368, the result about 2.63 and the new velocity about 7.37.
float Mathf::SmoothDamp(float cur, float target, float& velocity, float smoothTime, float maxSpeed, float deltaTime)
{
    // Written as a negation so that a NaN smoothTime also jumps straight to the target.
    if (!(smoothTime > 0.0f)) {
        velocity = 0.0f;
        return target;
    }
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // A rational approximation of exp(-x), the decay over this step.
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = cur - target;
    const float original = target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = cur - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // The step has reached or crossed the real target, so the result is pinned there instead of
    // swinging past.
    if ((original - cur > 0.0f) == (out > original)) {
        out = original;
        velocity = (out - original) / deltaTime;
    }
    return out;
}

namespace {
// Ken Perlin's reference permutation, repeated so lookups need no wrap.
constexpr std::uint8_t PERM[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The mask wraps the index, so sums up to 255 + 255 + 1 = 511 stay inside the table.
int Perm(int i) { return PERM[i & 255]; }
// Maps 0 to 0, 0.5 to 0.5 and 1 to 1 with flat first and second derivatives at the ends, so
// neighbouring noise cells join without visible seams.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }
// The low three hash bits choose one of eight directions; the result is its dot product with the
// offset from that corner.
double Grad2(int hash, double x, double y)
{
    switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
    }
}
} // namespace

// Hashes the four corners of the cell, takes each corner's gradient value and blends them along x,
// then y. At whole-number coordinates the nearest offset is zero, so the result is exactly 0.5.
float Mathf::PerlinNoise(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return 0.5f;
    const double fx = std::floor(static_cast<double>(x));
    const double fy = std::floor(static_cast<double>(y));
    // The lattice repeats every 256 cells, so only the low bits of the cell matter.
    const int xi = static_cast<int>(std::fmod(fx, 256.0) + 256.0) & 255;
    // fmod keeps the sign, so 256 is added before masking: row -1 becomes 255, next to row 0 as
    // the repeat requires.
    const int yi = static_cast<int>(std::fmod(fy, 256.0) + 256.0) & 255;
    const double dx = static_cast<double>(x) - fx;
    const double dy = static_cast<double>(y) - fy;
    const double u = Fade(dx);
    const double v = Fade(dy);
    const int aa = Perm(Perm(xi) + yi);
    const int ab = Perm(Perm(xi) + yi + 1);
    const int ba = Perm(Perm(xi + 1) + yi);
    const int bb = Perm(Perm(xi + 1) + yi + 1);
    const double x1 = Grad2(aa, dx, dy) + u * (Grad2(ba, dx - 1, dy) - Grad2(aa, dx, dy));
    const double x2 = Grad2(ab, dx, dy - 1) + u * (Grad2(bb, dx - 1, dy - 1) - Grad2(ab, dx, dy - 1));
    const double n = x1 + v * (x2 - x1);
    return Clamp01(static_cast<float>((n + 1.0) / 2.0));
}

float Mathf::PingPong(float t, float length)
{
    t = Repeat(t, length * 2.0f);
    // Folds the second half of each period back: for length 5, t = 7 gives 5 - 2 = 3.
    return length - std::fabs(t - length);
}

int Mathf::NextPowerOfTwo(int v)
{
    if (v <= 1)
        return 1;
    int p = 1;
    // Stopping at 1 << 30 keeps the shift from overflowing int; larger inputs return that value.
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
    // Ties go up: 5 gives 4, but 6 lies midway between 4 and 8 and gives 8.
    return (v - lo) < (hi - v) ? lo : hi;
}

} // namespace eng

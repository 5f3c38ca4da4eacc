/*
 * Stateless scalar helpers, many of them thin wrappers over the standard library. The inline ones
 * build on each other: Clamp01 underlies Lerp and InverseLerp, and Clamp also guards Repeat
 * against rounding. The float-to-int versions round first and cast afterwards, so the value must
 * fit in an int.
 */
#pragma once
// Scalar maths with the engine's conventions.
// - Approximately(a, b): |b - a| < max(1e-6 * max(|a|, |b|), 8 * Epsilon).
// - Clamp: v < min gives min, else v > max gives max (so min > max gives min for small v).
// - Round halves to even. Sign(0) is 1.
#include <cmath>
#include <limits>

namespace eng {

struct Mathf {
    static constexpr float PI = 3.14159265358979f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive float, not the gap between 1 and the next float; it is far too small
    // to serve as a general tolerance.
    static constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static bool Approximately(float a, float b)
    {
        // The tolerance is relative: 1 and 1.0000005 match, but 0 and 1e-20 do not. The Epsilon
        // term lets 0 equal 0, since the test is a strict less-than and the relative part is then
        // 0. Two equal infinities do not match, because their difference is NaN.
        return std::fabs(b - a) < std::fmax(1e-6f * std::fmax(std::fabs(a), std::fabs(b)), Epsilon * 8);
    }
    // A NaN v fails both comparisons and comes back as NaN.
    static float Clamp(float v, float mn, float mx) { return v < mn ? mn : (v > mx ? mx : v); }
    static int Clamp(int v, int mn, int mx) { return v < mn ? mn : (v > mx ? mx : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    // Equal ends return 0 rather than dividing by zero. A reversed range works too: from 10 to 0,
    // the value 2.5 gives -7.5 / -10 = 0.75.
    static float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
    static float LerpAngle(float a, float b, float t);
    static float DeltaAngle(float current, float target);
    static float MoveTowards(float cur, float target, float maxDelta);
    static float MoveTowardsAngle(float cur, float target, float maxDelta);
    static float SmoothStep(float from, float to, float t);
    // Critically damped (omega = 2 / smoothTime); smoothTime <= 0 lands on the target with zero velocity.
    static float SmoothDamp(float cur, float target, float& velocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    // Improved gradient noise on a fixed lattice, in [0, 1]; non-finite input gives 0.5.
    static float PerlinNoise(float x, float y);
    // Using floor rather than fmod keeps negative input in range: for t = -1 and length 3, floor
    // gives -1 and the result is -1 + 3 = 2. The clamp catches results that rounding pushes just
    // outside. The length must not be zero.
    static float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
    static float PingPong(float t, float length);
    static float Round(float v) { return std::nearbyint(v); } // default rounding mode: halves to even
    // 2.5 gives 2 and 3.5 gives 4.
    static int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
    static float Floor(float v) { return std::floor(v); }
    // The floor matters below zero: -0.5 gives -1, where a plain cast would give 0.
    static int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
    static float Ceil(float v) { return std::ceil(v); }
    static int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
    static float Abs(float v) { return std::fabs(v); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    // When either argument is NaN the comparison is false and b is returned, so the order of
    // arguments matters; Max behaves the same way.
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    static float Sqrt(float v) { return std::sqrt(v); }
    static float Pow(float v, float p) { return std::pow(v, p); }
    static float Exp(float v) { return std::exp(v); }
    static float Log(float v) { return std::log(v); }
    static float Log(float v, float base) { return std::log(v) / std::log(base); }
    static float Log10(float v) { return std::log10(v); }
    static float Sin(float v) { return std::sin(v); }
    static float Cos(float v) { return std::cos(v); }
    static float Tan(float v) { return std::tan(v); }
    static float Asin(float v) { return std::asin(v); }
    static float Acos(float v) { return std::acos(v); }
    static float Atan(float v) { return std::atan(v); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    // A power of two has a single bit set, which v - 1 clears: 8 & 7 is 0, but 6 & 5 is 4. The v >
    // 0 test rejects zero and negatives.
    static bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }
    static int NextPowerOfTwo(int v);
    static int ClosestPowerOfTwo(int v);
};

} // namespace eng

#pragma once
// Seeded random numbers. RandomGenerator is a value (xorshift128); Random is the current host's generator
// (seeded from the host's config seed unless InitState is called). Main thread only.
#include <cstdint>
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Vector.h"

namespace eng {

class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 1) { Seed(seed); }
    void Seed(std::uint32_t seed);
    std::uint32_t NextU32();
    float value(); // [0, 1]
    float Range(float minInclusive, float maxInclusive);
    int Range(int minInclusive, int maxExclusive); // min when max <= min
    Vector2 insideUnitCircle();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();
    Quaternion rotation();

private:
    std::uint32_t s_[4];
};

class Random {
public:
    static void InitState(int seed);
    static float value();
    static float Range(float minInclusive, float maxInclusive);
    static int Range(int minInclusive, int maxExclusive);
    static Vector2 insideUnitCircle();
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Quaternion rotation();
    static RandomGenerator& Generator();
};

} // namespace eng

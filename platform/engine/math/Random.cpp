/*
 * Turns a 32-bit seed into a repeatable stream of numbers and shapes it into ranges, points and
 * rotations. Seed fills the four state words and NextU32 advances them; the other draws all go
 * through it, so the order of calls decides the results. The static Random functions share one
 * generator held by the current host.
 */
#include "platform/engine/math/Random.h"

#include <cmath>
#include "platform/engine/host/HostImpl.h"
#include "platform/engine/math/Mathf.h"

namespace eng {

void RandomGenerator::Seed(std::uint32_t seed)
{
    // splitmix-style spread so nearby seeds give unrelated streams
    std::uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    for (auto& s : s_) {
        z += 0x9E3779B97F4A7C15ull;
        std::uint64_t x = z;
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        s = static_cast<std::uint32_t>(x ^ (x >> 31));
    }
    // With all four words zero the shifts and xors would yield zero forever, so one word is forced
    // non-zero.
    if ((s_[0] | s_[1] | s_[2] | s_[3]) == 0)
        s_[0] = 1;
}

std::uint32_t RandomGenerator::NextU32()
{
    std::uint32_t t = s_[3];
    const std::uint32_t s = s_[0];
    s_[3] = s_[2];
    s_[2] = s_[1];
    s_[1] = s;
    t ^= t << 11;
    t ^= t >> 8;
    s_[0] = t ^ s ^ (s >> 19);
    return s_[0];
}

// Keeps 23 bits, which a float holds exactly; both 0 and 1 can occur.
float RandomGenerator::value() { return static_cast<float>(NextU32() & 0x7FFFFF) / static_cast<float>(0x7FFFFF); }

float RandomGenerator::Range(float mn, float mx) { return mn + (mx - mn) * value(); }

int RandomGenerator::Range(int mn, int mx)
{
    if (mx <= mn)
        return mn;
    // 64-bit arithmetic keeps extreme bounds from overflowing. For -5 to 5 the span is 10, so a
    // draw of 27 gives 27 % 10 = 7 and returns 2.
    const std::uint32_t span = static_cast<std::uint32_t>(static_cast<std::int64_t>(mx) - mn);
    return static_cast<int>(mn + static_cast<std::int64_t>(NextU32() % span));
}

Vector2 RandomGenerator::insideUnitCircle()
{
    // Redraws from the enclosing square until a point falls in the circle, so one call uses a
    // varying number of draws.
    for (;;) {
        const Vector2 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.sqrMagnitude() <= 1.0f)
            return v;
    }
}

Vector3 RandomGenerator::insideUnitSphere()
{
    for (;;) {
        const Vector3 v(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (v.sqrMagnitude() <= 1.0f)
            return v;
    }
}

Vector3 RandomGenerator::onUnitSphere()
{
    for (;;) {
        const Vector3 v = insideUnitSphere();
        // Rejects points near the centre, so the length is well above the limit under which
        // normalized() returns zero.
        if (v.sqrMagnitude() > 1e-6f)
            return v.normalized();
    }
}

Quaternion RandomGenerator::rotation()
{
    return Quaternion::Euler(Range(0.0f, 360.0f), Range(0.0f, 360.0f), Range(0.0f, 360.0f));
}

RandomGenerator& Random::Generator() { return CurrentImpl().random; }
void Random::InitState(int seed) { Generator().Seed(static_cast<std::uint32_t>(seed)); }
float Random::value() { return Generator().value(); }
float Random::Range(float a, float b) { return Generator().Range(a, b); }
int Random::Range(int a, int b) { return Generator().Range(a, b); }
Vector2 Random::insideUnitCircle() { return Generator().insideUnitCircle(); }
Vector3 Random::insideUnitSphere() { return Generator().insideUnitSphere(); }
Vector3 Random::onUnitSphere() { return Generator().onUnitSphere(); }
Quaternion Random::rotation() { return Generator().rotation(); }

} // namespace eng

#pragma once
// A curve of keyframes (time, value, in- and out-tangent), evaluated as cubic Hermite between keys.
// - Keys are kept sorted by time; a key at an existing time replaces nothing and is refused by AddKey.
// - Evaluate clamps outside the keys (first or last value); no keys gives 0. An infinite tangent on either
//   side of a segment holds the left key's value (a step).
// - A plain value; any thread for a curve the caller owns.
#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

namespace eng {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;

    constexpr Keyframe() = default;
    constexpr Keyframe(float time, float value, float inTangent = 0.0f, float outTangent = 0.0f)
        : time(time), value(value), inTangent(inTangent), outTangent(outTangent) {}
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    AnimationCurve(std::initializer_list<Keyframe> keys) { SetKeys(keys); }
    explicit AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // A straight line: both tangents equal the slope.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // Flat tangents at both ends.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);

    const std::vector<Keyframe>& keys() const { return keys_; }
    // Replaces the keys, sorted by time (stable for equal times).
    void SetKeys(std::vector<Keyframe> keys);
    int length() const { return static_cast<int>(keys_.size()); }
    const Keyframe& operator[](int i) const { return keys_.at(static_cast<std::size_t>(i)); }
    // Inserts in time order; the index, or -1 when a key already has that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    void RemoveKey(int index);

    float Evaluate(float time) const;

private:
    std::vector<Keyframe> keys_;
};

} // namespace eng

#pragma once
// Queries on particle systems, animation clips, curves and animators.
// - Main thread only for engine objects. Null arguments give the neutral answer (0, false, nothing done).
#include <cstdint>

namespace eng {
class ParticleSystem;
class AnimationClip;
class AnimationCurve;
class Animator;
} // namespace eng

namespace orn {

struct ParticleSystemExtension {
    // Simulates the system with its children from its start up to its current time + deltaTime.
    static void UpdateWithDeltaTime(eng::ParticleSystem* ps, float deltaTime);
    // Current time at or past the main duration.
    static bool IsEnd(const eng::ParticleSystem* ps);
};

struct AnimationClipExtension {
    // The clip's length divided by its frame rate, rounded up; 0 when the frame rate is not positive.
    static int TotalFrames(const eng::AnimationClip* clip);
};

struct AnimationCurveExtension {
    // The time of the last key; 0 for a null curve or one without keys.
    static float GetTimeLength(const eng::AnimationCurve* curve);
};

struct AnimatorExtension {
    // Whether a parameter has that name hash (Animator::StringToHash).
    static bool hasParameters(const eng::Animator* animator, std::int32_t hash);
};

} // namespace orn

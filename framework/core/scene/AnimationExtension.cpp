/*
 * Answers small queries on engine animation objects and advances particle systems by hand. The
 * functions keep no state between calls, and each deals with null before it touches the engine
 * object.
 */
#include "framework/core/scene/AnimationExtension.h"

#include <cmath>
#include <limits>

#include "platform/engine/anim/AnimationClip.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/ParticleSystem.h"

namespace orn {

void ParticleSystemExtension::UpdateWithDeltaTime(eng::ParticleSystem* ps, float deltaTime) {
    if (ps == nullptr) return;
    // The restart makes the first argument a total, not a step: at time 2.0 with a deltaTime of
    // 0.5 it is 2.5.
    ps->Simulate(ps->time + deltaTime, true, true);
}

bool ParticleSystemExtension::IsEnd(const eng::ParticleSystem* ps) {
    return ps != nullptr && ps->time >= ps->main.duration;
}

int AnimationClipExtension::TotalFrames(const eng::AnimationClip* clip) {
    // Written as a negated comparison so that a NaN frame rate also gives 0.
    if (clip == nullptr || !(clip->frameRate > 0.0f)) return 0;
    // Divided, not multiplied: the game's frame counts depend on this form.
    const double frames = std::ceil(static_cast<double>(clip->length / clip->frameRate));
    // Converting a double outside int's range is undefined behaviour, so such results become 0
    // first.
    if (!std::isfinite(frames) || frames > std::numeric_limits<int>::max() || frames < 0) return 0;
    return static_cast<int>(frames);
}

float AnimationCurveExtension::GetTimeLength(const eng::AnimationCurve* curve) {
    if (curve == nullptr || curve->length() == 0) return 0.0f;
    return curve->keys().back().time;
}

bool AnimatorExtension::hasParameters(const eng::Animator* animator, std::int32_t hash) {
    if (animator == nullptr) return false;
    for (const auto& p : animator->parameters) {
        if (p.nameHash == hash) return true;
    }
    return false;
}

} // namespace orn

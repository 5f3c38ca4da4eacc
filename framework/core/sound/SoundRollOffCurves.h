#pragma once
// The roll-off curve shared by every multi player: a data asset with one curve over distance / max
// distance. JSON form: {"curve":[{"time":0,"value":1,"inTangent":-1,"outTangent":-1}, ...]}.
// - A plain value; Parse never throws (null for a text that is not such an object).
#include <memory>
#include <string_view>

#include "platform/engine/anim/AnimationCurve.h"

namespace orn {

struct SoundRollOffCurves {
    static constexpr const char* PATH = "animation/snd_rolloff_config";
    eng::AnimationCurve curve;

    static std::unique_ptr<SoundRollOffCurves> Parse(std::string_view json);
};

} // namespace orn

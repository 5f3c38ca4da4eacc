#pragma once
// Sound cues read from table JSON. A cue with an empty name plays nothing.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "framework/core/sound/AFXControlParam.h"

namespace skarn {

// The one cue record, shared with the framework's sound services.
using AFXControlParam = orn::AFXControlParam;

// Base of the cue sets; an AFXParam that is neither kind has nothing to play.
struct AFXParam {
    virtual ~AFXParam() = default;
};

struct BaseAFX : AFXParam {
    AFXControlParam afx_shock;
    AFXControlParam afx_destroyed;
};

struct DestructibleBarrierAFX : AFXParam {
    AFXControlParam afx_destroyed;
};

// Fill from a JSON object; members that are absent, of the wrong type or in a non-object keep their values.
void FromJson(const nlohmann::json& j, AFXControlParam& out);
void FromJson(const nlohmann::json& j, BaseAFX& out);
void FromJson(const nlohmann::json& j, DestructibleBarrierAFX& out);

} // namespace skarn

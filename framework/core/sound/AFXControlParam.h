#pragma once
// One sound cue: the clip name, a loop flag, a volume and a delay in seconds.
// - A plain value. A cue with an empty name plays nothing.
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace orn {

struct AFXControlParam {
    std::string name;
    bool loop = false;
    float volume = 1.0f;
    float delay = 0.0f;
};

// Fills `out` from the members "name", "loop", "volume" and "delay" of a JSON object; absent members and
// members of the wrong type keep their values; a non-object changes nothing.
void ReadAFXControlParam(const nlohmann::json& j, AFXControlParam& out);

} // namespace orn

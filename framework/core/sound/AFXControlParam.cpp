/*
 * Copies a sound cue out of parsed JSON, testing each member's type before get, which would
 * otherwise throw on a mismatch.
 */
#include "framework/core/sound/AFXControlParam.h"

#include <nlohmann/json.hpp>

namespace orn {

void ReadAFXControlParam(const nlohmann::json& j, AFXControlParam& out) {
    if (!j.is_object()) return;
    if (auto it = j.find("name"); it != j.end() && it->is_string()) out.name = it->get<std::string>();
    if (auto it = j.find("loop"); it != j.end() && it->is_boolean()) out.loop = it->get<bool>();
    // is_number also accepts integers, so a volume written as 1 is read as 1.0f.
    if (auto it = j.find("volume"); it != j.end() && it->is_number()) out.volume = it->get<float>();
    if (auto it = j.find("delay"); it != j.end() && it->is_number()) out.delay = it->get<float>();
}

} // namespace orn

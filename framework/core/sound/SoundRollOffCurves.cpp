/*
 * Turns JSON text into a roll-off curve, building the result last so that a rejected text yields
 * no half-filled object.
 */
#include "framework/core/sound/SoundRollOffCurves.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace orn {

std::unique_ptr<SoundRollOffCurves> SoundRollOffCurves::Parse(std::string_view json) {
    // With exceptions turned off, malformed text comes back as a discarded value.
    const nlohmann::json j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return nullptr;
    auto it = j.find("curve");
    if (it == j.end() || !it->is_array()) return nullptr;
    std::vector<eng::Keyframe> keys;
    for (const auto& k : *it) {
        if (!k.is_object()) return nullptr;
        eng::Keyframe kf;
        // A missing or non-numeric field keeps the Keyframe default, whereas an entry that is not
        // an object rejects the whole text.
        auto num = [&k](const char* name, float& out) {
            auto f = k.find(name);
            if (f != k.end() && f->is_number()) out = f->get<float>();
        };
        num("time", kf.time);
        num("value", kf.value);
        num("inTangent", kf.inTangent);
        num("outTangent", kf.outTangent);
        keys.push_back(kf);
    }
    auto out = std::make_unique<SoundRollOffCurves>();
    out->curve.SetKeys(std::move(keys));
    return out;
}

} // namespace orn

// Hostile sound configuration and roll-off texts: every line either stores a pair or is skipped, every cue
// text parses or gives the default, a curve text parses or is refused; nothing escapes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "framework/core/sound/AFXControlParam.h"
#include "framework/core/sound/GlobalSoundConf.h"
#include "framework/core/sound/SoundRollOffCurves.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto table = orn::GlobalSoundConf::Parse(text);
    for (const auto& [key, value] : table) {
        if (key.empty() || value.empty()) __builtin_trap();
        orn::AFXControlParam p;
        orn::ReadAFXControlParam(nlohmann::json::parse(value, nullptr, false), p);
    }
    if (auto curves = orn::SoundRollOffCurves::Parse(text)) (void)curves->curve.Evaluate(0.5f);
    return 0;
}

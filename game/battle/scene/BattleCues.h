#pragma once
// Small helpers of the element, ball and gem components: cues on the battle sound player ("BATTLE_MULTI")
// and events on the game manager's bus. A cue with an empty name, or no player or bus, does nothing.
// - Main thread only.
#include <string_view>

#include "framework/core/sound/AFXControlParam.h"
#include "platform/engine/math/Vector.h"

namespace eng {
class SceneObject;
}
namespace orn {
class Event;
}

namespace skarn::battle_cues {

// Once (not looped), at a point.
void PlayAt(const orn::AFXControlParam& cue, eng::Vector3 pos);
// On an object, looped or not.
void PlayOn(const orn::AFXControlParam& cue, eng::SceneObject* go, bool loop);
void StopOn(std::string_view name, eng::SceneObject* go);
// The global sound configuration's cue under `key`, once at a point.
void PlayKeyAt(std::string_view key, eng::Vector3 pos);
void Emit(const orn::Event& e);
void EmitGeneral(std::string_view name);

} // namespace skarn::battle_cues

#pragma once
// The scene's ear: a marker on the main camera's object. The first enabled listener (in enable order) is
// the one EffectiveVolume measures distances from.
// - Main thread only.
#include "platform/engine/scene/Component.h"

namespace eng {

class AudioListener : public Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;

    // The listener that hears, or null.
    static AudioListener* Current();
};

} // namespace eng

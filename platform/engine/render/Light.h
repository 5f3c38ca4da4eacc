#pragma once
// A scene light: a marker whose transform gives the light's direction. Nothing is lit headless.
// - Prefab trees name it "Light". Main thread only.
#include "platform/engine/scene/Component.h"

namespace eng {

class Light : public Component {};

} // namespace eng

#pragma once
// The scene's ear: a marker on the main camera's object. Only its enabled flag for now; playback reads it.
#include "platform/engine/scene/Component.h"

namespace eng {

class AudioListener : public Behaviour {};

} // namespace eng

#pragma once
// The base of the toolkit's components: a behaviour (kept as its own name for code that derives from it).
#include "platform/engine/scene/Component.h"

namespace eng {

using UIBehaviour = Behaviour;

} // namespace eng

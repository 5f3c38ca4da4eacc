#pragma once
// A font stand-in: an engine object known by its display name. The headless text metric ignores fonts, so
// a font only travels with the texts that use it.
// - Main thread only, like every engine object. Shared: a text keeps the font it was given alive.
#include <string>
#include <string_view>

#include "platform/engine/scene/Object.h"

namespace eng {

class Font : public Object {
public:
    Font() = default;
    explicit Font(std::string_view displayName) { SetName(displayName); }
};

} // namespace eng

/*
 * Formats a physics vector as text for people to read.
 */
#include "game/battle/physics/phxTypes.h"

#include "framework/core/log/Format.h"

namespace skarn {

std::string phxVect3::ToString() const { return orn::Format("({0},{1},{2})", x, y, z); }

} // namespace skarn

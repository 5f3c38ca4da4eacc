#pragma once
// Makes the battle state for its registration, without the battle headers in the registering file.
#include <memory>

#include "framework/core/app/Modules.h"

namespace skarn {

std::unique_ptr<orn::State> MakeBattleState();

} // namespace skarn

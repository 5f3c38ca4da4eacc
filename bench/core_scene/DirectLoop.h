#pragma once
// The scene update benchmark's baseline: each component's Update from a flat list, in order.
#include <vector>

#include "framework/core/scene/ActorComp.h"

namespace orn_bench {

void RunDirect(const std::vector<orn::ActorComp*>& comps);

} // namespace orn_bench

/*
 * Makes one virtual Update call per entry, without null checks.
 */
#include "bench/core_scene/DirectLoop.h"

namespace orn_bench {

void RunDirect(const std::vector<orn::ActorComp*>& comps) {
    for (orn::ActorComp* c : comps)
        c->Update();
}

} // namespace orn_bench

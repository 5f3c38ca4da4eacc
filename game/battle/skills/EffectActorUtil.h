#pragma once
// Shared steps of the effect actors' components. Main thread only.
namespace orn {
class ActorComp;
}

namespace skarn {

// Removes the component's own actor from the scene (nothing without an owner or a game manager).
void RemoveOwnActor(const orn::ActorComp& comp);

} // namespace skarn

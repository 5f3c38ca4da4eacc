#pragma once
// The coloured ring under a tank. For now it only counts the requests to follow the tank's dead and visible
// state; the ring itself comes with the aiming-guide work. Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/scene/ActorComp.h"

namespace skarn {

class TankInstructorComp : public orn::ActorComp {
public:
    std::string ID() const override { return "TankInstructorComp"; }
    void UpdateRootActive() { ++rootUpdates_; }
    std::int32_t RootUpdates() const { return rootUpdates_; }

private:
    std::int32_t rootUpdates_ = 0;
};

} // namespace skarn

#pragma once
// Drives a tank's animator from the battle's events. This first form only keeps the requests the player
// component makes (hurt, death); the animator parameters come with the animator work. Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/scene/ActorComp.h"

namespace skarn {

class TankAnimatorComp : public orn::ActorComp {
public:
    std::string ID() const override { return "TankAnimatorComp"; }
    void Hurt() { ++hurts_; }
    void Dead() { ++deaths_; }
    std::int32_t Hurts() const { return hurts_; }
    std::int32_t Deaths() const { return deaths_; }

private:
    std::int32_t hurts_ = 0;
    std::int32_t deaths_ = 0;
};

} // namespace skarn

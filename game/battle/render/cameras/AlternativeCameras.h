#pragma once
// The selectable views besides the main camera: straight down on the followed actor, and a chase view
// from the own side.
// - Main thread only. Owned by the camera manager and installed by reference.
#include <string>

#include "framework/core/scene/CameraAI.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class EntityComp;

class BattleTopCameraAI : public orn::CameraAI {
public:
    static constexpr float SMOOTH_TIME = 0.2f;
    explicit BattleTopCameraAI(EntityComp* target);
    std::string ID() const override { return "BattleTopCameraAI"; }
    void OnStart() override;
    void Update() override;

private:
    eng::Weak<EntityComp> target_;
};

class BattleSimpleBehindCameraAI : public orn::CameraAI {
public:
    static constexpr float H_DISTANCE = 20.0f;
    static constexpr float V_DISTANCE = 6.0f;
    static constexpr float LOOK_AT_AHEAD = 8.0f;
    explicit BattleSimpleBehindCameraAI(EntityComp* target);
    std::string ID() const override { return "BattleSimpleBehindCameraAI"; }
    void Update() override;

private:
    eng::Weak<EntityComp> target_;
};

} // namespace skarn

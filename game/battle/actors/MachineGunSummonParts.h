#pragma once
// Scene scripts of the turret template: its two muzzles, the hanging point naming the renderer body and the
// barrel transform, and the hook that turns the clips' events into animation events carrying the hook's
// own scene object. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/serial/JsonVector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

class MachineGunSummonFirePoints {
public:
    eng::Ref<eng::Transform> Main1, Main2;
};

class MachineGunSummonFirePointsOffset {
public:
    orn::JsonV3 Main1, Main2;
    // {"Main1":{"x":..,"y":..,"z":..},"Main2":{..}}
    std::string Serialize() const;
};

class MachineGunSummonLogicHangingPoint : public eng::Behaviour {
public:
    MachineGunSummonFirePoints FirePoints;
    eng::Ref<eng::Transform> RendererBody, MoveUp;

    // "Main1" / 0 and "Main2" / 1, else null.
    eng::Transform* GetFireTransform(std::string_view name) const;
    eng::Transform* GetFireTransform(std::int32_t index) const;
    // Each muzzle's world position minus this object's; (0, 0, 0) for a missing one.
    MachineGunSummonFirePointsOffset GetFirePointsOffset() const;
    std::string GenerateJson() const { return GetFirePointsOffset().Serialize(); }
    void VisitRefs(eng::RefVisitor& visit) override { visit(FirePoints.Main1, FirePoints.Main2, RendererBody, MoveUp); }
};

class MachineGunSummonAnimatorCompHook : public eng::Behaviour {
public:
    MachineGunSummonAnimatorCompHook();
    MachineGunSummonAnimatorCompHook(const MachineGunSummonAnimatorCompHook& o);
    void OnAtkEnd();
    void OnDeadEnd();
    void OnOpened();
};

} // namespace skarn

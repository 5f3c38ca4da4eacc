#pragma once
// A tank's turret yaw: kept in degrees and applied by Update to the target transform (world or local
// space), its pitch and roll kept. Main thread only.
// - ChangeBarrel(deg) reports, with Check set, whether the yaw changed (not approximately equal); without
//   it, always true. With Enable cleared (or no target) Update leaves the transform alone.
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Transform;
}

namespace skarn {

struct BarrelControlConfig {
    bool Check = false;
    eng::Weak<eng::Transform> RotTarget;
    eng::Weak<eng::Transform> Root;
    bool LocalSpace = false;
};

class BattleBarrelControl : public eng::Tracked {
public:
    explicit BattleBarrelControl(BarrelControlConfig config) : config_(config) {}

    bool ChangeBarrel(float rot);
    // The yaw atan2(x, z) of an engine-space forward.
    bool ChangeBarrel(eng::Vector3 forward);
    // The yaw of a server direction (physics x and y on the ground plane).
    bool ChangeBarrelByServer(eng::Vector2 dir) { return ChangeBarrelByServer(dir.x, dir.y); }
    bool ChangeBarrelByServer(float x, float y);
    float CurrentBarrelDegY() const { return yaw_; }
    void Update();
    void Destroy() { config_ = {}; }
    const BarrelControlConfig& Config() const { return config_; }
    bool Enable = true;

private:
    BarrelControlConfig config_;
    float yaw_ = 0;
};

} // namespace skarn

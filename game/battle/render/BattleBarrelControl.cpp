/*
 * Brings directions in several forms down to one yaw in degrees and holds it until Update writes
 * it out. The vector forms all end in the float overload, which stores the value and reports the
 * change; the transform does not move before Update.
 */
#include "game/battle/render/BattleBarrelControl.h"

#include <cmath>
#include <numbers>

#include "platform/engine/math/Mathf.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

namespace {
constexpr float RAD2DEG = 180.0f / std::numbers::pi_v<float>;
}

bool BattleBarrelControl::ChangeBarrel(float rot) {
    // Compared before the store overwrites the old yaw. Angles are not wrapped, so 0 and 360 count
    // as a change.
    const bool changed = !eng::Mathf::Approximately(rot, yaw_);
    yaw_ = rot;
    return config_.Check ? changed : true;
}

bool BattleBarrelControl::ChangeBarrel(eng::Vector3 forward) {
    // With x as the first argument, 0 faces +z and (1, 0, 0) gives 90.
    return ChangeBarrel(std::atan2(forward.x, forward.z) * RAD2DEG);
}

bool BattleBarrelControl::ChangeBarrelByServer(float x, float y) {
    return ChangeBarrel(std::atan2(x, y) * RAD2DEG);
}

void BattleBarrelControl::Update() {
    eng::Transform* t = config_.RotTarget.Get();
    if (!Enable || t == nullptr) return;
    if (config_.LocalSpace) {
        eng::Vector3 e = t->localEulerAngles();
        e.y = yaw_;
        t->SetLocalEulerAngles(e);
    } else {
        eng::Vector3 e = t->eulerAngles();
        e.y = yaw_;
        t->SetEulerAngles(e);
    }
}

} // namespace skarn

/*
 * Answers muzzle queries on the turret template and passes its clip callbacks on as animation
 * events. Lookups by name and by index read the same two references, and the offsets measured from
 * them can be written out as JSON text. Constructing a hook registers its callbacks by name, and
 * each callback then emits its event with the hook's own scene object, so a listener can tell one
 * turret from another.
 */
#include "game/battle/actors/MachineGunSummonParts.h"

#include <nlohmann/json.hpp>

#include "framework/core/scene/AnimationEvents.h"
#include "game/battle/actors/AnimatorCompHooks.h"
#include "platform/engine/anim/Animator.h"

namespace skarn {

std::string MachineGunSummonFirePointsOffset::Serialize() const {
    nlohmann::ordered_json j;
    // Each inner pair starts with a string, so the list becomes a JSON object rather than an
    // array; ordered_json keeps the keys in insertion order.
    auto put = [&](const char* n, const orn::JsonV3& v) { j[n] = {{"x", v.x}, {"y", v.y}, {"z", v.z}}; };
    put("Main1", Main1);
    put("Main2", Main2);
    return j.dump();
}

eng::Transform* MachineGunSummonLogicHangingPoint::GetFireTransform(std::string_view name) const {
    if (name == "Main1") return FirePoints.Main1.Get();
    if (name == "Main2") return FirePoints.Main2.Get();
    return nullptr;
}

eng::Transform* MachineGunSummonLogicHangingPoint::GetFireTransform(std::int32_t index) const {
    if (index == 0) return FirePoints.Main1.Get();
    if (index == 1) return FirePoints.Main2.Get();
    return nullptr;
}

MachineGunSummonFirePointsOffset MachineGunSummonLogicHangingPoint::GetFirePointsOffset() const {
    MachineGunSummonFirePointsOffset o;
    const eng::Vector3 me = transform()->position();
    auto rel = [&](const eng::Ref<eng::Transform>& t) {
        // Only positions are subtracted, so the object's rotation is not undone: a muzzle at (3,
        // 1, 2) on an object at (1, 0, 2) gives (2, 1, 0) along the world axes.
        return t ? orn::JsonV3::Convert(t->position() - me) : orn::JsonV3::zero();
    };
    o.Main1 = rel(FirePoints.Main1);
    o.Main2 = rel(FirePoints.Main2);
    return o;
}

namespace {
void RegisterHooks() {
    // The static's initializer runs on the first call only, so every constructor can call this
    // without registering twice.
    static const bool once = [] {
        using E = eng::AnimationEvents;
        using H = MachineGunSummonAnimatorCompHook;
        E::Register<H>("OnAtkEnd", &H::OnAtkEnd);
        E::Register<H>("OnDeadEnd", &H::OnDeadEnd);
        E::Register<H>("OnOpened", &H::OnOpened);
        return true;
    }();
    (void)once;
}
} // namespace

MachineGunSummonAnimatorCompHook::MachineGunSummonAnimatorCompHook() { RegisterHooks(); }
MachineGunSummonAnimatorCompHook::MachineGunSummonAnimatorCompHook(const MachineGunSummonAnimatorCompHook& o)
    : eng::Behaviour(o) {
    RegisterHooks();
}
void MachineGunSummonAnimatorCompHook::OnAtkEnd() {
    EmitAnimationEventFor(orn::AnimationEvents::MACHINE_GUN_SUMMON_ATK_END, sceneObject());
}
void MachineGunSummonAnimatorCompHook::OnDeadEnd() {
    EmitAnimationEventFor(orn::AnimationEvents::MACHINE_GUN_SUMMON_DEAD_END, sceneObject());
}
void MachineGunSummonAnimatorCompHook::OnOpened() {
    EmitAnimationEventFor(orn::AnimationEvents::MACHINE_GUN_SUMMON_DEAD_OPENED, sceneObject());
}

} // namespace skarn

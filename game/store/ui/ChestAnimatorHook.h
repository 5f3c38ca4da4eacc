#pragma once
// The component on a chest model in the showroom: its clips call these operations, which switch the
// model's effect objects and pass the moments of the animation on as animation events (no arguments) on
// the shared dispatcher; the chest-opening screen waits on those events. The purple variants are optional
// and touched only when assigned. Main thread only.
#include "platform/engine/scene/Component.h"

namespace eng {
class SceneObject;
} // namespace eng

namespace skarn {

class ChestAnimatorHook : public eng::Behaviour {
public:
    ChestAnimatorHook();
    ChestAnimatorHook(const ChestAnimatorHook& o);

    void OnChestInStart();
    void OnChestIn();
    void OnChestDropDownFinished();
    void OnPressIn();
    void OnChestBlast();
    void OnBlastIn();
    void OnChestOpened();
    void DisableAllFX();

    void VisitRefs(eng::RefVisitor& v) override;

    eng::Ref<eng::SceneObject> ChestBoxObj;
    eng::Ref<eng::SceneObject> Fx_ChestBlast;
    eng::Ref<eng::SceneObject> Fx_ChestBone011;
    eng::Ref<eng::SceneObject> Fx_ChestBone018_cone02;
    eng::Ref<eng::SceneObject> Fx_ChestBone018_cone02_purple;
    eng::Ref<eng::SceneObject> Fx_ChestBone018_wenhao;
    eng::Ref<eng::SceneObject> Fx_ChestBone018_wenhao_purple;

private:
    // Every effect of the opened chest, the box last (the blast is not among them).
    void ShowOpened(bool on);
};

} // namespace skarn

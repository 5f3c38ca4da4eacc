#pragma once
// The coloured ring under a tank: white under the local player's own tank, blue under team mates, red under
// enemies, and "special" while the tank has mana enough for its special weapon. It shows while the match
// plays or counts down and the tank is alive and visible, and follows the tank on the ground at height 0.1.
// - The template "tank_instructor.prefab" (children "blue", "white", "red", "special") loads when the
//   component starts; events before it has loaded do nothing, and a completion after OnDestroy takes no
//   reference and instantiates nothing.
// - Main thread only.
#include <string>
#include <string_view>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/ActorComp.h"
#include "game/battle/actors/InstructorPrefab.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class IAssetHandle;
} // namespace orn

namespace eng {
class SceneObject;
}

namespace skarn {

class TankInstructorComp : public orn::ActorComp {
public:
    static constexpr std::string_view PREFAB = "tank_instructor.prefab";

    ~TankInstructorComp() override;
    std::string ID() const override { return "TankInstructorComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;
    void OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) override;

    void OnLoadTankInstructorPrefabFinish(const std::string& name, orn::IAssetHandle* assetRef, int err);
    // Shows the ring exactly when the match is in play or counting down and the tank is alive and visible.
    void UpdateRootActive();
    // The owner's first SpecialSkillManaComp has at least its mana cost; false without one.
    bool enoughSpecialMana() const;

    eng::SceneObject* Root() const { return root_.Get(); }
    eng::SceneObject* Blue() const { return blue_.Get(); }
    eng::SceneObject* White() const { return white_.Get(); }
    eng::SceneObject* Red() const { return red_.Get(); }
    eng::SceneObject* Special() const { return special_.Get(); }
    const orn::IAssetHandle* TankInstructorRef() const { return prefab_.Handle(); }

private:
    void OnVisibilityEvent(const orn::Event& e);
    void OnManaChange(const orn::Event& e);
    void Register(bool on);
    void ApplyColour();
    void PutUnder(eng::SceneObject* go);

    InstructorPrefab prefab_;
    eng::Weak<eng::SceneObject> root_, blue_, white_, red_, special_;
    orn::HandlerSet handlers_{&seams::GameBus};
    bool destroyed_ = false;
};

} // namespace skarn

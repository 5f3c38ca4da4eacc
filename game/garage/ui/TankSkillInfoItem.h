#pragma once
// One skill icon of the garage frame over a copy of its template: the skill's picture, a tooltip with its
// title and description while pressed, and on every upgrade success ("GameGeneralEvents.
// GARAGE_TANK_UPGRAGE_SUCCEEDED" on the interface bus, heard from creation to Destroy, hidden or not) the
// root animator's "on" and a self-removing effect over the icon. Main thread only.
#include <optional>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "game/garage/CarInfo.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Animator;
class RectTransform;
class SceneObject;
} // namespace eng
namespace orn {
class Event;
class OrnImage;
class OrnPressButton;
} // namespace orn

namespace skarn {

class TankSkillInfoItem : public eng::Tracked {
public:
    static constexpr const char* UPGRADE_EFFECT = "fx_ui_SkillUpgrade.prefab";
    static constexpr const char* DESC_FORMAT = "ID_GARAGE_SKILL_DESC_FORMAT";
    static constexpr const char* ON_TRIGGER = "on";

    // `passive` changes nothing.
    TankSkillInfoItem(eng::SceneObject* root, bool passive = false);
    ~TankSkillInfoItem() override;
    TankSkillInfoItem(const TankSkillInfoItem&) = delete;
    TankSkillInfoItem& operator=(const TankSkillInfoItem&) = delete;

    void SetData(const CarSkillSlot* slot);
    void SetActive(bool on);
    void Destroy();

    void OnPressDown();
    void OnPressUp();
    void OnUpgradeSucceeded(const orn::Event& e);

    eng::SceneObject* Root() const { return root.Get(); }
    const std::optional<CarSkillSlot>& SkillData() const { return skillData; }

private:
    void Unregister();

    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::RectTransform> rootRT;
    eng::Weak<orn::OrnImage> imgSkill;
    eng::Weak<orn::OrnPressButton> btnSkill;
    eng::Weak<eng::Animator> animator;
    std::optional<CarSkillSlot> skillData;
    eng::ListenerId downId = 0, upId = 0;
    orn::HandlerSet listening{&seams::FrameBus};
};

} // namespace skarn

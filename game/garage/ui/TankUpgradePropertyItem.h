#pragma once
// One property row of the upgrade screen over a copy of its template: the skill's icon, the property's name
// and its value with the next level's gain in green; the glow and the row's animator run while the next
// level changes the value. Without data the row shows its empty background. Main thread only.
#include <optional>
#include <string>

#include "game/data/Tables.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
} // namespace orn

namespace skarn {

class TankUpgradePropertyItem {
public:
    static constexpr const char* GAIN_OPEN = "<color=#ACE323FF>";
    static constexpr const char* GAIN_CLOSE = "</color>";

    struct ItemData {
        std::string SkillId;
        std::string PropertyId;
        float CurValue = 0.0f;
        float NextValue = 0.0f;
        tank::Ptr TankConfig;
    };

    void SetRoot(eng::SceneObject* obj);
    void SetActive(bool on);
    void SetData(std::optional<ItemData> data);
    void UpdateView();

    // The value text of a row (empty for an unknown type or no `skill_property` row).
    static std::string ValueText(const ItemData& data);
    // c in the format f, then the gain toward n when there is a next level.
    static std::string FormatString(float c, float n, const std::string& f);
    // Whether the row glows: the next level changes the value.
    static bool Glows(const ItemData& data);

    eng::SceneObject* Root() const { return root.Get(); }
    const std::optional<ItemData>& CurData() const { return curData; }

private:
    eng::Weak<eng::SceneObject> root;
    std::optional<ItemData> curData;
    eng::Weak<orn::OrnImage> skillIcon;
    eng::Weak<eng::Text> nameText;
    eng::Weak<eng::Text> valueText;
    eng::Weak<eng::Animator> upgradeAnimator;
    eng::Weak<eng::SceneObject> glow;
    eng::Weak<eng::SceneObject> emptyBg;
    eng::Weak<eng::SceneObject> container;
};

} // namespace skarn

#pragma once
// Skill data as text: GetSkillProperty reads one number out of a skill level's row through a property path,
// and SkillPropertyItem fills one row of a skill property list (name, value, the next level's gain in green
// and an upgrade glow). Nothing in the match calls them.
// - A path is a run of (divider, name) pairs that begins with a divider: "." names a column of the row,
//   "@" picks the position of a state id in the current string-array column (the next "." column then
//   answers its element there), "/" a member of the current JSON text; e.g. ".cool_down",
//   ".effect_params/range", ".buff_state@buff_slow.buff_state_duration".
// - Every failure is logged as an error and gives 0; nothing throws.
// - Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Animator;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class SkillPropertyUtil {
public:
    static constexpr std::array<std::string_view, 3> separator = {".", "@", "/"};
    // The number at `path` of the skill_level_up row "<skillConfId>_lv<level>".
    static float GetSkillProperty(std::string_view skillConfId, std::int32_t level, std::string_view path);
};

class SkillPropertyItem : public eng::Behaviour {
public:
    static constexpr std::string_view GAIN_COLOUR = "<color=#ACE323FF>";

    eng::Ref<orn::OrnImage> propertyIcon;
    eng::Ref<eng::Text> propertyName;
    eng::Ref<eng::Text> propertyValue;
    eng::Ref<eng::Animator> propertyAnimator;
    eng::Ref<eng::SceneObject> propertyGlowObj;

    // Fills the row from the skill_property row `propertyId`; an empty id hides the row's object.
    void SetData(std::string_view propertyId, float cur, float next, const tank* tankRow, bool showUpgrade);
    // `fmt` (one argument) of cur, then the gain next - cur in the gain colour; cur alone when next is
    // approximately 0.
    static std::string FormatString(float cur, float next, std::string_view fmt);

    void VisitRefs(eng::RefVisitor& v) override {
        v(propertyIcon, propertyName, propertyValue, propertyAnimator, propertyGlowObj);
    }
};

} // namespace skarn

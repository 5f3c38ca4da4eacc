#pragma once
// The garage frame "ui_garage" (its car row, property bar and skill icon templates inside it, inactive), the
// upgrade popup "ui_upgrade_tank" (its row template "Body/PropertyItem" inactive) and the skill icon's effect
// "fx_ui_SkillUpgrade.prefab", as the home ships them (HomeTemplates::Register). Main thread only.
#include <string>
#include <vector>

#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class GarageTemplates {
public:
    static eng::TemplateBuilder GarageFrame();
    static eng::TemplateBuilder UpgradeTankFrame();
    // The asset names of the two frames and of the skill icon's effect.
    static std::vector<std::string> GarageNames();
};

} // namespace skarn

#pragma once
// The common tooltip beside a list item, as the items that show one on a held finger open it: horizontal,
// offset by half the item's size, at the item's position as the scene camera sees it. Main thread only.
#include <string>

namespace eng {
class SceneObject;
} // namespace eng

namespace skarn::ui {

void OpenTooltipBeside(eng::SceneObject& item, std::string message);

} // namespace skarn::ui

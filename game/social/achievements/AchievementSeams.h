#pragma once
// What the achievement controller asks of the achievement screens above it: the first registered view
// implementing the seam. Without one a badge a claim brought is only logged. Main thread only.
#include <string>

namespace skarn {

// A view: shows the popup of one badge, by its large icon and its title.
class IBadgePopupOpener {
public:
    virtual ~IBadgePopupOpener() = default;
    virtual void OpenBadgePopup(const std::string& icon, const std::string& title) = 0;
};

namespace seams {
IBadgePopupOpener* BadgePopupOpener();
} // namespace seams

} // namespace skarn

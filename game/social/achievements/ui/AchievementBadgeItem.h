#pragma once
// One cell of the profile's badge list: the badge in colour when owned, grey with a lock when not, or a
// coming-soon cell. Holding a finger on it shows a tooltip beside it (the badge's short description with
// its target, or "ID_USER_PROFILE_BADGE_TO_BE_CONTINUED"); lifting it closes the tooltip.
// - Recycled by the list: SetData sets every part it shows. The press handlers are attached once, by the
//   first SetData, and detached when the cell goes.
// - Main thread only.
#include <string>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/data/Tables.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Image;
class SceneObject;
} // namespace eng
namespace orn {
class OrnPoolImage;
class OrnPressButton;
} // namespace orn

namespace skarn {

class AchievementBadgeItem : public orn::OrnDynamicScrollViewItem {
public:
    static constexpr const char* COMING_SOON_TEXT = "ID_USER_PROFILE_BADGE_TO_BE_CONTINUED";

    class BadgeData : public orn::ScrollElement {
    public:
        std::string BadgeId;
        bool ShowLock = false;
        badge::Ptr BadgeConfig;
        bool isComingSoon = false;
    };

    AchievementBadgeItem() = default;
    // A copy finds its own parts again and attaches its own handlers.
    AchievementBadgeItem(const AchievementBadgeItem& o) : orn::OrnDynamicScrollViewItem(o) {}
    ~AchievementBadgeItem() override;

    void OnCreated() override;
    // Another element type (or null) changes nothing.
    void SetData(const orn::ScrollElement* element) override;
    void SetData(const BadgeData& data);
    void Init();
    void OnDestroy() override;

    void OnButtonPressDown();
    void OnButtonPressUp();
    void OnComingSoonPressDown();
    void OnComingSoonPressUp();

    const BadgeData& CurData() const { return curData; }
    bool IsInited() const { return isInited; }

private:
    void Lookup();
    void Detach();
    void OpenTooltip(const std::string& message);

    eng::Weak<orn::OrnPoolImage> badgeImg;
    eng::Weak<orn::OrnPoolImage> greyBadgeImg;
    eng::Weak<eng::Image> lockImg;
    eng::Weak<orn::OrnPressButton> badgeBtn;
    eng::Weak<orn::OrnPressButton> comingSoonBtn;
    BadgeData curData;
    bool isInited = false;
    bool looked = false;
    eng::ListenerId badgeDown = 0, badgeUp = 0, soonDown = 0, soonUp = 0;
};

} // namespace skarn

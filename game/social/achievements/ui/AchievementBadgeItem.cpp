/*
 * Fills one badge cell from its BadgeData and turns presses on it into tooltips. SetData attaches
 * the press handlers on first use, keeps a copy of the data and switches the cell's parts on or
 * off. The press handlers read that copy later, so they show whichever badge the cell holds at
 * that moment. Parts are held weakly and tested at each use, so a cell lacking one still works
 * with the rest.
 */
#include "game/social/achievements/ui/AchievementBadgeItem.h"

#include <memory>

#include "framework/core/log/Format.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/ui/ItemTooltip.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {
namespace {

template <typename T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* c = w.Get()) c->sceneObject()->SetActive(on);
}

} // namespace

// Defined here, where the part types that the header only forward declares are complete.
AchievementBadgeItem::~AchievementBadgeItem() = default;

void AchievementBadgeItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Lookup();
}

// Can be called repeatedly: once the badge button has been found the later calls return at once,
// and until then each call searches again.
void AchievementBadgeItem::Lookup() {
    if (looked) return;
    eng::SceneObject* root = sceneObject();
    badgeImg = ui::FindComp<orn::OrnPoolImage>(root, "badgeImg");
    greyBadgeImg = ui::FindComp<orn::OrnPoolImage>(root, "greyBadgeImg");
    lockImg = ui::FindComp<eng::Image>(root, "lockImg");
    badgeBtn = ui::FindComp<orn::OrnPressButton>(root, "badgeBtn");
    comingSoonBtn = ui::FindComp<orn::OrnPressButton>(root, "comingSoonBtn");
    // Made before its children (a template's builder): looked up again on first use.
    looked = badgeBtn.Get() != nullptr;
}

void AchievementBadgeItem::Init() {
    Lookup();
    eng::Weak<AchievementBadgeItem> self(this);
    // Turns a member function into a press listener. The listener holds the cell weakly, so a
    // press arriving after the cell has gone does nothing.
    auto on = [self](void (AchievementBadgeItem::*fn)()) {
        return [self, fn](const eng::PointerEvent&) {
            if (AchievementBadgeItem* s = self.Get()) (s->*fn)();
        };
    };
    if (orn::OrnPressButton* b = badgeBtn.Get()) {
        // The ids are kept because Detach removes exactly these listeners and leaves those of
        // others on the same button.
        badgeDown = b->onPressDown.Add(on(&AchievementBadgeItem::OnButtonPressDown));
        badgeUp = b->onPressUp.Add(on(&AchievementBadgeItem::OnButtonPressUp));
    }
    if (orn::OrnPressButton* b = comingSoonBtn.Get()) {
        soonDown = b->onPressDown.Add(on(&AchievementBadgeItem::OnComingSoonPressDown));
        soonUp = b->onPressUp.Add(on(&AchievementBadgeItem::OnComingSoonPressUp));
    }
    isInited = true;
}

void AchievementBadgeItem::SetData(const orn::ScrollElement* element) {
    if (const auto* d = dynamic_cast<const BadgeData*>(element)) SetData(*d);
}

void AchievementBadgeItem::SetData(const BadgeData& data) {
    if (!isInited) Init();
    curData = data;
    // A coming-soon cell hides the three badge parts and returns early. The normal path below
    // hides the coming-soon button again, since a recycled cell may have shown it before.
    if (curData.isComingSoon) {
        Show(lockImg, false);
        Show(greyBadgeImg, false);
        Show(badgeImg, false);
        Show(comingSoonBtn, true);
        return;
    }
    Show(lockImg, curData.ShowLock);
    Show(comingSoonBtn, false);
    const std::string icon = curData.BadgeConfig ? curData.BadgeConfig->icon_large : std::string();
    // ShowLock picks the grey image and its absence the coloured one. The other is switched off,
    // so a cell reused for an owned badge doesn't keep its grey picture.
    const eng::Weak<orn::OrnPoolImage>& shown = curData.ShowLock ? greyBadgeImg : badgeImg;
    Show(curData.ShowLock ? badgeImg : greyBadgeImg, false);
    Show(shown, true);
    if (orn::OrnPoolImage* img = shown.Get()) img->SetAssetName(icon);
}

void AchievementBadgeItem::OpenTooltip(const std::string& message) {
    ui::OpenTooltipBeside(*sceneObject(), message);
}

void AchievementBadgeItem::OnButtonPressDown() {
    if (!curData.BadgeConfig) return;
    std::string text;
    // The target fills the placeholder in the description: a text such as "Win {0} games" with
    // target 50 reads "Win 50 games".
    orn::FormatTo(text, curData.BadgeConfig->short_desc, curData.BadgeConfig->target);
    OpenTooltip(text);
}

void AchievementBadgeItem::OnButtonPressUp() {
    orn::CommonTooltipLogic::Close();
}

void AchievementBadgeItem::OnComingSoonPressDown() {
    OpenTooltip(seams::LocString(COMING_SOON_TEXT));
}

void AchievementBadgeItem::OnComingSoonPressUp() {
    orn::CommonTooltipLogic::Close();
}

// Clearing isInited lets a later SetData attach the handlers again; without it the cell would stay
// deaf to presses.
void AchievementBadgeItem::Detach() {
    if (orn::OrnPressButton* b = badgeBtn.Get()) {
        b->onPressDown.Remove(badgeDown);
        b->onPressUp.Remove(badgeUp);
    }
    if (orn::OrnPressButton* b = comingSoonBtn.Get()) {
        b->onPressDown.Remove(soonDown);
        b->onPressUp.Remove(soonUp);
    }
    isInited = false;
}

void AchievementBadgeItem::OnDestroy() {
    // The handlers come off before the base class tears the cell down.
    Detach();
    orn::OrnDynamicScrollViewItem::OnDestroy();
}

} // namespace skarn

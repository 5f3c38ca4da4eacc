/*
 * Turns a fetched profile and the own garage list into two scroll lists, badges and cars, and a
 * line with the unlocked count. SetUserProfile stores the profile, builds the badge cells and
 * fills the widgets, while the car cells are rebuilt at every UpdateView from the garage ids of
 * that moment. The cells come from static functions that touch no widget and no member. InitView
 * has to come first for anything to appear, and Destroy takes back the press listeners it added.
 */
#include "game/social/user/ui/PlayerStatisticsView.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "game/data/Tables.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {
namespace {

// Gives the scroll view its own copy of each cell, so the member lists can be rebuilt while the
// view still holds the earlier elements.
template <class T> std::shared_ptr<orn::ScrollElementList> Elements(const std::vector<T>& list) {
    auto out = std::make_shared<orn::ScrollElementList>();
    out->reserve(list.size());
    for (const T& e : list)
        out->push_back(std::make_shared<T>(e));
    return out;
}

// A tank's display order; unknown tanks go last.
std::int64_t DisplayOrder(const std::string& carId) {
    const tank::Ptr row = tank::GetById(carId);
    // Several unknown tanks tie at the maximum and keep their garage order, because CarCells sorts
    // stably.
    return row ? static_cast<std::int64_t>(row->display_order) : std::numeric_limits<std::int64_t>::max();
}

} // namespace

PlayerStatisticsView::PlayerStatisticsView() = default;

PlayerStatisticsView::~PlayerStatisticsView() {
    Destroy();
}

void PlayerStatisticsView::InitView(eng::SceneObject& r) {
    root = &r;
    avatarAreaBtn = ui::FindComp<orn::OrnPressButton>(&r, "model_area");
    badgeScrollView = ui::FindComp<orn::OrnDynamicScrollView>(&r, "left_container/badge_scroll_view");
    unlockValueTxt = ui::FindComp<eng::Text>(&r, "right_container/info/unlock_info/value");
    carScrollView = ui::FindComp<orn::OrnDynamicScrollView>(&r, "right_container/car_scroll_view");
    if (orn::OrnPressButton* area = avatarAreaBtn.Get()) {
        // The handlers capture nothing and look up the showroom at each press, so they do not
        // depend on when it comes or goes. The ids are kept because Destroy needs them to remove
        // just these two listeners.
        downId = area->onPressDown.Add([](const eng::PointerEvent&) {
            if (IShowroom* s = seams::Showroom()) s->OnAvatarAreaPressDown();
        });
        upId = area->onPressUp.Add([](const eng::PointerEvent&) {
            if (IShowroom* s = seams::Showroom()) s->OnAvatarAreaPressUp();
        });
    }
}

// Can run more than once, as the destructor calls it too: an id of 0 means there is nothing to
// remove.
void PlayerStatisticsView::Destroy() {
    if (orn::OrnPressButton* area = avatarAreaBtn.Get()) {
        if (downId != 0) area->onPressDown.Remove(downId);
        if (upId != 0) area->onPressUp.Remove(upId);
    }
    downId = upId = 0;
}

void PlayerStatisticsView::SetUserProfile(const proto::UserProfile& profile) {
    curProfile = profile;
    // The badge cells must be built before UpdateView, which only hands them over. The avatar
    // model is left alone here; ShowView updates it.
    PrepareBadgeDataList();
    UpdateView(false);
}

PlayerStatisticsView::BadgeList
PlayerStatisticsView::BadgeCells(const google::protobuf::RepeatedPtrField<std::string>& unlocked) {
    // Per slot the owned badge of the highest priority (the first among equals)...
    std::map<std::int64_t, badge::Ptr> owned;
    for (const std::string& id : unlocked) {
        badge::Ptr row = badge::GetById(id);
        if (!row) {
            orn::Logger::LogWarning("unknown badge id in profile:{0}", id);
            continue;
        }
        auto [it, added] = owned.try_emplace(row->display_order, row);
        // For owned badges of priority 1, 4 and again 4 in one slot, the first is inserted, the
        // second replaces it and the third changes nothing, since the comparison is strict.
        if (!added && it->second->priority < row->priority) it->second = row;
    }
    // ...and for every other slot its badge of the lowest priority (the first in the table among equals).
    std::map<std::int64_t, badge::Ptr> locked;
    for (const auto& entry : badge::dic()) {
        const badge::Ptr& row = entry.second;
        // A slot with an owned badge is passed over, so the two maps together give one cell per
        // slot.
        if (!row || owned.contains(row->display_order)) continue;
        auto [it, added] = locked.try_emplace(row->display_order, row);
        if (!added && it->second->priority > row->priority) it->second = row;
    }
    BadgeList out;
    auto add = [&out](const badge::Ptr& row, bool lock) {
        AchievementBadgeItem::BadgeData d;
        d.BadgeId = row->id;
        d.BadgeConfig = row;
        d.ShowLock = lock;
        d.isComingSoon = false;
        out.push_back(std::move(d));
    };
    for (const auto& [order, row] : owned)
        add(row, false);
    for (const auto& [order, row] : locked)
        add(row, true);
    // Each map is in slot order already, but all owned cells precede the locked ones: owned slots
    // 1 and 3 with locked slot 2 arrive as 1, 3, 2 and leave as 1, 2, 3.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.BadgeConfig->display_order < b.BadgeConfig->display_order;
    });
    return out;
}

void PlayerStatisticsView::PrepareBadgeDataList() {
    badgeDataList = BadgeCells(curProfile.unlockedbadges());
}

PlayerStatisticsView::CarList PlayerStatisticsView::CarCells(const std::vector<std::string>& garage,
                                                             const proto::UserProfile& profile) {
    CarList out;
    out.reserve(garage.size());
    // The garage list decides which cells exist: each id gives one, and a car that only the
    // profile has gives none.
    for (const std::string& id : garage) {
        CarCollectionItem::CarData d;
        d.CarID = id;
        const auto& cars = profile.unlockedcars();
        const auto found =
            std::find_if(cars.begin(), cars.end(), [&id](const auto& c) { return c.carid() == id; });
        if (found != cars.end()) {
            d.IsLocked = false;
            d.CarPaint = found->paint();
            d.CarLevel = found->level();
        } else {
            // A locked car gets the table's default paint, or an empty one for an unknown tank;
            // CarLevel keeps its initial value.
            d.IsLocked = true;
            const tank::Ptr row = tank::GetById(id);
            d.CarPaint = row ? row->default_paint : std::string();
        }
        out.push_back(std::move(d));
    }
    // The lock state counts before the display order: a locked car of order 1 and unlocked ones of
    // orders 5 and 2 end up as 2, 5, 1.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.IsLocked != b.IsLocked) return !a.IsLocked;
        return DisplayOrder(a.CarID) < DisplayOrder(b.CarID);
    });
    return out;
}

void PlayerStatisticsView::UpdateView(bool updateAvatar) {
    if (updateAvatar)
        if (IShowroom* s = seams::Showroom()) s->UpdateAvatarModel(curProfile.avatar(), nullptr);
    if (orn::OrnDynamicScrollView* v = badgeScrollView.Get()) v->SetItemData(Elements(badgeDataList));
    UpdateCarCollectionView();
}

void PlayerStatisticsView::UpdateCarCollectionView() {
    const IGarageCars* garage = seams::GarageCars();
    // Without a garage service the list is empty, so the total reads 0 and no car cells appear.
    const std::vector<std::string> ids = garage ? garage->GarageListIds() : std::vector<std::string>();
    if (eng::Text* t = unlockValueTxt.Get()) {
        const std::vector<std::string> values = {std::to_string(curProfile.unlockedcars_size()),
                                                 std::to_string(ids.size())};
        t->SetText(orn::Localization::GetLocFormatString("ID_USER_PROFILE_GARAGE_CAR_STATISTICS_TITLE_FORMAT",
                                                         values));
    }
    carDataList = CarCells(ids, curProfile);
    if (orn::OrnDynamicScrollView* v = carScrollView.Get()) v->SetItemData(Elements(carDataList));
}

} // namespace skarn

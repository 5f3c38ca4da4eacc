#pragma once
// Small pieces the garage screens share: the two red-dot ids of a car, a counter's value, a held quantity
// and finding and showing parts. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/data/RedeemerData.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/Object.h"

namespace skarn::garage {

namespace detail {
// The text before a dot format's one placeholder, which must end it (checked when compiled).
consteval std::string_view DotPrefix(std::string_view format) {
    const std::string_view prefix = format.substr(0, format.size() - std::string_view("{0}").size());
    if (!format.ends_with("{0}") || prefix.find_first_of("{}") != std::string_view::npos)
        throw "a dot format ends in its only placeholder";
    return prefix;
}

// The same text as Fill, without the formatter's scan: the red-dot pass builds two ids per car each time the
// inventory changes.
inline std::string DotId(std::string_view prefix, const std::string& carId) {
    std::string id;
    id.reserve(prefix.size() + carId.size());
    id.append(prefix).append(carId);
    return id;
}
} // namespace detail

inline std::string UpgradeDotId(const std::string& carId) {
    static constexpr std::string_view prefix = detail::DotPrefix(GameNotificationIDs::GARAGE_CAR_FORMAT);
    return detail::DotId(prefix, carId);
}

inline std::string UnlockDotId(const std::string& carId) {
    static constexpr std::string_view prefix =
        detail::DotPrefix(GameNotificationIDs::GARAGE_NEW_CAR_AVAILABLE_FORMAT);
    return detail::DotId(prefix, carId);
}

// 0 without the counter service.
inline std::int32_t DotCount(const std::string& id) {
    const NotificationCountService* dots = seams::FirstService<NotificationCountService>();
    return dots ? dots->GetNotificationCount(id) : 0;
}

// The held quantity of a redeemer id, 0 when none is held.
inline std::int32_t HeldQuantity(const std::string& id) {
    const RedeemerDataPtr held = UserInventoryHelper::GetRedeemerInventory(id);
    return held ? held->Quantity : 0;
}

template <class T> eng::Weak<T> Find(eng::SceneObject* root, const char* path) {
    return eng::Weak<T>(ui::FindComp<T>(root, path));
}

inline void Show(const eng::Weak<eng::SceneObject>& w, bool on) {
    ui::SetActive(w.Get(), on);
}

// Shows or hides a component's object.
template <class T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* c = w.Get()) c->sceneObject()->SetActive(on);
}

} // namespace skarn::garage

#pragma once
// Small pieces the garage screens share: the red-dot ids of a car and a counter's value, a held quantity
// and finding and showing parts. Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/data/RedeemerData.h"
#include "game/garage/GarageDotIds.h"
#include "game/services/NotificationCountService.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/Object.h"

namespace skarn::garage {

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

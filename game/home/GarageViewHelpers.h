#pragma once
// Small pieces the garage screens share: the two red-dot ids of a car and a counter's value. Main thread only.
#include <cstdint>
#include <string>

#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/ui/SeamLookup.h"

namespace skarn::garage {

inline std::string UpgradeDotId(const std::string& carId) {
    return GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_CAR_FORMAT, carId);
}

inline std::string UnlockDotId(const std::string& carId) {
    return GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_NEW_CAR_AVAILABLE_FORMAT, carId);
}

// 0 without the counter service.
inline std::int32_t DotCount(const std::string& id) {
    const NotificationCountService* dots = seams::FirstService<NotificationCountService>();
    return dots ? dots->GetNotificationCount(id) : 0;
}

} // namespace skarn::garage

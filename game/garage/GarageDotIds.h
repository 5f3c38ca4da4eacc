#pragma once
// The two red-dot ids of a car: its upgrade and its unlock. Main thread only.
#include <string>

#include "game/services/GameNotificationIDs.h"

namespace skarn::garage {

inline std::string UpgradeDotId(const std::string& carId) {
    return GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_CAR_FORMAT, carId);
}

inline std::string UnlockDotId(const std::string& carId) {
    return GameNotificationIDs::Fill(GameNotificationIDs::GARAGE_NEW_CAR_AVAILABLE_FORMAT, carId);
}

} // namespace skarn::garage

#pragma once
// The two red-dot ids of a car: its upgrade and its unlock. Main thread only.
#include <string>
#include <string_view>

#include "game/services/GameNotificationIDs.h"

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

} // namespace skarn::garage

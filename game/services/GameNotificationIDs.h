#pragma once
// The red-dot counter ids, from GameNotificationIDs.def. Formats are filled with Fill
// (Fill(CHAT_USER, uid) is "GameNotificationIDs.CHAT_USER:<uid>").
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "framework/core/log/Format.h"

namespace skarn {

struct GameNotificationIDs {
#define GAME_NOTIFICATION_ID(name, value) static constexpr std::string_view name = value;
#include "game/services/GameNotificationIDs.def"
#undef GAME_NOTIFICATION_ID

    // (constant name, id) of every constant, in declaration order.
    static constexpr std::array All = {
#define GAME_NOTIFICATION_ID(name, value) std::pair<std::string_view, std::string_view>{#name, value},
#include "game/services/GameNotificationIDs.def"
#undef GAME_NOTIFICATION_ID
    };

    template <typename T> static std::string Fill(std::string_view format, const T& arg) {
        return orn::Format(format, arg);
    }
};

} // namespace skarn

#pragma once
// One invitation into a room or match group, as the invitation dialog receives it.
#include <string>

namespace skarn {

struct InviteInfo {
    std::string RoomID;
    std::string PlayerName;
    std::string MatchType = "none";
};

} // namespace skarn

#pragma once
// Ids shared by the chat store, the chat controller and the system mail.
#include <string>
#include <string_view>
#include <utility>

namespace skarn {

// The uid of the system conversation's sender.
inline constexpr std::string_view kChatSystemUid = "system";

// The channel of the conversation of two uids, the same in either order. The uids compare by their UTF-8
// bytes, never by a culture: stored history is found only under the collation it was stored with.
inline std::string ChannelId(std::string_view a, std::string_view b) {
    if (b < a) std::swap(a, b);
    std::string id;
    id.reserve(a.size() + 1 + b.size());
    id.append(a).append("-").append(b);
    return id;
}

} // namespace skarn

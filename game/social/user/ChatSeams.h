#pragma once
// What the social screens ask of the chat, which sits above them: the first registered view implementing the
// seam (the chat's screens install it). Without one a chat or gift tap logs "no private chat for:<uid>" and
// does nothing. Main thread only.
#include <string>

namespace skarn {

// A view: the private conversations.
class IPrivateChat {
public:
    // Raised on the game's bus, with the receiver's uid as its body, once a sent gift is acknowledged.
    static constexpr const char* EVENT_SEND_GIFT_SUCCESS = "SEND_GIFT_SECCESS";

    virtual ~IPrivateChat() = default;
    // Opens the chat frame on the conversation with `uid`.
    virtual void OpenPrivateChat(const std::string& uid) = 0;
    // Sends `uid` the day's gift; false when it could not go out.
    virtual bool SendGift(const std::string& uid) = 0;
};

namespace seams {
IPrivateChat* PrivateChat();
// Through the seam, or the warning without one (then no gift went out).
void OpenPrivateChat(const std::string& uid);
bool SendGift(const std::string& uid);
} // namespace seams

} // namespace skarn

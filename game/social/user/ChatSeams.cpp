/*
 * Passes chat and gift requests from the social screens to the registered private-chat view, which
 * is looked up again on every call, so no pointer to the view is kept here.
 */
#include "game/social/user/ChatSeams.h"

#include "framework/core/log/Logger.h"
#include "game/ui/SeamLookup.h"

namespace skarn::seams {

IPrivateChat* PrivateChat() {
    return FirstView<IPrivateChat>();
}

void OpenPrivateChat(const std::string& uid) {
    if (IPrivateChat* chat = PrivateChat())
        chat->OpenPrivateChat(uid);
    else
        orn::Logger::LogWarning("no private chat for:{0}", uid);
}

bool SendGift(const std::string& uid) {
    if (IPrivateChat* chat = PrivateChat()) return chat->SendGift(uid);
    orn::Logger::LogWarning("no private chat for:{0}", uid);
    return false;
}

} // namespace skarn::seams

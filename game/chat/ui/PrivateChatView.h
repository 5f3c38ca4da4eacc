#pragma once
// The chat's side of the social screens' seam: a chat tap opens the chat frame on that conversation, a gift
// tap sends through the chat controller. Main thread only.
#include <string>

#include "framework/core/app/Modules.h"
#include "game/social/user/ChatSeams.h"

namespace skarn {

class PrivateChatView : public orn::View, public IPrivateChat {
public:
    std::string ID() const override { return "PrivateChatView"; }
    void OpenPrivateChat(const std::string& uid) override;
    bool SendGift(const std::string& uid) override;
};

} // namespace skarn

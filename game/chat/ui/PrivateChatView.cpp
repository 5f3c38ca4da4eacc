#include "game/chat/ui/PrivateChatView.h"

#include <string_view>

#include "game/chat/ChatController.h"
#include "game/chat/ui/ChatFrameLogic.h"

namespace skarn {

// The friends' rows listen for the seam's name; the controller raises its own.
static_assert(std::string_view(ChatController::EVENT_SEND_GIFT_SUCCESS) ==
              IPrivateChat::EVENT_SEND_GIFT_SUCCESS);

void PrivateChatView::OpenPrivateChat(const std::string& uid) {
    ChatFrameLogic::OpenFrame(uid);
}

bool PrivateChatView::SendGift(const std::string& uid) {
    return ChatController::GetInstance().SendGift(uid);
}

} // namespace skarn

#include "game/chat/ChatService.h"

#include <memory>
#include <utility>

#include "framework/net/stream/StreamMsg.h"

namespace skarn {

StreamLoginConfig ChatService::Config() {
    StreamLoginConfig c;
    c.texts = {
        "connected to chat server",
        "login chat server success",
        "disconnect from chat server",
        "chat service socket error: ",
        "retry reconnect to chat server:",
        "retry reconnect to chat server failed",
        "logout chat server",
        "invalid chat server address:",
    };
    c.recvTransformer = std::make_shared<const orn::IdStreamMsgTransformer>();
    return c;
}

ChatService::ChatService(std::string serverUrl, std::string token)
    : login_(Config(), std::move(serverUrl), std::move(token)) {}

void ChatService::OnStart() {
    login_.Connect();
}

void ChatService::OnDestroy() {
    login_.Disconnect();
}

ChatService::ListenerId ChatService::AddLoggedInListener(ChatServiceStatusCb cb) {
    if (!cb) return 0;
    return login_.AddLoggedInListener([this, cb = std::move(cb)] { cb(*this); });
}

ChatService::ListenerId ChatService::AddLoggedOutListener(ChatServiceStatusCb cb) {
    if (!cb) return 0;
    return login_.AddLoggedOutListener([this, cb = std::move(cb)] { cb(*this); });
}

} // namespace skarn

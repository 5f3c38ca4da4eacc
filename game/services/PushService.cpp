/*
 * Ties a StreamLogin to the service's life, connecting on start and disconnecting on destroy, and
 * supplies the log texts for the push connection.
 */
#include "game/services/PushService.h"

#include <utility>

namespace skarn {

StreamLoginConfig PushService::Config() {
    StreamLoginConfig c;
    // Filled by position: keep the order when editing a text.
    c.texts = {
        "connected to push server",
        "login push server",
        "disconnect from push server",
        "push service socket error: ",
        "retry reconnect to push server:",
        "retry reconnect to push server failed",
        "logout push server",
        "invalid push server address:",
    };
    return c;
}

PushService::PushService(std::string serverUrl, std::string token)
    : login_(Config(), std::move(serverUrl), std::move(token)) {}

void PushService::OnStart() {
    login_.Connect();
}

void PushService::OnDestroy() {
    login_.Disconnect();
}

PushService::ListenerId PushService::AddLoggedInListener(PushServiceStatusCb cb) {
    // Calling an empty std::function throws, so one is refused here; 0 tells the caller that
    // nothing was registered.
    if (!cb) return 0;
    // The wrapper adds the service argument that StreamLogin's callbacks lack.
    return login_.AddLoggedInListener([this, cb = std::move(cb)] { cb(*this); });
}

PushService::ListenerId PushService::AddLoggedOutListener(PushServiceStatusCb cb) {
    if (!cb) return 0;
    return login_.AddLoggedOutListener([this, cb = std::move(cb)] { cb(*this); });
}

} // namespace skarn

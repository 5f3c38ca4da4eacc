#pragma once
// The chat connection: one TCP stream to the chat server, logged in with the chat token of the user log-in.
// Frames from the server carry a text id before the payload; the client sends the plain layout. The router's
// keep-alive is on.
// - Main thread only. Registered as "ChatService"; registering starts it (connects), removing disconnects.
// - Statuses, retries and events as the push connection (StreamLogin), with chat's own log texts.
// - The token travels in the log-in body only and is never logged.
#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/config/IConnectionService.h"
#include "game/config/IStreamRouterOwner.h"
#include "game/services/StreamLogin.h"

namespace skarn {

class ChatService : public orn::Service, public IConnectionService, public IStreamRouterOwner {
public:
    static constexpr int ST_LOGGED_OUT = StreamLogin::ST_LOGGED_OUT;
    static constexpr int ST_LOGGED_IN = StreamLogin::ST_LOGGED_IN;
    static constexpr int ST_LOGGING_IN = StreamLogin::ST_LOGGING_IN;
    static constexpr int RECONNECT_NUM = StreamLogin::RECONNECT_NUM;
    static constexpr std::int32_t MSG_CHAT_LOGIN_CS = StreamLogin::MSG_LOGIN_CS;
    static constexpr std::int32_t MSG_CHAT_LOGIN_SC = StreamLogin::MSG_LOGIN_SC;

    using ChatServiceStatusCb = std::function<void(ChatService& service)>;
    using ListenerId = StreamLogin::ListenerId;

    // The chat connection's log texts and layout (id layout in, plain out).
    static StreamLoginConfig Config();

    // Nothing connects until OnStart.
    ChatService(std::string serverUrl, std::string token);

    std::string ID() const override { return "ChatService"; }
    void OnStart() override;
    void OnDestroy() override;

    orn::StreamMsgRouter& Router() const override { return login_.Router(); }
    const std::string& Token() const { return login_.Token(); }
    const std::string& ServerUrl() const { return login_.ServerUrl(); }

    int StatusCode() const override { return login_.StatusCode(); }
    void SetStatusCode(int code) { login_.SetStatusCode(code); }
    bool LoggedOut() const { return login_.StatusCode() == ST_LOGGED_OUT; }
    bool LoggedIn() const { return login_.Ready(); }
    bool LoggingIn() const { return login_.StatusCode() == ST_LOGGING_IN; }
    bool Ready() const { return login_.Ready(); }
    bool ForceDisconnect() const override { return login_.ForceDisconnect(); }
    int Reconnected() const { return login_.Reconnected(); }

    void Connect() override { login_.Connect(); }
    void Disconnect() override { login_.Disconnect(); }
    void Forbid() override { login_.Forbid(); }

    ListenerId AddLoggedInListener(ChatServiceStatusCb cb);
    ListenerId AddLoggedOutListener(ChatServiceStatusCb cb);
    void RemoveListener(ListenerId id) { login_.RemoveListener(id); }

private:
    StreamLogin login_;
};

} // namespace skarn
